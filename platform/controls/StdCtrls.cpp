/*
 * Puts the standard controls on top of Qt widgets. A constructor makes its widget, passes it to
 * SetHandle and connects the widget's signals to Click, Change or the event fields; the accessors
 * then mostly read and write the widget itself, so little state is kept twice. Code changes differ
 * by control: edits, check boxes and radio buttons report them through the same signals as the
 * user's, except while loading, whereas combo boxes and list boxes block the signals in their
 * setters. Memos, combo boxes and list boxes also own a string list object that fronts the
 * widget's contents.
 */
#include "controls/StdCtrls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "controls/ControlsQt_p.h"
#include "controls/StringsQt_p.h"
#include "graphics/GraphicsQt_p.h"

// --- TCustomLabel ---

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  auto* w = new QLabel;
  w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Plain text keeps Qt from guessing the format: a caption such as "<b>x</b>" shows its tags
  // instead of turning bold.
  w->setTextFormat(Qt::PlainText);
  SetHandle(w);
  // Needs the handle, so it comes after SetHandle.
  AdjustSize();
}

std::string TCustomLabel::GetText() const { return S(As<QLabel>(this)->text()); }

void TCustomLabel::SetTextCore(const std::string& Value) {
  As<QLabel>(this)->setText(Q(Value));
  AdjustSize();
}

void TCustomLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  // Switching it on fits the label at once; switching it off leaves the present size.
  AdjustSize();
}

void TCustomLabel::SetTransparent(bool Value) {
  FTransparent = Value;
  ApplyColor();
}

void TCustomLabel::AdjustSize() {
  if (FAutoSize) Handle()->resize(Handle()->sizeHint());
}

void TCustomLabel::ApplyColor() {
  TControl::ApplyColor();
  // Comes after the inherited call so that transparency has the last word over the background
  // fill.
  if (FTransparent) Handle()->setAutoFillBackground(false);
}

void TCustomLabel::ApplyFont() {
  TControl::ApplyFont();
  // The size hint depends on the font, so an automatic size has to be taken again.
  AdjustSize();
}

bool TCustomLabel::WidgetEvent(QEvent* Event) {
  // QLabel has no click signal, so a click is made from the release of the left button. A widget
  // that was pressed also receives a release outside its bounds, hence the test of the position:
  // dragging off the label cancels the click.
  if (Event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
      Handle()->rect().contains(static_cast<QMouseEvent*>(Event)->position().toPoint())) {
    Click();
    return false;
  }
  return TGraphicControl::WidgetEvent(Event);
}

// --- TCustomEdit ---

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new QLineEdit;
  w->resize(121, 21);
  SetHandle(w);
  // textChanged is emitted for typing and for setText alike, which is how changes by code reach
  // OnChange.
  QObject::connect(w, &QLineEdit::textChanged, w, [this] { Guard([this] { Change(); }); });
}

std::string TCustomEdit::GetText() const { return S(As<QLineEdit>(this)->text()); }

void TCustomEdit::SetTextCore(const std::string& Value) { As<QLineEdit>(this)->setText(Q(Value)); }

void TCustomEdit::Change() {
  if (!Loading() && OnChange) OnChange(this);
}

int TCustomEdit::MaxLength() const {
  // 32767 is QLineEdit's own default limit and stands for "no limit" here: SetMaxLength(0) stores
  // 32767, which reads back as 0, while 10 reads back as 10.
  const int n = As<QLineEdit>(this)->maxLength();
  return n == 32767 ? 0 : n;
}

void TCustomEdit::SetMaxLength(int Value) {
  // Qt cuts a text that is already longer than the new limit.
  As<QLineEdit>(this)->setMaxLength(Value <= 0 ? 32767 : Value);
}

bool TCustomEdit::ReadOnly() const { return As<QLineEdit>(this)->isReadOnly(); }

void TCustomEdit::SetReadOnly(bool Value) { As<QLineEdit>(this)->setReadOnly(Value); }

void TCustomEdit::SelectAll() { As<QLineEdit>(this)->selectAll(); }

int TCustomEdit::SelStart() const {
  auto* w = As<QLineEdit>(this);
  // selectionStart() is -1 without a selection; the cursor position is the start of an empty one.
  return w->hasSelectedText() ? w->selectionStart() : w->cursorPosition();
}

int TCustomEdit::SelLength() const {
  // Counts UTF-16 units, as QString does: a character outside the basic plane counts as 2.
  return static_cast<int>(As<QLineEdit>(this)->selectedText().size());
}

// --- TCustomMemo ---

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner, NoWidget{}) {
  auto* w = new QPlainTextEdit;
  w->resize(185, 89);
  SetHandle(w);
  // The lines work on the widget's own document, so Lines and the editor share one text. The
  // NoWidget constructor of the base connects nothing, so the change signal is connected here.
  FLines = std::make_unique<TTextLines>(w->document());
  QObject::connect(w, &QPlainTextEdit::textChanged, w, [this] { Guard([this] { Change(); }); });
}

// Leaves both the handle and FLines empty. The descendant must call SetHandle and SetLinesObject
// before anything uses Lines(), which dereferences FLines without a test.
TCustomMemo::TCustomMemo(TComponent* AOwner, RichWidget) : TCustomEdit(AOwner, NoWidget{}) {}

TCustomMemo::~TCustomMemo() = default;

std::string TCustomMemo::GetText() const {
  // The whole text; line breaks stay in it.
  if (auto* w = qobject_cast<QPlainTextEdit*>(Handle())) return S(w->toPlainText());
  // Reached when the cast gives null, that is, for a descendant with another kind of editor.
  return Lines().Text();
}

void TCustomMemo::SetTextCore(const std::string& Value) { Lines().SetText(Value); }

bool TCustomMemo::WordWrap() const {
  auto* w = qobject_cast<QPlainTextEdit*>(Handle());
  // An editor that is not a QPlainTextEdit reports false, and SetWordWrap leaves it unchanged.
  return w && w->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TCustomMemo::SetWordWrap(bool Value) {
  if (auto* w = qobject_cast<QPlainTextEdit*>(Handle()))
    w->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// --- buttons ---

std::string TButtonControl::GetText() const { return S(As<QAbstractButton>(this)->text()); }

void TButtonControl::SetTextCore(const std::string& Value) {
  As<QAbstractButton>(this)->setText(Q(Value));
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  auto* w = new QPushButton;
  // In a dialog Qt otherwise lets the focused button become the default one; here only SetDefault
  // chooses it.
  w->setAutoDefault(false);
  w->resize(75, 25);
  SetHandle(w);
  QObject::connect(w, &QPushButton::clicked, w, [this] { Guard([this] { Click(); }); });
}

void TButton::SetDefault(bool Value) {
  FDefault = Value;
  As<QPushButton>(this)->setDefault(Value);
}

void TButton::Click() {
  // The button's modal result closes a modal form; mrNone leaves it open.
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  // Runs after the modal result is stored, so code called from here finds the result set and can
  // still replace it.
  TButtonControl::Click();
}

// --- TCustomCheckBox ---

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  auto* w = new QCheckBox;
  w->resize(97, 17);
  SetHandle(w);
  QObject::connect(w, &QCheckBox::stateChanged, w, [this] {
    // stateChanged also comes from SetState. The test keeps a state restored during loading from
    // counting as a click.
    if (!Loading()) Guard([this] { Click(); });
  });
}

TCheckBoxState TCustomCheckBox::State() const {
  switch (As<QCheckBox>(this)->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
  }
}

namespace {
// Unchecking a button that is in no button group makes Qt search all the widgets under its
// parent for the checked one of an exclusive set, which makes restoring a form of many check
// boxes quadratic. In a group of its own for the moment, the button is looked up in the group.
class TAloneInGroup {
 public:
  explicit TAloneInGroup(QAbstractButton* Button) : FButton(Button) {
    // Qt does not let the checked button of an exclusive group be unchecked, so the group must not
    // be exclusive.
    FGroup.setExclusive(false);
    // A button belongs to one group at most, and adding it here takes it out of any other. The
    // destructor does not put it back, so this is for buttons that are in no group.
    FGroup.addButton(Button);
  }
  ~TAloneInGroup() { FGroup.removeButton(FButton); }

 private:
  QButtonGroup FGroup;
  QAbstractButton* FButton;
};
}  // namespace

void TCustomCheckBox::SetState(TCheckBoxState Value) {
  if (Value == State()) return;
  auto* w = As<QCheckBox>(this);
  // Lives until the end of the method, so handlers called by setCheckState run while the button is
  // still in the temporary group.
  TAloneInGroup alone(w);
  w->setCheckState(Value == cbChecked ? Qt::Checked
                   : Value == cbGrayed ? Qt::PartiallyChecked
                                       : Qt::Unchecked);
}

bool TCustomCheckBox::AllowGrayed() const { return As<QCheckBox>(this)->isTristate(); }

void TCustomCheckBox::SetAllowGrayed(bool Value) { As<QCheckBox>(this)->setTristate(Value); }

// --- TRadioButton ---

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  auto* w = new QRadioButton;
  w->resize(113, 17);
  SetHandle(w);
  QObject::connect(w, &QRadioButton::toggled, w, [this](bool on) {
    // When one button replaces another, both emit toggled. Only the one that became checked
    // counts, so a change gives one click and clearing gives none.
    if (on && !Loading()) Guard([this] { Click(); });
  });
}

bool TRadioButton::Checked() const { return As<QRadioButton>(this)->isChecked(); }

void TRadioButton::SetChecked(bool Value) {
  auto* w = As<QRadioButton>(this);
  if (Value == w->isChecked()) return;
  if (Value) {
    w->setChecked(true);
  } else {
    // Qt keeps one button of an exclusive set checked; this one may be cleared in code.
    w->setAutoExclusive(false);
    {
      // The inner block ends the temporary group before automatic exclusivity is switched on
      // again.
      TAloneInGroup alone(w);
      w->setChecked(false);
    }
    w->setAutoExclusive(true);
  }
}

// --- TCustomComboBox ---

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new QComboBox;
  w->setEditable(true);
  // Text confirmed with Enter stays in the field and is not added to the items.
  w->setInsertPolicy(QComboBox::NoInsert);
  w->setMaxVisibleItems(8);
  w->resize(145, 21);
  SetHandle(w);
  FItems = std::make_unique<TComboBoxStrings>(w);
  // activated is emitted only for a choice by the user, even of the item already chosen, so no
  // test for loading is needed.
  QObject::connect(w, &QComboBox::activated, w, [this] {
    Guard([this] {
      if (OnChange) OnChange(this);
    });
  });
  ConnectEditor();
}

TCustomComboBox::~TCustomComboBox() = default;

void TCustomComboBox::ConnectEditor() {
  auto* w = As<QComboBox>(this);
  if (QLineEdit* edit = w->lineEdit()) {
    // textEdited covers typing only; setEditText does not emit it, so restoring the text below
    // cannot call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, w, [this, w](const QString& text) {
      // Typing leaves no item chosen unless the text is the chosen item's.
      if (w->currentIndex() >= 0 && w->itemText(w->currentIndex()) != text) {
        QSignalBlocker block(w);
        w->setCurrentIndex(-1);
        // Dropping the index clears the field, so the typed text is put back. With "Red" chosen,
        // typing "Redd" gives index -1 and text "Redd" before OnChange runs.
        w->setEditText(text);
      }
      Guard([this] {
        if (OnChange) OnChange(this);
      });
    });
  }
}

int TCustomComboBox::ItemIndex() const { return As<QComboBox>(this)->currentIndex(); }

void TCustomComboBox::SetItemIndex(int Value) {
  auto* w = As<QComboBox>(this);
  if (Value < -1 || Value >= w->count())
    throw EInvalidOperation("Item index out of bounds (" + std::to_string(Value) + ")");
  QSignalBlocker block(w);
  w->setCurrentIndex(Value);
  // Choosing no item also empties the text field.
  if (Value < 0 && w->isEditable()) w->setEditText(QString());
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  auto* w = As<QComboBox>(this);
  QSignalBlocker block(w);
  w->setEditable(Value != csDropDownList);
  if (w->isEditable()) {
    w->setInsertPolicy(QComboBox::NoInsert);
    ConnectEditor();
  }
}

std::string TCustomComboBox::GetText() const { return S(As<QComboBox>(this)->currentText()); }

void TCustomComboBox::SetTextCore(const std::string& Value) {
  auto* w = As<QComboBox>(this);
  QSignalBlocker block(w);
  if (w->isEditable()) {
    w->setEditText(Q(Value));
  } else {
    const int i = w->findText(Q(Value), Qt::MatchExactly);
    // Without a text field only the text of an item can be shown; findText gives -1 for others,
    // and the choice stays as it was.
    if (i >= 0) w->setCurrentIndex(i);
  }
}

// --- TCustomListBox ---

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new QListWidget;
  w->resize(121, 97);
  w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // long items are cut, not scrolled
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  SetHandle(w);
  FItems = std::make_unique<TListWidgetStrings>(w, false);
  // Code changes block the widget's signals, so these are the user's.
  QObject::connect(w, &QListWidget::itemSelectionChanged, w, [this] { Guard([this] { Click(); }); });
  QObject::connect(w, &QListWidget::itemDoubleClicked, w, [this] {
    Guard([this] {
      if (OnDblClick) OnDblClick(this);
    });
  });
}

TCustomListBox::~TCustomListBox() = default;

// Counts Items(), which ReplaceItems may have exchanged. Such a list must keep one widget row for
// each item, as Selected and SetSelected dereference the row's item at the same index.
void TCustomListBox::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Items().Count())
    throw EInvalidOperation("List index out of bounds (" + std::to_string(Index) + ")");
}

int TCustomListBox::ItemIndex() const { return As<QListWidget>(this)->currentRow(); }

void TCustomListBox::SetItemIndex(int Value) {
  auto* w = As<QListWidget>(this);
  if (Value < -1 || Value >= w->count())
    throw EInvalidOperation("List index out of bounds (" + std::to_string(Value) + ")");
  // Only the list widget is silenced, so Click does not run; the selection model is an object of
  // its own and still updates the display.
  QSignalBlocker block(w);
  if (MultiSelect()) {
    // Moves the focus only; the selection stays as it is.
    w->setCurrentRow(Value, QItemSelectionModel::NoUpdate);
  } else {
    w->setCurrentRow(Value, QItemSelectionModel::ClearAndSelect);
    // With -1 there is no row to select, so the old selection is removed explicitly.
    if (Value < 0) w->clearSelection();
  }
}

bool TCustomListBox::MultiSelect() const {
  return As<QListWidget>(this)->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TCustomListBox::SetMultiSelect(bool Value) {
  As<QListWidget>(this)->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
}

bool TCustomListBox::Selected(int Index) const {
  CheckIndex(Index);
  return As<QListWidget>(this)->item(Index)->isSelected();
}

void TCustomListBox::SetSelected(int Index, bool Value) {
  CheckIndex(Index);
  auto* w = As<QListWidget>(this);
  QSignalBlocker block(w);
  if (!MultiSelect() && Value) {
    // Moves the current row as well, so ItemIndex follows the selection in a single-selection
    // list.
    w->setCurrentRow(Index, QItemSelectionModel::ClearAndSelect);
  } else {
    // Changes this item alone. Deselecting does not move the current row, so ItemIndex can still
    // name an item that is not selected.
    w->item(Index)->setSelected(Value);
  }
}

int TCustomListBox::SelCount() const {
  // Keeps a single-selection list apart from a multiple-selection one with nothing selected, which
  // gives 0.
  if (!MultiSelect()) return -1;
  return static_cast<int>(As<QListWidget>(this)->selectedItems().size());
}

// --- TCustomGroupBox ---

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  auto* w = new QGroupBox;
  w->resize(185, 105);
  SetHandle(w);
}

// QGroupBox calls its caption the title; Text is mapped to it both ways.
std::string TCustomGroupBox::GetText() const { return S(As<QGroupBox>(this)->title()); }

void TCustomGroupBox::SetTextCore(const std::string& Value) { As<QGroupBox>(this)->setTitle(Q(Value)); }
