#pragma once
/// \file
/// Panels and radio groups.
#include <cstdint>
#include <memory>
#include <vector>

#include "tenax/platform/controls/StdCtrls.h"
#include "tenax/tenaxplatform_export.h"

/// The style of a panel's bevel.
enum class TPanelBevel : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
using enum TPanelBevel;

/// A panel: a container with a caption and bevels.
class TENAX_PLATFORM_EXPORT TCustomPanel : public TCustomControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomPanel(TComponent* AOwner);
  ///@{
  /// The inner bevel.
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  ///@}
  ///@{
  /// The outer bevel.
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  ///@}
  ///@{
  /// The width of each bevel, in pixels.
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  ///@}

 protected:
  std::string GetText() const override;
  void SetTextCore(const std::string& Value) override;
  void ApplyColor() override;

 private:
  friend class TPanelWidget;
  std::string FCaption;
  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvRaised;
  int FBevelWidth = 1;
};

/// The TCustomPanel as forms declare it.
class TENAX_PLATFORM_EXPORT TPanel : public TCustomPanel {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

/// A group box of radio buttons made from its Items. The buttons are child controls without
/// names, owned by the group; choosing one, by the user or by code, is reported as a click.
class TENAX_PLATFORM_EXPORT TCustomRadioGroup : public TCustomGroupBox {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomRadioGroup(TComponent* AOwner);
  ~TCustomRadioGroup() override;
  ///@{
  /// The captions of the buttons, one per item.
  TStrings& Items() { return FItems; }
  /// The captions of the buttons, one per item.
  const TStrings& Items() const { return FItems; }
  /// Copies Value into the items, which remakes the buttons.
  void SetItems(const TStrings& Value) { FItems.Assign(Value); }
  ///@}
  ///@{
  /// The chosen button; -1 for none.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  ///@}
  ///@{
  /// The number of columns the buttons are arranged in.
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  ///@}
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  void ApplyFont() override;

 private:
  void UpdateButtons();
  void ArrangeButtons();
  void ButtonClicked(int Index);
  TStringList FItems;
  std::vector<class TRadioButton*> FButtons;
  int FColumns = 1;
  bool FUpdating = false;
};

/// The TCustomRadioGroup as forms declare it.
class TENAX_PLATFORM_EXPORT TRadioGroup : public TCustomRadioGroup {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner) {}
};
