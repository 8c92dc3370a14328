#pragma once
// Panels and radio groups.
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/StdCtrls.h"

enum class TPanelBevel : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
using enum TPanelBevel;

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);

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

class TPanel : public TCustomPanel {
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// A group box of radio buttons made from its Items. The buttons are child controls without
// names, owned by the group; choosing one, by the user or by code, is reported as a click.
class TCustomRadioGroup : public TCustomGroupBox {
 public:
  explicit TCustomRadioGroup(TComponent* AOwner);
  ~TCustomRadioGroup() override;
  TStrings& Items() { return FItems; }
  const TStrings& Items() const { return FItems; }
  void SetItems(const TStrings& Value) { FItems.Assign(Value); }
  int ItemIndex() const;
  void SetItemIndex(int Value);
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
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

class TRadioGroup : public TCustomRadioGroup {
 public:
  explicit TRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner) {}
};
