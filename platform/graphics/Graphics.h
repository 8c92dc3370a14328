#pragma once
/// \file
/// Colours and fonts.
#include <cstdint>
#include <functional>
#include <string>

#include "tenax/platform/core/Classes.h"
#include "tenax/tenaxplatform_export.h"

/// A colour: 0x00BBGGRR, or a system colour with the top bit set (0x80000000 + index),
/// which is drawn with the matching colour of the current Qt palette.
using TColor = std::int32_t;

/// The system colour with the given index.
constexpr TColor SystemColor(int index) {
  return static_cast<TColor>(static_cast<std::uint32_t>(0x80000000u | static_cast<unsigned>(index)));
}

///@{
/// A fixed colour, 0x00BBGGRR.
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
///@}

///@{
/// A system colour, drawn with the matching colour of the current palette.
inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);  ///< -2147483643
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);  ///< -2147483640
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);  ///< -2147483633
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);
///@}

/// The colour as 0x00BBGGRR, system colours resolved through the current palette.
TENAX_PLATFORM_EXPORT std::uint32_t ColorToRGB(TColor Color);

/// The pitch of a font: fixed, variable or either.
enum class TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };
using enum TFontPitch;

/// A style of a font; TFontStyles holds a set of them.
enum class TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using enum TFontStyle;

/// A set of font styles.
class TFontStyles {
 public:
  TFontStyles() = default;
  /// The set of the styles given.
  TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (auto s : styles) Include(s);
  }
  /// Whether s is in the set.
  bool Contains(TFontStyle s) const { return (FBits & static_cast<unsigned>(s)) != 0; }
  /// Adds s.
  void Include(TFontStyle s) { FBits |= static_cast<unsigned>(s); }
  /// Removes s.
  void Exclude(TFontStyle s) { FBits &= ~static_cast<unsigned>(s); }
  /// Whether the set holds no style.
  bool Empty() const { return FBits == 0; }
  /// Whether both sets hold the same styles.
  bool operator==(const TFontStyles&) const = default;

 private:
  unsigned FBits = 0;
};

/// A font description. Height < 0 is the character height in pixels; Size is in points at
/// PixelsPerInch. Every change runs OnChange, through which a control updates its widget.
class TENAX_PLATFORM_EXPORT TFont : public TPersistent {
 public:
  /// The longest face name kept.
  static constexpr size_t MaxNameLength = 31;
  /// The face name of a new font.
  static constexpr const char* DefaultName = "MS Sans Serif";
  /// The values a font can sensibly hold, for readers of files: a size in points (negative for a
  /// font set by a positive height), a resolution, and a height in pixels that any size at any
  /// resolution reaches. Beyond them the arithmetic of sizes would overflow.
  static constexpr int MaxSize = 1638;
  ///@{
  /// The resolutions a font may hold.
  static constexpr int MinPixelsPerInch = 24, MaxPixelsPerInch = 2400;
  ///@}
  /// The largest height in pixels, either sign.
  static constexpr int MaxHeight = MaxSize * MaxPixelsPerInch / 72;
  ///@{
  /// Whether a size, a height or a resolution read from a file lies within those limits.
  static bool SaneSize(int Value) { return Value >= -MaxSize && Value <= MaxSize; }
  static bool SaneHeight(int Value) { return Value >= -MaxHeight && Value <= MaxHeight; }
  static bool SanePixelsPerInch(int Value) {
    return Value >= MinPixelsPerInch && Value <= MaxPixelsPerInch;
  }
  ///@}

  TFont() = default;

  /// The face name.
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);  ///< keeps at most 31 characters; ignores ""
  ///@{
  /// The height: negative for the character height in pixels, positive for the cell height.
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  ///@}
  /// The size in points at PixelsPerInch.
  int Size() const;
  void SetSize(int Value);  ///< Height = -(Size * PixelsPerInch / 72), rounded
  ///@{
  /// The resolution that Size is reckoned at.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
  ///@}
  ///@{
  /// The text colour.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// The pitch.
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  ///@}
  ///@{
  /// The styles (bold, italic, underline, strike-out).
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  ///@}

  void Assign(const TPersistent& Source) override;
  /// Whether both describe the same font.
  bool operator==(const TFont& Other) const;

  /// Runs after every change.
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
