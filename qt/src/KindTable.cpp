// The kinds table: which widgets are kept, as what, by which rules.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBox>
#include <QTreeWidget>

#include "Kinds.h"

namespace Tenax::detail {

namespace {

// Ties Qt classes to the functions that save, read back and watch a widget of that class. A lookup
// walks kKinds from the front, so a subclass has to stand before its base: QFontComboBox before
// QComboBox, QDateEdit before QDateTimeEdit, the item widgets before QAbstractItemView. Some
// entries add a test of the object, such as isCheckable, and an object that fails it is left to
// later entries. The watch functions pass one callback to the signals that tell of a change in
// what the entry saves.
#define USER_KIND(word, cls, key)                                                   \
  Kind {                                                                            \
    word, &cls::staticMetaObject, nullptr, nullptr, true,                           \
        [](const Writer& w, QObject* o) { saveUser(w, o, key); },                   \
        [](const Reader& r, QObject* o) { return readUser(r, o, key); }, &watchUser \
  }

// Most specific first: the first kind that matches is the widget's kind.
const Kind kKinds[] = {
    {"Action", &QAction::staticMetaObject, nullptr,
     [](QObject* o) { return static_cast<QAction*>(o)->isCheckable(); }, true,
     &saveChecked<QAction>, &readCheckedOf<QAction>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // The test above lets only checkable actions in, and toggled fires when their state flips,
       // by a click or by setChecked.
       watchSignal<QAction>(o, c, &QAction::toggled, f);
     }},
    USER_KIND("LineEdit", QLineEdit, st::TextKey),
    USER_KIND("SpinBox", QSpinBox, st::PositionKey),
    USER_KIND("DoubleSpinBox", QDoubleSpinBox, "VALUE"),
    USER_KIND("DateEdit", QDateEdit, "VALUE"),
    USER_KIND("TimeEdit", QTimeEdit, "VALUE"),
    USER_KIND("DateTimeEdit", QDateTimeEdit, "VALUE"),
    USER_KIND("Slider", QAbstractSlider, st::PositionKey),
    USER_KIND("KeySequenceEdit", QKeySequenceEdit, "VALUE"),
    USER_KIND("FontComboBox", QFontComboBox, "VALUE"),
    {"ComboBox", &QComboBox::staticMetaObject, nullptr, nullptr, true, &saveCombo, &readCombo,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // The index alone would miss typing: in an editable combo at row 2, typed text can change
       // while the index stays 2.
       watchSignal<QComboBox>(o, c, &QComboBox::currentIndexChanged, f);
       // Picking a row in an editable combo changes its text as well, so the callback can run
       // twice for one choice and must bear that.
       watchSignal<QComboBox>(o, c, &QComboBox::editTextChanged, f);
     }},
    {"CheckBox", &QCheckBox::staticMetaObject, nullptr, nullptr, true, &saveCheckBox, &readCheckBox,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // A tristate box going from partially checked to checked counts as checked both times, so
       // toggled would stay silent; stateChanged reports the step.
       watchSignal<QCheckBox>(o, c, &QCheckBox::stateChanged, f);
     }},
    {"RadioButton", &QRadioButton::staticMetaObject, nullptr, nullptr, true,
     &saveChecked<QAbstractButton>, &readCheckedOf<QAbstractButton>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // In an exclusive group, choosing another button toggles two of them, the one going off and
       // the one going on, so each reports its own change.
       watchSignal<QAbstractButton>(o, c, &QAbstractButton::toggled, f);
     }},
    {"Button", &QAbstractButton::staticMetaObject, nullptr,
     [](QObject* o) { return static_cast<QAbstractButton*>(o)->isCheckable(); }, true,
     &saveChecked<QAbstractButton>, &readCheckedOf<QAbstractButton>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // Check boxes and radio buttons were taken by the entries above. What arrives here is other
       // buttons, such as a checkable push or tool button; one that is not checkable matches no
       // entry.
       watchSignal<QAbstractButton>(o, c, &QAbstractButton::toggled, f);
     }},
    {"GroupBox", &QGroupBox::staticMetaObject, nullptr,
     [](QObject* o) { return static_cast<QGroupBox*>(o)->isCheckable(); }, false,
     &saveChecked<QGroupBox>, &readCheckedOf<QGroupBox>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // QGroupBox is no QAbstractButton, so the button entries cannot take it, though it is saved
       // through the same template.
       watchSignal<QGroupBox>(o, c, &QGroupBox::toggled, f);
     }},
    {"TextEdit", &QTextEdit::staticMetaObject, &QTextBrowser::staticMetaObject, nullptr, true,
     &saveRichText, &readRichText,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // Fires for formatting too, so making a word bold counts as a change even when no character
       // differs.
       watchSignal<QTextEdit>(o, c, &QTextEdit::textChanged, f);
     },
     true},
    {"PlainTextEdit", &QPlainTextEdit::staticMetaObject, nullptr, nullptr, true, &savePlainText,
     &readPlainText,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // QPlainTextEdit does not derive from QTextEdit, so the entry above never matches it and it
       // needs its own.
       watchSignal<QPlainTextEdit>(o, c, &QPlainTextEdit::textChanged, f);
     }},
    {"ListWidget", &QListWidget::staticMetaObject, nullptr, nullptr, true, &saveList, &readList,
     &watchView},
    {"TreeWidget", &QTreeWidget::staticMetaObject, nullptr, nullptr, true, &saveTree, &readTree,
     &watchView},
    {"TableWidget", &QTableWidget::staticMetaObject, nullptr, nullptr, true, &saveTable, &readTable,
     &watchView},
    {"ItemView", &QAbstractItemView::staticMetaObject, nullptr, &isKeptView, true, &saveItemView,
     &readItemView, &watchItemView},
    {"TabWidget", &QTabWidget::staticMetaObject, nullptr, nullptr, false, &savePage<QTabWidget>,
     &readPage<QTabWidget>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // Also fires when tabs are added or removed and the current index shifts, so the callback
       // can run without a click.
       watchSignal<QTabWidget>(o, c, &QTabWidget::currentChanged, f);
     }},
    {"StackedWidget", &QStackedWidget::staticMetaObject, nullptr, nullptr, false,
     &savePage<QStackedWidget>, &readPage<QStackedWidget>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // A stacked widget has no control of its own for turning pages; the change comes from code,
       // for example a list wired to setCurrentIndex.
       watchSignal<QStackedWidget>(o, c, &QStackedWidget::currentChanged, f);
     }},
    {"ToolBox", &QToolBox::staticMetaObject, nullptr, nullptr, false, &savePage<QToolBox>,
     &readPage<QToolBox>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       watchSignal<QToolBox>(o, c, &QToolBox::currentChanged, f);
     }},
    {"Splitter", &QSplitter::staticMetaObject, nullptr, nullptr, false, &saveSplitter,
     &readSplitter,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       // Fires while a handle is dragged, possibly many times in one drag, but not when code calls
       // setSizes.
       watchSignal<QSplitter>(o, c, &QSplitter::splitterMoved, f);
     }},
    {"MainWindow", &QMainWindow::staticMetaObject, nullptr, nullptr, false, &saveMainWindow,
     &readMainWindow, [](QObject*, QObject*, const std::function<void()>&) {}},
};

#undef USER_KIND

}  // namespace

// The span refers to the static table, so it stays valid without a copy. Callers must keep its
// order when they search, and kLooksOnly is not in it.
std::span<const Kind> allKinds() {
  return kKinds;
}

// A named widget of no kind above, kept for its looks alone.
const Kind kLooksOnly{"Widget",
                      nullptr,
                      nullptr,
                      nullptr,
                      false,
                      [](const Writer&, QObject*) {},
                      [](const Reader&, QObject*) { return Apply(); },
                      [](QObject*, QObject*, const std::function<void()>&) {}};

}  // namespace Tenax::detail
