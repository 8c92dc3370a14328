#pragma once
/// \file
/// Bitmap buttons and speed buttons.
#include <cstdint>

#include "tenax/platform/controls/StdCtrls.h"
#include "tenax/tenaxplatform_export.h"

/// What a bitmap button is for: its caption, picture, modal result and keys.
enum class TBitBtnKind : std::uint8_t {
  bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll
};
using enum TBitBtnKind;

/// The picture a bitmap button shows beside its caption.
enum class TButtonGlyph : std::uint8_t { bgNone, bgOK, bgCancel, bgAdd, bgDelete, bgHelp };
using enum TButtonGlyph;

/// A button with a picture. A kind other than bkCustom also sets the caption (when empty),
/// the picture, the modal result and whether Enter or Esc presses it.
class TENAX_PLATFORM_EXPORT TBitBtn : public TButton {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TBitBtn(TComponent* AOwner) : TButton(AOwner) {}
  ///@{
  /// The kind (see TBitBtnKind).
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind Value);
  ///@}
  ///@{
  /// The picture shown beside the caption.
  TButtonGlyph Glyph() const { return FGlyph; }
  void SetGlyph(TButtonGlyph Value);
  ///@}

 private:
  TBitBtnKind FKind = bkCustom;
  TButtonGlyph FGlyph = bgNone;
};

/// A flat button that can stay down. Buttons with the same non-zero GroupIndex on one parent
/// exclude each other; with GroupIndex 0 a button never stays down.
class TENAX_PLATFORM_EXPORT TSpeedButton : public TGraphicControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TSpeedButton(TComponent* AOwner);
  ///@{
  /// Whether the button stays down.
  bool Down() const;
  void SetDown(bool Value);
  ///@}
  ///@{
  /// Buttons with the same non-zero index on one parent exclude each other.
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  ///@}
  ///@{
  /// Whether the last button of a group that is down may be clicked up again.
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  ///@}
  ///@{
  /// Whether the button is drawn without a frame.
  bool Flat() const;
  void SetFlat(bool Value);
  ///@}

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;

 private:
  void Pressed();
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
};
