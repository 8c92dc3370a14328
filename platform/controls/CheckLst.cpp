/*
 * Adds check marks to the list box by swapping in its own item strings and mapping Qt's check
 * states to and from cbChecked, cbGrayed and cbUnchecked.
 */
#include "controls/CheckLst.h"

#include <QListWidget>
#include <QSignalBlocker>

#include "controls/ControlsQt_p.h"
#include "controls/StringsQt_p.h"

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  auto* w = static_cast<QListWidget*>(Handle());
  ReplaceItems(std::make_unique<TListWidgetStrings>(w, true, &FAllowGrayed));
  QObject::connect(w, &QListWidget::itemChanged, w, [this] {
    Guard([this] {
      if (OnClickCheck) OnClickCheck(this);
    });
  });
}

TCheckBoxState TCheckListBox::State(int Index) const {
  CheckIndex(Index);
  switch (static_cast<QListWidget*>(Handle())->item(Index)->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
  }
}

void TCheckListBox::SetState(int Index, TCheckBoxState Value) {
  CheckIndex(Index);
  auto* w = static_cast<QListWidget*>(Handle());
  // itemChanged also fires for changes made by code, so the block keeps OnClickCheck for the
  // user's clicks.
  QSignalBlocker block(w);
  w->item(Index)->setCheckState(Value == cbChecked  ? Qt::Checked
                                : Value == cbGrayed ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
}

void TCheckListBox::SetAllowGrayed(bool Value) {
  FAllowGrayed = Value;
  auto* w = static_cast<QListWidget*>(Handle());
  QSignalBlocker block(w);
  // Only what later clicks may do changes here: an item already grayed stays grayed when Value is
  // false. Changing flags emits itemChanged too, hence the block above.
  for (int i = 0; i < w->count(); ++i) {
    QListWidgetItem* item = w->item(i);
    item->setFlags(Value ? item->flags() | Qt::ItemIsUserTristate
                         : item->flags() & ~Qt::ItemIsUserTristate);
  }
}
