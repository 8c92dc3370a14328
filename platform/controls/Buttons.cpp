/*
 * Implements picture buttons and speed buttons on top of Qt push and tool buttons. A bitmap
 * button's kind fans out into its other properties through a table, and its glyph is drawn from
 * the application style's standard icons. A speed button keeps its down state in the Qt widget
 * alone. Clicks pass through Pressed, which settles the group with SetDown before raising Click.
 */
#include "controls/Buttons.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "controls/ControlsQt_p.h"

void TBitBtn::SetKind(TBitBtnKind Value) {
  FKind = Value;
  if (Value == bkCustom) return;
  struct KindData {
    const char* caption;
    TModalResult result;
    TButtonGlyph glyph;
  };
  // Indexed by the enum's value, so rows must stay in the order of TBitBtnKind. For example, bkYes
  // is 4 and picks "&Yes", mrYes and bgOK.
  static const KindData kinds[] = {
      {"", mrNone, bgNone},        {"OK", mrOk, bgOK},        {"Cancel", mrCancel, bgCancel},
      {"&Help", mrNone, bgHelp},   {"&Yes", mrYes, bgOK},     {"&No", mrNo, bgCancel},
      {"&Close", mrNone, bgNone},  {"Abort", mrAbort, bgCancel}, {"&Retry", mrRetry, bgNone},
      {"&Ignore", mrIgnore, bgNone}, {"&All", mrAll, bgOK}};
  const KindData& k = kinds[static_cast<int>(Value)];
  SetDefault(Value == bkOK || Value == bkYes);
  SetCancel(Value == bkCancel || Value == bkNo);
  SetModalResult(k.result);
  // A caption already present wins, so going from bkOK to bkCancel leaves "OK" in place.
  if (Caption().empty()) SetCaption(k.caption);
  SetGlyph(k.glyph);
}

void TBitBtn::SetGlyph(TButtonGlyph Value) {
  FGlyph = Value;
  QStyle::StandardPixmap pixmap;
  switch (Value) {
    case bgOK: pixmap = QStyle::SP_DialogApplyButton; break;
    case bgCancel: pixmap = QStyle::SP_DialogCancelButton; break;
    case bgAdd: pixmap = QStyle::SP_FileDialogNewFolder; break;
    case bgDelete: pixmap = QStyle::SP_TrashIcon; break;
    case bgHelp: pixmap = QStyle::SP_DialogHelpButton; break;
    default: static_cast<QPushButton*>(Handle())->setIcon(QIcon()); return;
  }
  static_cast<QPushButton*>(Handle())->setIcon(QApplication::style()->standardIcon(pixmap));
}

// --- TSpeedButton ---

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  auto* w = new QToolButton;
  w->setFocusPolicy(Qt::NoFocus);
  w->setToolButtonStyle(Qt::ToolButtonTextOnly);
  w->resize(25, 25);
  SetHandle(w);
  QObject::connect(w, &QToolButton::clicked, w, [this] { Guard([this] { Pressed(); }); });
}

bool TSpeedButton::Down() const { return static_cast<QToolButton*>(Handle())->isChecked(); }

void TSpeedButton::SetDown(bool Value) {
  // Outside a group a button cannot stay down.
  if (FGroupIndex == 0) Value = false;
  auto* w = static_cast<QToolButton*>(Handle());
  if (Value == w->isChecked()) return;
  w->setChecked(Value);
  // Only going down releases the siblings; without a parent there are none to search.
  if (!Value || !Parent()) return;
  for (int i = 0; i < Parent()->ControlCount(); ++i)
    if (auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        other && other != this && other->FGroupIndex == FGroupIndex)
      static_cast<QToolButton*>(other->Handle())->setChecked(false);
}

void TSpeedButton::SetGroupIndex(int Value) {
  FGroupIndex = Value;
  auto* w = static_cast<QToolButton*>(Handle());
  w->setCheckable(Value != 0);
  if (Value == 0) w->setChecked(false);
}

void TSpeedButton::Pressed() {
  auto* w = static_cast<QToolButton*>(Handle());
  if (FGroupIndex != 0) {
    // Qt toggled it already; a grouped button stays down unless all may be up.
    const bool nowDown = w->isChecked();
    // Undoes Qt's toggle so that SetDown sees a real change and releases the others. Clicking the
    // button that is down, with FAllowAllUp false, gives nowDown false: it is checked again here
    // and SetDown(true) returns early.
    w->setChecked(!nowDown);
    SetDown(nowDown || !FAllowAllUp);
  }
  Click();
}

bool TSpeedButton::Flat() const { return static_cast<QToolButton*>(Handle())->autoRaise(); }

void TSpeedButton::SetFlat(bool Value) { static_cast<QToolButton*>(Handle())->setAutoRaise(Value); }

std::string TSpeedButton::GetText() const { return S(static_cast<QToolButton*>(Handle())->text()); }

void TSpeedButton::SetTextCore(const std::string& Value) {
  static_cast<QToolButton*>(Handle())->setText(Q(Value));
}
