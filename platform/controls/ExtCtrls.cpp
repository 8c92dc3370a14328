/*
 * Paints panels and keeps a radio group's buttons in step with its items. The panel setters store
 * a value and request a repaint, and the paint handler reads the fields back from the panel. In
 * the radio group, a change to the items runs UpdateButtons through OnChange, which adds or frees
 * buttons, sets their texts and then places them. The chosen index is not stored but read from the
 * buttons.
 */
#include "controls/ExtCtrls.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QPainter>
#include <QRadioButton>
#include <qdrawutil.h>

#include "controls/ControlsQt_p.h"

// --- TCustomPanel ---

// Draws the bevels and the centred caption beneath the panel's child controls.
class TPanelWidget : public QWidget {
 public:
  explicit TPanelWidget(TCustomPanel* Panel) : FPanel(Panel) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QRect r = rect();
    // Each bevel narrows r, so the inner one lies within the outer and the caption is centred in
    // what remains. bvSpace takes up its width without drawing; bvNone takes nothing. With width
    // 2, an outer bvRaised and an inner bvSpace put the text area 4 pixels in from each edge.
    auto bevel = [&](TPanelBevel b) {
      if (b == bvNone) return;
      if (b != bvSpace)
        qDrawShadePanel(&p, r, palette(), b == bvLowered, FPanel->FBevelWidth);
      r.adjust(FPanel->FBevelWidth, FPanel->FBevelWidth, -FPanel->FBevelWidth,
               -FPanel->FBevelWidth);
    };
    bevel(FPanel->FBevelOuter);
    bevel(FPanel->FBevelInner);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, Q(FPanel->FCaption));
  }

 private:
  TCustomPanel* FPanel;
};

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  auto* w = new TPanelWidget(this);
  w->resize(185, 41);
  SetHandle(w);
  // Works through Handle(), so the widget must be set first.
  ApplyColor();
}

std::string TCustomPanel::GetText() const { return FCaption; }

void TCustomPanel::SetTextCore(const std::string& Value) {
  FCaption = Value;
  Handle()->update();
}

void TCustomPanel::ApplyColor() {
  TCustomControl::ApplyColor();
  Handle()->setAutoFillBackground(true);  // a panel always paints its face
}

void TCustomPanel::SetBevelInner(TPanelBevel Value) {
  FBevelInner = Value;
  Handle()->update();
}

void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
  FBevelOuter = Value;
  Handle()->update();
}

void TCustomPanel::SetBevelWidth(int Value) {
  FBevelWidth = std::max(1, Value);
  Handle()->update();
}

// --- TCustomRadioGroup ---

namespace {
// One item of a radio group: a radio button without a name.
class TGroupButton : public TRadioButton {
 public:
  explicit TGroupButton(TComponent* AOwner) : TRadioButton(AOwner) {}

 protected:
  // An item is text, not a caption: "&" shows as itself rather than marking a shortcut.
  std::string GetText() const override {
    // Reverses the doubling in SetTextCore: "R&D" is held by the button as "R&&D" and read back as
    // "R&D".
    return S(static_cast<QAbstractButton*>(Handle())->text().replace("&&", "&"));
  }
  void SetTextCore(const std::string& Value) override {
    static_cast<QAbstractButton*>(Handle())->setText(Q(Value).replace("&", "&&"));
  }
};
}  // namespace

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner) : TCustomGroupBox(AOwner) {
  FItems.OnChange = [this] { UpdateButtons(); };
}

// The handler captures this, so it is detached before the group's members are destroyed.
TCustomRadioGroup::~TCustomRadioGroup() { FItems.OnChange = nullptr; }

int TCustomRadioGroup::ItemIndex() const {
  for (size_t i = 0; i < FButtons.size(); ++i)
    if (FButtons[i]->Checked()) return static_cast<int>(i);
  return -1;
}

void TCustomRadioGroup::SetItemIndex(int Value) {
  if (Value < -1 || Value >= static_cast<int>(FButtons.size())) Value = -1;
  const int current = ItemIndex();
  // Past this test a Value of -1 means that current is a real index, so the else branch never
  // indexes with -1.
  if (Value == current) return;
  if (Value >= 0)
    FButtons[static_cast<size_t>(Value)]->SetChecked(true);  // reports the click
  else
    FButtons[static_cast<size_t>(current)]->SetChecked(false);
}

void TCustomRadioGroup::SetColumns(int Value) {
  // At least 1, because ArrangeButtons divides by FColumns.
  FColumns = std::clamp(Value, 1, 16);
  ArrangeButtons();
}

void TCustomRadioGroup::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomGroupBox::SetBounds(ALeft, ATop, AWidth, AHeight);
  ArrangeButtons();
}

void TCustomRadioGroup::ApplyFont() {
  TCustomGroupBox::ApplyFont();
  for (TRadioButton* b : FButtons) b->Font().Assign(Font());
  ArrangeButtons();
}

void TCustomRadioGroup::UpdateButtons() {
  const auto count = static_cast<size_t>(FItems.Count());
  // Buttons are added and freed only at the end of the list, so the rest keep their checked state
  // and the index captured in OnClick stays their position.
  while (FButtons.size() > count) {
    TComponent::Free(FButtons.back());
    FButtons.pop_back();
  }
  while (FButtons.size() < count) {
    auto* b = new TGroupButton(this);
    b->SetParent(this);
    b->Font().Assign(Font());
    const int i = static_cast<int>(FButtons.size());
    b->OnClick = [this, i](TObject*) { ButtonClicked(i); };
    FButtons.push_back(b);
  }
  for (size_t i = 0; i < count; ++i) FButtons[i]->SetText(FItems.Get(static_cast<int>(i)));
  ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
  // Without buttons perColumn would be 0 and the divisions below would fail.
  if (FButtons.empty()) return;
  // Buttons fill the group column by column, spread evenly below the caption.
  const int count = static_cast<int>(FButtons.size());
  // Rounds up: 5 buttons in 2 columns give 3 per column, so buttons 3 and 4 go in the second. With
  // height 107 and font height 16, space is 86, each button is 28 high, and half the remainder of
  // 2 makes topMargin 18.
  const int perColumn = (count + FColumns - 1) / FColumns;
  const int fontHeight = QFontMetrics(Handle()->font()).height();
  const int buttonWidth = (Width() - 10) / FColumns;
  const int space = Height() - fontHeight - 5;
  const int buttonHeight = std::max(1, space / perColumn);
  const int topMargin = fontHeight + 1 + (space % perColumn) / 2;
  for (int i = 0; i < count; ++i) {
    TRadioButton* b = FButtons[static_cast<size_t>(i)];
    b->SetBounds((i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin,
                 buttonWidth, buttonHeight);
  }
}

void TCustomRadioGroup::ButtonClicked(int /*Index*/) {
  // A choice made while the group is loading is not reported as a click.
  if (!Loading()) Click();
}
