#pragma once
// Bitmap buttons and speed buttons.
#include <cstdint>

#include "controls/StdCtrls.h"

enum class TBitBtnKind : std::uint8_t {
  bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll
};
using enum TBitBtnKind;

// The picture a bitmap button shows beside its caption.
enum class TButtonGlyph : std::uint8_t { bgNone, bgOK, bgCancel, bgAdd, bgDelete, bgHelp };
using enum TButtonGlyph;

// A button with a picture. A kind other than bkCustom also sets the caption (when empty),
// the picture, the modal result and whether Enter or Esc presses it.
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* AOwner) : TButton(AOwner) {}
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind Value);
  TButtonGlyph Glyph() const { return FGlyph; }
  void SetGlyph(TButtonGlyph Value);

 private:
  TBitBtnKind FKind = bkCustom;
  TButtonGlyph FGlyph = bgNone;
};

// A flat button that can stay down. Buttons with the same non-zero GroupIndex on one parent
// exclude each other; with GroupIndex 0 a button never stays down.
class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  bool Down() const;
  void SetDown(bool Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  bool Flat() const;
  void SetFlat(bool Value);

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;

 private:
  void Pressed();
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
};
