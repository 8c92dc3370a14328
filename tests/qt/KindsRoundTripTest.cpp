// Every kind the keeper knows comes back as it was saved, in a new window.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDial>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "KeeperFixture.h"

namespace {

// One widget kind, as functions, so that one test body serves them all. make runs for both
// windows, set only for the first, and state for both.
struct KindCase {
  const char* name;
  // Makes the widget (named "w") in the container.
  std::function<QObject*(QWidget* box)> make;
  std::function<void(QObject*)> set;
  // What the test compares: a rendering of everything kept of the widget.
  std::function<QString(QObject*)> state;
};

// An unchecked cast: the type named in set and state must be the one that the case's make created.
template <class W>
W* As(QObject* o) {
  return static_cast<W*>(o);
}

// Returns a maker for a plain W, with init for what an application would set up at each start. As
// init runs in the restoring window too, a value set there proves nothing about the keeper;
// changes belong in set.
template <class W>
std::function<QObject*(QWidget*)> Make(std::function<void(W*)> init = {}) {
  return [init](QWidget* box) {
    auto* w = new W(box);
    w->setObjectName("w");
    box->layout()->addWidget(w);
    // init may be left out; calling an empty std::function would throw.
    if (init) init(w);
    return w;
  };
}

QString Ints(const QList<int>& v) {
  QStringList s;
  for (int i : v) s << QString::number(i);
  return s.join(',');
}

// Writes section, size, visual place and hidden flag for each section, by logical index. In the
// "table view header" case section 1 is resized to 33 and pushed from place 1 to 2, which gives
// "1:33:2:0".
QString HeaderState(QHeaderView* h) {
  QString s;
  for (int i = 0; i < h->count(); ++i)
    s += QString("%1:%2:%3:%4 ")
             .arg(i)
             .arg(h->isSectionHidden(i) ? 0 : h->sectionSize(i))
             .arg(h->visualIndex(i))
             .arg(h->isSectionHidden(i));
  return s + QString("sort %1/%2").arg(h->sortIndicatorSection()).arg(int(h->sortIndicatorOrder()));
}

void FillTree(QTreeWidget* t) {
  t->setColumnCount(2);
  t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (int i = 0; i < 3; ++i) {
    auto* top = new QTreeWidgetItem(t, {QString("top %1").arg(i), "x"});
    // Top items get a check box with a state of its own; children are left without one and read as
    // 0 in TreeState.
    top->setFlags(top->flags() | Qt::ItemIsUserCheckable);
    top->setCheckState(0, Qt::Unchecked);
    for (int j = 0; j < 2; ++j) new QTreeWidgetItem(top, {QString("child %1.%2").arg(i).arg(j)});
  }
}

// Visits items in closed branches too. The digits are selected, expanded, check state and current:
// after the case's set, "top 2" is [0020], as Qt::Checked is 2, and "child 1.1" is [0001], current
// but not selected.
QString TreeState(QTreeWidget* t) {
  QString s;
  QTreeWidgetItemIterator it(t);
  for (; *it; ++it)
    s += QString("%1[%2%3%4%5] ")
             .arg((*it)->text(0))
             .arg((*it)->isSelected())
             .arg((*it)->isExpanded())
             .arg(int((*it)->checkState(0)))
             .arg(t->currentItem() == *it);
  return s + HeaderState(t->header());
}

// The value in set must differ from the fresh one and be one the widget accepts. Hence the set-up
// of some: a spin box starts at a minimum of 0 and would turn -42 into 0, and with the usual two
// decimals 12.3456 would be rounded.
std::vector<KindCase> Cases() {
  return {
      {"line edit", Make<QLineEdit>(),
       [](QObject* o) { As<QLineEdit>(o)->setText("  spaced \"q\" = [s]; x  "); },
       [](QObject* o) { return As<QLineEdit>(o)->text(); }},
      {"spin box", Make<QSpinBox>([](QSpinBox* s) { s->setRange(-50, 50); }),
       [](QObject* o) { As<QSpinBox>(o)->setValue(-42); },
       [](QObject* o) { return QString::number(As<QSpinBox>(o)->value()); }},
      {"double spin box", Make<QDoubleSpinBox>([](QDoubleSpinBox* s) { s->setDecimals(4); }),
       [](QObject* o) { As<QDoubleSpinBox>(o)->setValue(12.3456); },
       [](QObject* o) { return QString::number(As<QDoubleSpinBox>(o)->value(), 'g', 17); }},
      {"slider", Make<QSlider>(), [](QObject* o) { As<QSlider>(o)->setValue(73); },
       [](QObject* o) { return QString::number(As<QSlider>(o)->value()); }},
      {"dial", Make<QDial>(), [](QObject* o) { As<QDial>(o)->setValue(9); },
       [](QObject* o) { return QString::number(As<QDial>(o)->value()); }},
      {"date edit", Make<QDateEdit>(),
       [](QObject* o) { As<QDateEdit>(o)->setDate(QDate(2024, 2, 29)); },
       [](QObject* o) { return As<QDateEdit>(o)->date().toString(Qt::ISODate); }},
      {"time edit", Make<QTimeEdit>(),
       [](QObject* o) { As<QTimeEdit>(o)->setTime(QTime(13, 14, 15)); },
       [](QObject* o) { return As<QTimeEdit>(o)->time().toString(Qt::ISODateWithMs); }},
      {"date time edit", Make<QDateTimeEdit>(),
       [](QObject* o) {
         As<QDateTimeEdit>(o)->setDateTime(QDateTime(QDate(2023, 7, 1), QTime(8, 9, 10)));
       },
       [](QObject* o) { return As<QDateTimeEdit>(o)->dateTime().toString(Qt::ISODateWithMs); }},
      {"key sequence edit", Make<QKeySequenceEdit>(),
       [](QObject* o) {
         // Two key combinations in a row, so a keeper that stored just the first would fail.
         As<QKeySequenceEdit>(o)->setKeySequence(QKeySequence("Ctrl+Shift+K, Alt+F4"));
       },
       [](QObject* o) { return As<QKeySequenceEdit>(o)->keySequence().toString(); }},
      {"font combo box", Make<QFontComboBox>(),
       [](QObject* o) {
         auto* c = As<QFontComboBox>(o);
         // Takes the last family, whatever fonts are installed; the case needs it to differ from
         // the one the box starts with.
         c->setCurrentIndex(c->count() - 1);
       },
       [](QObject* o) { return As<QFontComboBox>(o)->currentFont().family(); }},
      {"tristate check box", Make<QCheckBox>([](QCheckBox* c) { c->setTristate(true); }),
       [](QObject* o) { As<QCheckBox>(o)->setCheckState(Qt::PartiallyChecked); },
       [](QObject* o) { return QString::number(As<QCheckBox>(o)->checkState()); }},
      {"radio buttons",
       [](QWidget* box) {
         auto* a = new QRadioButton("a", box);
         a->setObjectName("a");
         // The other button starts out checked, and both share a parent, so checking b unchecks a:
         // the state goes from "10" to "01". Checking the pair shows that this holds after the
         // restore as well.
         a->setChecked(true);
         auto* b = new QRadioButton("b", box);
         b->setObjectName("w");
         box->layout()->addWidget(a);
         box->layout()->addWidget(b);
         return b;
       },
       [](QObject* o) { As<QRadioButton>(o)->setChecked(true); },
       [](QObject* o) {
         auto* a = o->parent()->findChild<QRadioButton*>("a");
         return QString("%1%2").arg(a->isChecked()).arg(As<QRadioButton>(o)->isChecked());
       }},
      {"checkable button", Make<QPushButton>([](QPushButton* b) { b->setCheckable(true); }),
       [](QObject* o) { As<QPushButton>(o)->setChecked(true); },
       [](QObject* o) { return QString::number(As<QPushButton>(o)->isChecked()); }},
      {"checkable group box", Make<QGroupBox>([](QGroupBox* g) {
         g->setCheckable(true);
         // Starts checked, so that unchecking it in set is a change.
         g->setChecked(true);
       }),
       [](QObject* o) { As<QGroupBox>(o)->setChecked(false); },
       [](QObject* o) { return QString::number(As<QGroupBox>(o)->isChecked()); }},
      {"checkable action",
       [](QWidget* box) {
         // An action is no widget and goes into no layout; as a child of the box it is still found
         // by its name. This is why make returns a QObject.
         auto* a = new QAction("toggle", box);
         a->setObjectName("w");
         a->setCheckable(true);
         return a;
       },
       [](QObject* o) { As<QAction>(o)->setChecked(true); },
       [](QObject* o) { return QString::number(As<QAction>(o)->isChecked()); }},
      {"combo box", Make<QComboBox>([](QComboBox* c) {
         c->addItems({"zero", "one", "two"});
       }),
       [](QObject* o) { As<QComboBox>(o)->setCurrentIndex(2); },
       [](QObject* o) { return QString::number(As<QComboBox>(o)->currentIndex()); }},
      {"editable combo box", Make<QComboBox>([](QComboBox* c) {
         c->setEditable(true);
         c->addItems({"zero", "one"});
       }),
       [](QObject* o) {
         As<QComboBox>(o)->setCurrentIndex(1);
         // Must come after setCurrentIndex, which puts the item's text "one" into the edit. The
         // result is index 1 with a text that is not item 1, so both have to be kept; the blanks
         // at the ends count too.
         As<QComboBox>(o)->setEditText(" typed; not an item ");
       },
       [](QObject* o) {
         return QString::number(As<QComboBox>(o)->currentIndex()) + "|" +
                As<QComboBox>(o)->currentText();
       }},
      {"rich text edit", Make<QTextEdit>(),
       [](QObject* o) {
         As<QTextEdit>(o)->setHtml(
             "<p>plain <b>bold</b> <i>italic</i></p><p>second \u00e9\u4e2d</p>");
       },
       [](QObject* o) {
         QTextCursor c(As<QTextEdit>(o)->document());
         // A cursor's format is that of the character before it. "plain " takes 0 to 5 and "bold"
         // 6 to 9, so position 8 reads the "o".
         c.setPosition(8);  // inside "bold"
         return As<QTextEdit>(o)->toPlainText() +
                QString("|bold %1").arg(c.charFormat().fontWeight() >= QFont::Bold);
       }},
      {"plain text edit", Make<QPlainTextEdit>(),
       [](QObject* o) {
         // Blank lines, quotes, a backslash followed by n beside real line breaks, a break at the
         // end and a no-break space, each easily lost in a text file. The state uses toRawText
         // because toPlainText would turn the no-break space into a plain one.
         As<QPlainTextEdit>(o)->setPlainText("  first\n\n\"quoted\" = [x]; \\n\nno\u00a0break\n");
       },
       [](QObject* o) { return As<QPlainTextEdit>(o)->document()->toRawText(); }},
      {"list widget", Make<QListWidget>([](QListWidget* l) {
         l->setSelectionMode(QAbstractItemView::MultiSelection);
         for (int i = 0; i < 5; ++i) {
           auto* item = new QListWidgetItem(QString("item %1").arg(i), l);
           item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
           item->setCheckState(Qt::Unchecked);
         }
       }),
       [](QObject* o) {
         auto* l = As<QListWidget>(o);
         // Row 3 becomes current without being selected, and the check mark goes on yet another
         // row, so the three properties cannot stand in for each other.
         l->setCurrentRow(3, QItemSelectionModel::NoUpdate);
         l->item(1)->setSelected(true);
         l->item(4)->setSelected(true);
         l->item(2)->setCheckState(Qt::Checked);
       },
       [](QObject* o) {
         auto* l = As<QListWidget>(o);
         QString s = QString("current %1 ").arg(l->currentRow());
         for (int i = 0; i < l->count(); ++i)
           s += QString("%1%2 ").arg(l->item(i)->isSelected()).arg(int(l->item(i)->checkState()));
         return s;
       }},
      {"tree widget", Make<QTreeWidget>(FillTree),
       [](QObject* o) {
         auto* t = As<QTreeWidget>(o);
         // Opens the branch that holds both the current child and a selected one.
         t->topLevelItem(1)->setExpanded(true);
         t->topLevelItem(2)->setCheckState(0, Qt::Checked);
         // NoUpdate keeps child 1.1 out of the selection, which consists of top 0 and child 1.0.
         t->setCurrentItem(t->topLevelItem(1)->child(1), 0, QItemSelectionModel::NoUpdate);
         t->topLevelItem(0)->setSelected(true);
         t->topLevelItem(1)->child(0)->setSelected(true);
         t->header()->resizeSection(0, 170);
       },
       [](QObject* o) { return TreeState(As<QTreeWidget>(o)); }},
      {"table widget", Make<QTableWidget>([](QTableWidget* t) {
         t->setColumnCount(3);
         t->setRowCount(2);
       }),
       [](QObject* o) {
         auto* t = As<QTableWidget>(o);
         // Has to come first: the table starts with 2 rows, and the cells set in row 3 do not
         // exist before. The number of rows is itself part of what must come back.
         t->setRowCount(4);
         t->setItem(0, 0, new QTableWidgetItem(" a = b "));
         t->setItem(3, 2, new QTableWidgetItem("line\nbreak"));
         auto* check = new QTableWidgetItem("check");
         check->setCheckState(Qt::Checked);
         t->setItem(1, 1, check);
         t->setCurrentCell(3, 2, QItemSelectionModel::NoUpdate);
         // Covers rows 1 and 2 in columns 0 and 1. Of these four cells only (1, 1) has an item,
         // and the state reads the selection from items, so that is the one that shows.
         t->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
         t->horizontalHeader()->resizeSection(1, 150);
         // Moves the first column to the end, so the visual order is 1, 2, 0.
         t->horizontalHeader()->moveSection(0, 2);
         // Sets the indicator alone; sorting is not turned on, so the rows stay where they were
         // put.
         t->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
       },
       [](QObject* o) {
         auto* t = As<QTableWidget>(o);
         QString s = QString("%1x%2 current %3,%4 ")
                         .arg(t->columnCount())
                         .arg(t->rowCount())
                         .arg(t->currentColumn())
                         .arg(t->currentRow());
         for (int r = 0; r < t->rowCount(); ++r)
           for (int c = 0; c < t->columnCount(); ++c) {
             // A cell without an item is written as "-" and -1, which keeps it apart from an item
             // with empty text.
             auto* i = t->item(r, c);
             s += QString("[%1|%2|%3]")
                      .arg(i ? i->text() : "-")
                      .arg(i && i->isSelected())
                      .arg(i ? int(i->checkState()) : -1);
           }
         return s + HeaderState(t->horizontalHeader());
       }},
      {"table view header",
       [](QWidget* box) {
         auto* v = new QTableView(box);
         v->setObjectName("w");
         // The model belongs to the view and is deleted with it. Its cells are empty, as only the
         // header is compared.
         auto* m = new QStandardItemModel(3, 4, v);
         v->setModel(m);
         box->layout()->addWidget(v);
         return v;
       },
       [](QObject* o) {
         auto* h = As<QTableView>(o)->horizontalHeader();
         h->setSectionHidden(2, true);
         // moveSection takes visual places, while hiding and resizing take logical indexes. The
         // order becomes 3, 0, 1, 2, with section 2 hidden.
         h->moveSection(3, 0);
         h->resizeSection(1, 33);
       },
       [](QObject* o) { return HeaderState(As<QTableView>(o)->horizontalHeader()); }},
      {"tab widget", Make<QTabWidget>([](QTabWidget* t) {
         // The first page is current to begin with, so set has to choose another.
         for (int i = 0; i < 3; ++i) t->addTab(new QWidget, QString("page %1").arg(i));
       }),
       [](QObject* o) { As<QTabWidget>(o)->setCurrentIndex(2); },
       [](QObject* o) { return QString::number(As<QTabWidget>(o)->currentIndex()); }},
      {"stacked widget", Make<QStackedWidget>([](QStackedWidget* s) {
         for (int i = 0; i < 3; ++i) s->addWidget(new QWidget);
       }),
       [](QObject* o) { As<QStackedWidget>(o)->setCurrentIndex(1); },
       [](QObject* o) { return QString::number(As<QStackedWidget>(o)->currentIndex()); }},
      {"tool box", Make<QToolBox>([](QToolBox* t) {
         for (int i = 0; i < 3; ++i) t->addItem(new QWidget, QString("part %1").arg(i));
       }),
       [](QObject* o) { As<QToolBox>(o)->setCurrentIndex(2); },
       [](QObject* o) { return QString::number(As<QToolBox>(o)->currentIndex()); }},
      {"splitter", Make<QSplitter>([](QSplitter* s) {
         s->addWidget(new QWidget);
         s->addWidget(new QWidget);
         s->addWidget(new QWidget);
       }),
       [](QObject* o) {
         // The middle pane is closed completely. The splitter fits the sizes to its own width, so
         // the state is read back from it and not taken from these numbers.
         As<QSplitter>(o)->setSizes({50, 0, 250});
       },
       [](QObject* o) { return Ints(As<QSplitter>(o)->sizes()); }},
  };
}

// A main window holding the case's widget in a box, and a dock widget.
struct Window {
  QMainWindow main;
  QDockWidget* dock;
  // Owned by the box, like everything made for the case; valid while the window lives.
  QObject* widget;
  explicit Window(const KindCase& c) {
    main.setObjectName("main");
    auto* central = new QWidget;
    // The containers between the window and the case's widget are named, and alike in both
    // windows, so the widget can be found again by its place.
    central->setObjectName("central");
    auto* box = new QWidget(central);
    box->setObjectName("box");
    box->setLayout(new QVBoxLayout);
    (new QVBoxLayout(central))->addWidget(box);
    main.setCentralWidget(central);
    dock = new QDockWidget("dock");
    // QMainWindow recognises a dock by its object name when it restores its layout.
    dock->setObjectName("dock");
    dock->setWidget(new QLabel("docked"));
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    // The same size in both windows, so that sizes which depend on the room available, such as the
    // splitter's, can be compared.
    main.resize(640, 480);
    // Last, as make adds the widget to the layout the box has by now.
    widget = c.make(box);
  }
};

class KindsRoundTrip : public KeeperTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindsRoundTrip, ComesBackInANewWindow) {
  const KindCase& c = GetParam();
  QString saved, fresh;
  {
    Window w(c);
    w.main.show();
    // Read before set and compared with the saved state later, so that a case whose set does
    // nothing is caught instead of passing.
    fresh = c.state(w.widget);
    c.set(w.widget);
    saved = c.state(w.widget);
    // Made after the user's changes and in the same scope as the window, so it is destroyed before
    // the window is.
    Tenax::Keeper keeper(&w.main, "kinds", Options());
    ASSERT_TRUE(keeper.save()) << Lines(keeper.diagnostics()).join("\n").toStdString();
  }
  ASSERT_NE(saved, fresh) << "the case must change something";
  Window w(c);
  // There is no call to restore() in this test: the state has to be back by the time show()
  // returns.
  Tenax::Keeper keeper(&w.main, "kinds", Options());
  w.main.show();
  EXPECT_EQ(c.state(w.widget), saved);
  // The window also holds widgets without a name, such as the label in the dock, so NoName and
  // UnknownKind are let through; another reason fails the case.
  for (const auto& d : keeper.diagnostics())
    EXPECT_TRUE(d.reason == Tenax::NotKept::UnknownKind || d.reason == Tenax::NotKept::NoName)
        << Lines({d}).join("").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindsRoundTrip, ::testing::ValuesIn(Cases()), [](const auto& info) {
  std::string n = info.param.name;
  // A test name may not hold blanks, so "line edit" becomes "line_edit".
  for (char& ch : n)
    if (ch == ' ') ch = '_';
  return n;
});

TEST_F(KeeperTest, MainWindowKeepsItsDocks) {
  // Window uses only make, so set and state can stay empty here; calling either would throw.
  KindCase none{"none", Make<QLabel>(), {}, {}};
  {
    Window w(none);
    w.main.show();
    // The window's constructor puts the dock on the left, so finding it on the right in the second
    // window can only come from the stored layout.
    w.main.addDockWidget(Qt::RightDockWidgetArea, w.dock);
    Tenax::Keeper keeper(&w.main, "docks", Options());
    ASSERT_TRUE(keeper.save());
  }
  Window w(none);
  Tenax::Keeper keeper(&w.main, "docks", Options());
  w.main.show();
  EXPECT_EQ(w.main.dockWidgetArea(w.dock), Qt::RightDockWidgetArea);
}

}  // namespace
