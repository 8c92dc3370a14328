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

#define USER_KIND(word, cls, key)                                                   \
  Kind {                                                                            \
    word, &cls::staticMetaObject, nullptr, nullptr, true,                           \
        [](const Writer& w, QObject* o) { SaveUser(w, o, key); },                   \
        [](const Reader& r, QObject* o) { return ReadUser(r, o, key); }, &WatchUser \
  }

// Most specific first: the first kind that matches is the widget's kind.
const Kind kKinds[] = {
    {"Action", &QAction::staticMetaObject, nullptr,
     [](QObject* o) { return static_cast<QAction*>(o)->isCheckable(); }, true,
     &SaveChecked<QAction>, &ReadCheckedOf<QAction>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QAction>(o, c, &QAction::toggled, f);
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
    {"ComboBox", &QComboBox::staticMetaObject, nullptr, nullptr, true, &SaveCombo, &ReadCombo,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QComboBox>(o, c, &QComboBox::currentIndexChanged, f);
       Connect<QComboBox>(o, c, &QComboBox::editTextChanged, f);
     }},
    {"CheckBox", &QCheckBox::staticMetaObject, nullptr, nullptr, true, &SaveCheckBox, &ReadCheckBox,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QCheckBox>(o, c, &QCheckBox::stateChanged, f);
     }},
    {"RadioButton", &QRadioButton::staticMetaObject, nullptr, nullptr, true,
     &SaveChecked<QAbstractButton>, &ReadCheckedOf<QAbstractButton>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QAbstractButton>(o, c, &QAbstractButton::toggled, f);
     }},
    {"Button", &QAbstractButton::staticMetaObject, nullptr,
     [](QObject* o) { return static_cast<QAbstractButton*>(o)->isCheckable(); }, true,
     &SaveChecked<QAbstractButton>, &ReadCheckedOf<QAbstractButton>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QAbstractButton>(o, c, &QAbstractButton::toggled, f);
     }},
    {"GroupBox", &QGroupBox::staticMetaObject, nullptr,
     [](QObject* o) { return static_cast<QGroupBox*>(o)->isCheckable(); }, false,
     &SaveChecked<QGroupBox>, &ReadCheckedOf<QGroupBox>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QGroupBox>(o, c, &QGroupBox::toggled, f);
     }},
    {"TextEdit", &QTextEdit::staticMetaObject, &QTextBrowser::staticMetaObject, nullptr, true,
     &SaveRichText, &ReadRichText,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QTextEdit>(o, c, &QTextEdit::textChanged, f);
     },
     true},
    {"PlainTextEdit", &QPlainTextEdit::staticMetaObject, nullptr, nullptr, true, &SavePlainText,
     &ReadPlainText,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QPlainTextEdit>(o, c, &QPlainTextEdit::textChanged, f);
     }},
    {"ListWidget", &QListWidget::staticMetaObject, nullptr, nullptr, true, &SaveList, &ReadList,
     &WatchView},
    {"TreeWidget", &QTreeWidget::staticMetaObject, nullptr, nullptr, true, &SaveTree, &ReadTree,
     &WatchView},
    {"TableWidget", &QTableWidget::staticMetaObject, nullptr, nullptr, true, &SaveTable, &ReadTable,
     &WatchView},
    {"ItemView", &QAbstractItemView::staticMetaObject, nullptr, &IsKeptView, true, &SaveItemView,
     &ReadItemView, &WatchItemView},
    {"TabWidget", &QTabWidget::staticMetaObject, nullptr, nullptr, false, &SavePage<QTabWidget>,
     &ReadPage<QTabWidget>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QTabWidget>(o, c, &QTabWidget::currentChanged, f);
     }},
    {"StackedWidget", &QStackedWidget::staticMetaObject, nullptr, nullptr, false,
     &SavePage<QStackedWidget>, &ReadPage<QStackedWidget>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QStackedWidget>(o, c, &QStackedWidget::currentChanged, f);
     }},
    {"ToolBox", &QToolBox::staticMetaObject, nullptr, nullptr, false, &SavePage<QToolBox>,
     &ReadPage<QToolBox>,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QToolBox>(o, c, &QToolBox::currentChanged, f);
     }},
    {"Splitter", &QSplitter::staticMetaObject, nullptr, nullptr, false, &SaveSplitter,
     &ReadSplitter,
     [](QObject* o, QObject* c, const std::function<void()>& f) {
       Connect<QSplitter>(o, c, &QSplitter::splitterMoved, f);
     }},
    {"MainWindow", &QMainWindow::staticMetaObject, nullptr, nullptr, false, &SaveMainWindow,
     &ReadMainWindow, [](QObject*, QObject*, const std::function<void()>&) {}},
};

#undef USER_KIND

}  // namespace

std::span<const Kind> AllKinds() {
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
