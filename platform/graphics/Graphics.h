#pragma once
// Colours and fonts.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Classes.h"

// A colour: 0x00BBGGRR, or a system colour with the top bit set (0x80000000 + index),
// which is drawn with the matching colour of the current Qt palette.
using TColor = std::int32_t;

constexpr TColor SystemColor(int index) {
  return static_cast<TColor>(static_cast<std::uint32_t>(0x80000000u | static_cast<unsigned>(index)));
}

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);  // -2147483643
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);  // -2147483640
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);  // -2147483633
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);

// The colour as 0x00BBGGRR, system colours resolved through the current palette.
std::uint32_t ColorToRGB(TColor Color);

enum class TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };
using enum TFontPitch;

enum class TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using enum TFontStyle;

class TFontStyles {
 public:
  TFontStyles() = default;
  TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (auto s : styles) Include(s);
  }
  bool Contains(TFontStyle s) const { return (FBits & static_cast<unsigned>(s)) != 0; }
  void Include(TFontStyle s) { FBits |= static_cast<unsigned>(s); }
  void Exclude(TFontStyle s) { FBits &= ~static_cast<unsigned>(s); }
  bool Empty() const { return FBits == 0; }
  bool operator==(const TFontStyles&) const = default;

 private:
  unsigned FBits = 0;
};

// A font description. Height < 0 is the character height in pixels; Size is in points at
// PixelsPerInch. Every change runs OnChange, through which a control updates its widget.
class TFont : public TPersistent {
 public:
  static constexpr size_t MaxNameLength = 31;
  static constexpr const char* DefaultName = "MS Sans Serif";
  // The values a font can sensibly hold, for readers of files: a size in points (negative for a
  // font set by a positive height), a resolution, and a height in pixels that any size at any
  // resolution reaches. Beyond them the arithmetic of sizes would overflow.
  static constexpr int MaxSize = 1638;
  static constexpr int MinPixelsPerInch = 24, MaxPixelsPerInch = 2400;
  static constexpr int MaxHeight = MaxSize * MaxPixelsPerInch / 72;
  static bool SaneSize(int Value) { return Value >= -MaxSize && Value <= MaxSize; }
  static bool SaneHeight(int Value) { return Value >= -MaxHeight && Value <= MaxHeight; }
  static bool SanePixelsPerInch(int Value) {
    return Value >= MinPixelsPerInch && Value <= MaxPixelsPerInch;
  }

  TFont() = default;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);  // keeps at most 31 characters; ignores ""
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  int Size() const;
  void SetSize(int Value);  // Height = -(Size * PixelsPerInch / 72), rounded
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);

  void Assign(const TPersistent& Source) override;
  bool operator==(const TFont& Other) const;

  std::function<void()> OnChange;

 private:
  void Changed();

  std::string FName = DefaultName;
  int FHeight = -11;
  int FPixelsPerInch = 96;
  TColor FColor = clWindowText;
  TFontPitch FPitch = fpDefault;
  TFontStyles FStyle;
};
