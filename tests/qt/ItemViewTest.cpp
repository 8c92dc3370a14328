// Item views keep their current item, selection, expanded items and scroll position by the keys
// of their items. Each case saves in a child process (this program again, running the child test
// that skips itself unless it finds TENAX_VIEW_CASE) and restores here, in a window built anew,
// as an application restarts.
#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <memory>

#include "KeeperFixture.h"
#include "ini/IniFiles.h"

namespace {

// Waits on the event loop until Done holds; the bound is for a broken build, not a timing.
bool WaitUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(120000);
  // The condition is looked at before the deadline and before any event is processed, so one that
  // holds already returns at once, and one that comes true in the last pass still counts.
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// --- what the test compares: the state, by the keys of the items ---

int KeyRole(const QAbstractItemView* v) {
  // The case can name the role in a property on the view; without it the display text is the key.
  // Render uses this role too, so the test compares items by the same keys the case asks for.
  const QVariant r = v->property("tenaxItemKeyRole");
  return r.isValid() ? r.toInt() : int(Qt::DisplayRole);
}

// Climbs from the item to its top-level ancestor, putting each key in front: Item 2 under Sub 3
// under Folder 07 gives "Folder 07/Sub 3/Item 2". An invalid index gives an empty string.
QString PathOf(QModelIndex i, int role) {
  QStringList keys;
  // A cell is named by column 0 of its row, whichever column it stands in; Render adds the column
  // number itself where it matters.
  for (; i.isValid(); i = i.parent()) keys.prepend(i.siblingAtColumn(0).data(role).toString());
  return keys.join('/');
}

// Depth first, and only below items that are open: an item left open inside a closed parent is not
// listed. The order is that of the rows, so a caller comparing differently sorted models must sort
// the result.
void Expanded(QTreeView* t, const QModelIndex& parent, QStringList& out) {
  for (int r = 0; r < t->model()->rowCount(parent); ++r) {
    const QModelIndex i = t->model()->index(r, 0, parent);
    if (!t->isExpanded(i)) continue;
    out << PathOf(i, KeyRole(t));
    Expanded(t, i, out);
  }
}

// Turns the view's state into one line of text that can cross from the child process to the parent
// and be compared as a string. It holds keys and no row numbers, because rows may have moved
// between the two runs.
QString Render(QAbstractItemView* v) {
  const int role = KeyRole(v);
  const QModelIndex current = v->currentIndex();
  QString s = QString("current %1:%2").arg(PathOf(current, role)).arg(current.column());
  QStringList selected;
  for (const QModelIndex& i : v->selectionModel()->selectedIndexes())
    selected << PathOf(i, role) + ":" + QString::number(i.column());
  // The selection lists its indexes in an order that depends on how it was built and on the rows,
  // so it is sorted before comparing.
  selected.sort();
  s += " | selected " + selected.join(',');
  if (auto* t = qobject_cast<QTreeView*>(v)) {
    QStringList expanded;
    Expanded(t, t->rootIndex(), expanded);
    expanded.sort();
    s += " | expanded " + expanded.join(',');
  }
  // The vertical position is the key of the item in the top left corner, not the scroll bar's
  // value: with five rows inserted above, the same item on top means another value. The horizontal
  // position has no key and is compared as a number.
  return s + QString(" | top %1 | h %2")
                 .arg(PathOf(v->indexAt(QPoint(1, 1)), role))
                 .arg(v->horizontalScrollBar()->value());
}

// --- the cases ---

struct ViewCase {
  // Used to find the case again in the child process and as part of the test's name, so it must be
  // unique and hold only letters, digits and underscores.
  const char* name;
  // Makes the view in Window; Restoring: the run after the save (the model filled later, sorted
  // the other way, rows inserted above, as the case says). Dir: the test's folder.
  std::function<QAbstractItemView*(QWidget* window, bool restoring, const QString& dir)> make;
  // The user's work, once the view is shown and holds its rows.
  std::function<void(QAbstractItemView*)> set;
  // The view holds the rows the case needs (a file system model loads them later).
  std::function<bool(QAbstractItemView*)> ready = [](QAbstractItemView*) { return true; };
};

// Goes down one level per key and takes the first row that matches, so of two siblings with one
// key the upper is found. A key that is not there, or an empty path, gives an invalid index.
QModelIndex Find(QAbstractItemModel* m, const QStringList& path, int role = Qt::DisplayRole) {
  QModelIndex at;
  for (const QString& key : path) {
    QModelIndex next;
    for (int r = 0; r < m->rowCount(at) && !next.isValid(); ++r)
      if (m->index(r, 0, at).data(role).toString() == key) next = m->index(r, 0, at);
    if (!next.isValid()) return {};
    at = next;
  }
  return at;
}

// Three levels whose texts repeat under each parent: only the path tells them apart.
void FillTree(QStandardItemModel* m) {
  // The number is padded to two digits, 7 becoming "07", so that sorting by text is also sorting
  // by number. Rows have a second column, which makes a selected row count as two indexes in
  // Render.
  for (int i = 0; i < 30; ++i) {
    auto* folder = new QStandardItem(QString("Folder %1").arg(i, 2, 10, QChar('0')));
    for (int j = 0; j < 4; ++j) {
      auto* sub = new QStandardItem(QString("Sub %1").arg(j));
      for (int k = 0; k < 3; ++k)
        sub->appendRow({new QStandardItem(QString("Item %1").arg(k)), new QStandardItem("x")});
      folder->appendRow({sub, new QStandardItem("y")});
    }
    m->appendRow({folder, new QStandardItem("z")});
  }
}

// The window must have its layout already. Adding the view to it makes the window the view's
// parent and owner, and the name "view" is what the view is stored under, so it must be the same
// in both runs.
template <class V>
V* Place(QWidget* window, V* v) {
  v->setObjectName("view");
  window->layout()->addWidget(v);
  return v;
}

QTreeView* TreeOver(QWidget* window, QAbstractItemModel* m) {
  auto* t = Place(window, new QTreeView);
  t->setModel(m);
  t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return t;
}

// Shared by the cases over FillTree's rows. Items are looked up by key and not by row, so it works
// on a plain model and on a sorted proxy alike.
void SetTree(QAbstractItemView* v) {
  auto* t = static_cast<QTreeView*>(v);
  QAbstractItemModel* m = t->model();
  // The two Sub items are opened under folders that are opened too; otherwise Expanded would not
  // reach them and they would be missing from the compared state.
  for (const QStringList& p : {QStringList{"Folder 02"},
                               {"Folder 02", "Sub 1"},
                               {"Folder 07"},
                               {"Folder 07", "Sub 3"},
                               {"Folder 20"}})
    t->expand(Find(m, p));
  auto* sm = t->selectionModel();
  // NoUpdate moves the current item and leaves the selection alone, so that the rows selected
  // below are the whole selection.
  sm->setCurrentIndex(Find(m, {"Folder 07", "Sub 3", "Item 2"}), QItemSelectionModel::NoUpdate);
  for (const QStringList& p : {QStringList{"Folder 02", "Sub 1", "Item 0"},
                               {"Folder 07", "Sub 3", "Item 2"},
                               {"Folder 25"}})
    sm->select(Find(m, p), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Scrolling comes last because the opened items above push Folder 07 down: 3 folders, 4 subs and
  // 3 items up to the end of Folder 02, then folders 03 to 06, make 14 rows above it instead of 7.
  t->scrollTo(Find(m, {"Folder 07"}), QAbstractItemView::PositionAtTop);
}

// The rows all read "Message"; only the id in the user role tells them apart, so a restore by text
// could not find the right one.
QStandardItemModel* Messages(QObject* parent, int count, int insertedAbove) {
  auto* m = new QStandardItemModel(parent);
  for (int i = 0; i < count; ++i) {
    auto* item = new QStandardItem("Message");
    item->setData(QString("id-%1").arg(i), Qt::UserRole);
    m->appendRow(item);
  }
  // Inserting at row 0 each time leaves the newest on top and shifts the old rows: with 5
  // inserted, id-60 moves from row 60 to row 65.
  for (int i = 0; i < insertedAbove; ++i) {
    auto* item = new QStandardItem("Message");
    item->setData(QString("new-%1").arg(i), Qt::UserRole);
    m->insertRow(0, item);
  }
  return m;
}

// The tree that the file system case counts on: a and 30 files on top (31 rows), b and c in a (2
// rows), 40 files in b. Those numbers are waited for in the case, so change both together.
void MakeFiles(const QString& root) {
  QDir().mkpath(root + "/a/b");
  QDir().mkpath(root + "/a/c");
  for (int i = 0; i < 40; ++i) {
    QFile f(root + QString("/a/b/file%1.txt").arg(i, 2, 10, QChar('0')));
    // Opening for writing is enough to create the empty file; it closes when f goes out of scope.
    f.open(QIODevice::WriteOnly);
  }
  for (int i = 0; i < 30; ++i) {
    QFile f(root + QString("/top%1.txt").arg(i, 2, 10, QChar('0')));
    f.open(QIODevice::WriteOnly);
  }
}

// Counts the rows the model has at this moment. QFileSystemModel reads folders in the background,
// so the number grows while the event loop runs.
int RowsUnder(QAbstractItemView* v, const QModelIndex& i) {
  return v->model()->rowCount(i);
}

// Entries are name, make, set and, where rows load late, ready. Since make runs in both processes,
// it may hold only what an application would build at each start; what set does must come back
// through the keeper.
std::vector<ViewCase> Cases() {
  const auto tree = [](QWidget* w, bool, const QString&) -> QAbstractItemView* {
    auto* m = new QStandardItemModel(w);
    FillTree(m);
    return TreeOver(w, m);
  };
  return {
      {"tree", tree, SetTree},
      {"tree_filled_200_ms_after_the_restore",
       [](QWidget* w, bool restoring, const QString&) -> QAbstractItemView* {
         auto* m = new QStandardItemModel(w);
         // Restoring starts on an empty model and gets its rows when the event loop runs the
         // timer. The model is the timer's context, so the fill is dropped if the model goes
         // first.
         if (restoring)
           QTimer::singleShot(200, m, [m] { FillTree(m); });
         else
           FillTree(m);
         return TreeOver(w, m);
       },
       SetTree},
      {"tree_through_a_proxy_sorted_the_other_way",
       [](QWidget* w, bool restoring, const QString&) -> QAbstractItemView* {
         auto* m = new QStandardItemModel(w);
         FillTree(m);
         auto* proxy = new QSortFilterProxyModel(w);
         proxy->setSourceModel(m);
         // With the order turned round, Folder 07 moves from row 7 to row 22 (29 - 7) and Sub 3
         // from row 3 to row 0, so a state kept by row numbers would land on other items.
         proxy->sort(0, restoring ? Qt::DescendingOrder : Qt::AscendingOrder);
         return TreeOver(w, proxy);
       },
       SetTree},
      {"table",
       [](QWidget* w, bool, const QString&) -> QAbstractItemView* {
         // Column 0 holds "Row 40" and the like, which is the key of the whole row; the other
         // cells hold their coordinates.
         auto* m = new QStandardItemModel(60, 20, w);
         for (int r = 0; r < 60; ++r)
           for (int c = 0; c < 20; ++c)
             m->setItem(
                 r, c,
                 new QStandardItem(c ? QString("%1,%2").arg(r).arg(c) : QString("Row %1").arg(r)));
         auto* t = Place(w, new QTableView);
         t->setModel(m);
         t->setSelectionMode(QAbstractItemView::ExtendedSelection);
         return t;
       },
       [](QAbstractItemView* v) {
         auto* m = v->model();
         // The current cell lies outside the selected block of 3 by 3 cells (rows 41 to 43,
         // columns 10 to 12), so mixing up current and selected would show.
         v->selectionModel()->setCurrentIndex(m->index(40, 12), QItemSelectionModel::NoUpdate);
         v->selectionModel()->select(QItemSelection(m->index(41, 10), m->index(43, 12)),
                                     QItemSelectionModel::Select);
         v->scrollTo(m->index(35, 0), QAbstractItemView::PositionAtTop);
         // Must follow scrollTo, which asks for a cell in column 0 and so would scroll the table
         // back to the left.
         v->horizontalScrollBar()->setValue(5);
       }},
      {"list",
       [](QWidget* w, bool, const QString&) -> QAbstractItemView* {
         auto* m = new QStandardItemModel(w);
         for (int i = 0; i < 100; ++i) m->appendRow(new QStandardItem(QString("Entry %1").arg(i)));
         auto* l = Place(w, new QListView);
         l->setModel(m);
         l->setSelectionMode(QAbstractItemView::MultiSelection);
         return l;
       },
       [](QAbstractItemView* v) {
         auto* m = v->model();
         // The current row 60 stands between the selected rows 58 and 61 and is not selected
         // itself, so the two have to be kept apart.
         v->selectionModel()->setCurrentIndex(m->index(60, 0), QItemSelectionModel::NoUpdate);
         v->selectionModel()->select(m->index(58, 0), QItemSelectionModel::Select);
         v->selectionModel()->select(m->index(61, 0), QItemSelectionModel::Select);
         v->scrollTo(m->index(50, 0), QAbstractItemView::PositionAtTop);
       }},
      {"repeated_texts_with_ids_in_the_user_role_and_rows_inserted_above",
       [](QWidget* w, bool restoring, const QString&) -> QAbstractItemView* {
         auto* l = Place(w, new QListView);
         // Set in both runs and before a keeper sees the view. KeyRole reads it as well, so the
         // rendered state shows ids and not the repeated text.
         l->setProperty("tenaxItemKeyRole", int(Qt::UserRole));
         l->setModel(Messages(w, 100, restoring ? 5 : 0));
         l->setSelectionMode(QAbstractItemView::ExtendedSelection);
         return l;
       },
       [](QAbstractItemView* v) {
         auto* m = v->model();
         // Plain row numbers will do here, since set runs only in the child, where nothing is
         // inserted above and row 60 is id-60.
         v->selectionModel()->setCurrentIndex(m->index(60, 0), QItemSelectionModel::NoUpdate);
         v->selectionModel()->select(m->index(58, 0), QItemSelectionModel::Select);
         v->selectionModel()->select(m->index(61, 0), QItemSelectionModel::Select);
         v->scrollTo(m->index(50, 0), QAbstractItemView::PositionAtTop);
       }},
      {"list_widget_scroll_position",
       [](QWidget* w, bool, const QString&) -> QAbstractItemView* {
         auto* l = Place(w, new QListWidget);
         for (int i = 0; i < 100; ++i) l->addItem(QString("Entry %1").arg(i));
         return l;
       },
       [](QAbstractItemView* v) {
         // Here the current item is selected as well, unlike in the two list cases above, and the
         // view is scrolled to a row other than the current one.
         v->selectionModel()->setCurrentIndex(v->model()->index(70, 0),
                                              QItemSelectionModel::ClearAndSelect);
         v->scrollTo(v->model()->index(45, 0), QAbstractItemView::PositionAtTop);
       }},
      {"file_system_model",
       [](QWidget* w, bool, const QString& dir) -> QAbstractItemView* {
         auto* m = new QFileSystemModel(w);
         const QString root = dir + "/files";
         auto* t = TreeOver(w, m);
         // setRootPath starts the loading and returns the index of the folder, which becomes the
         // view's root, so Expanded starts below it and not at the root of the file system.
         t->setRootIndex(m->setRootPath(root));
         return t;
       },
       [](QAbstractItemView* v) {
         auto* t = static_cast<QTreeView*>(v);
         auto* m = static_cast<QFileSystemModel*>(t->model());
         const QString root = m->rootPath();
         // A folder's rows come after it is expanded, through the event loop, so each level is
         // waited for before the next is opened. A failed ASSERT leaves only this function; the
         // child then goes on, with the test marked as failed.
         t->expand(m->index(root + "/a"));
         ASSERT_TRUE(WaitUntil([&] { return RowsUnder(v, m->index(root + "/a")) == 2; }));
         t->expand(m->index(root + "/a/b"));
         ASSERT_TRUE(WaitUntil([&] { return RowsUnder(v, m->index(root + "/a/b")) == 40; }));
         t->selectionModel()->setCurrentIndex(m->index(root + "/a/b/file17.txt"),
                                              QItemSelectionModel::NoUpdate);
         for (const char* f : {"/a/b/file17.txt", "/a/b/file20.txt"})
           t->selectionModel()->select(m->index(root + f),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
         // Done when the 40 rows of b are there, as rows that arrive later could move the scrolled
         // position.
         t->scrollTo(m->index(root + "/a/b/file05.txt"), QAbstractItemView::PositionAtTop);
       },
       [](QAbstractItemView* v) {
         auto* m = static_cast<QFileSystemModel*>(v->model());
         // The folder a and the 30 top files. This is waited for in the child before set; the
         // restoring run does not wait for it, so there the state meets a model that may still be
         // loading.
         return RowsUnder(v, m->index(m->rootPath())) == 31;
       }},
  };
}

// The table is built once in a process and kept, so the returned pointer stays valid to the end.
// An unknown name gives null; the parent test does not check for it, so the names it is
// instantiated with must be in Cases().
const ViewCase* CaseNamed(const QString& name) {
  static const std::vector<ViewCase> all = Cases();
  for (const ViewCase& c : all)
    if (name == c.name) return &c;
  return nullptr;
}

// A window of a fixed size, so that both runs show as many rows.
struct Window {
  QWidget w;
  QAbstractItemView* view;
  Window(const ViewCase& c, bool restoring, const QString& dir) {
    w.setObjectName("win");
    // The layout has to exist before make runs, because Place adds the view to it.
    new QVBoxLayout(&w);
    w.setFixedSize(420, 320);
    view = c.make(&w, restoring, dir);
  }
  // Shown, laid out, with its rows.
  bool Show(const ViewCase& c) {
    w.show();
    // A scroll bar with a range shows that the view has been laid out and has more rows than fit.
    // Before that, scrolling to an item in set would have nothing to work on.
    return WaitUntil([&] { return c.ready(view) && view->verticalScrollBar()->maximum() > 0; });
  }
};

// Both processes must name the same directory, as the parent restores from the file the child
// wrote. With autoSave off, the test decides by its own save() when the state is stored.
Tenax::KeeperOptions OptionsIn(const QString& dir) {
  Tenax::KeeperOptions o;
  o.directory = dir;
  o.handleSignals = false;
  o.autoSave = false;
  return o;
}

// --- the child: the run before the restart ---

TEST(ViewChild, Save) {
  const QString name = qEnvironmentVariable("TENAX_VIEW_CASE");
  if (name.isEmpty()) GTEST_SKIP();
  const ViewCase* c = CaseNamed(name);
  ASSERT_TRUE(c);
  const QString dir = qEnvironmentVariable("TENAX_QT_DIR");
  Window w(*c, false, dir);
  ASSERT_TRUE(w.Show(*c));
  c->set(w.view);
  // Lets layout and scrolling that set has left pending happen before the state is stored and
  // rendered.
  QCoreApplication::processEvents();
  Tenax::Keeper keeper(&w.w, "views", OptionsIn(dir));
  ASSERT_TRUE(keeper.save());
  // The prefix marks the line among the test framework's own output on the same stream; the parent
  // looks for it. It is printed only after a successful save.
  std::printf("state\t%s\n", Render(w.view).toUtf8().constData());
  std::fflush(stdout);
}

// --- the parent: the run after it ---

class ViewsAcrossRuns : public KeeperTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ViewsAcrossRuns, ComeBackAsTheUserLeftThem) {
  const ViewCase& c = *CaseNamed(GetParam());
  const QString dir = QString::fromStdString(Dir.Path().string());
  // Must come before the child starts, since both runs read the same folder.
  MakeFiles(dir + "/files");
  QProcess child;
  // Starts from the parent's own environment, so the child runs with the same platform settings,
  // and adds the case and the folder.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TENAX_VIEW_CASE", c.name);
  env.insert("TENAX_QT_DIR", dir);
  child.setProcessEnvironment(env);
  // The child's messages go straight to the console, while its standard output is kept for reading
  // the state.
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ViewChild.Save"});
  ASSERT_TRUE(child.waitForFinished(120000));
  // Checked before the exit code, which means something only when the process ended normally and
  // did not crash.
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(child.exitCode(), 0);
  QString saved;
  // The prefix "state" and a tab are 6 bytes, so mid(6) is the rendered state alone.
  for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
    if (line.startsWith("state\t")) saved = QString::fromUtf8(line.mid(6));
  ASSERT_FALSE(saved.isEmpty()) << "the child printed no state";

  Window w(c, true, dir);
  // Rendered before the restore. It must differ from the saved state further down, or a restore
  // that did nothing could pass.
  const QString fresh = Render(w.view);
  Tenax::Keeper keeper(&w.w, "views", OptionsIn(dir));
  // Restored before the window is shown, so sizes, scroll ranges and late rows come afterwards and
  // the state has to wait for them.
  ASSERT_TRUE(keeper.restore()) << Lines(keeper.diagnostics()).join("\n").toStdString();
  w.w.show();
  // The result is not looked at: after a timeout the comparison below fails and prints both
  // strings.
  WaitUntil([&] { return Render(w.view) == saved; });
  EXPECT_EQ(Render(w.view), saved);
  EXPECT_NE(fresh, saved);
  // A right-looking state is not enough: any diagnostic with a reason other than UnknownKind fails
  // the case.
  for (const auto& d : keeper.diagnostics())
    EXPECT_TRUE(d.reason == Tenax::NotKept::UnknownKind) << Lines({d}).join("").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Views, ViewsAcrossRuns,
                         ::testing::Values("tree", "tree_filled_200_ms_after_the_restore",
                                           "tree_through_a_proxy_sorted_the_other_way", "table",
                                           "list",
                                           "repeated_texts_with_ids_in_the_user_role_and_rows_"
                                           "inserted_above",
                                           "list_widget_scroll_position", "file_system_model"),
                         [](const auto& info) { return std::string(info.param); });

// --- bad input and the life of a restore that waits for its rows ---

// A tree whose top level holds two items named alike.
void FillMail(QStandardItemModel* m) {
  // The rows the tests below address by number: 0 Inbox with x and y, 1 and 2 Same, 3 Trash. Inbox
  // gets its children before it joins the model, so they arrive together with it.
  auto* inbox = new QStandardItem("Inbox");
  inbox->appendRow(new QStandardItem("x"));
  inbox->appendRow(new QStandardItem("y"));
  m->appendRow(inbox);
  for (const char* t : {"Same", "Same", "Trash"}) m->appendRow(new QStandardItem(t));
}

QStandardItemModel* Mail(QObject* parent, bool withRows = true) {
  auto* m = new QStandardItemModel(parent);
  if (withRows) FillMail(m);
  return m;
}

struct MailWindow {
  // Declared first because the view and the model are created as its children and are deleted with
  // it.
  QWidget w;
  QTreeView* view = new QTreeView(&w);
  QStandardItemModel* model;
  explicit MailWindow(bool withRows = true) : model(Mail(&w, withRows)) {
    w.setObjectName("win");
    view->setObjectName("view");
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  // Gives the row of the current item beside its path, since the path alone cannot tell the two
  // Same items apart.
  QString State() const {
    QString s = "current " + PathOf(view->currentIndex(), Qt::DisplayRole) + " row " +
                QString::number(view->currentIndex().row());
    QStringList sel;
    for (const QModelIndex& i : view->selectionModel()->selectedRows())
      sel << PathOf(i, Qt::DisplayRole);
    QStringList exp;
    Expanded(view, QModelIndex(), exp);
    return s + " | selected " + sel.join(',') + " | expanded " + exp.join(',');
  }
};

struct BadCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> values;  // as written in the file
  bool restored;                                            // restore() returns true
  QString reasons;                                          // of the diagnostics, "reason: path"
  QString state;                                            // after the restore
};

class ViewsBadInput : public KeeperTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ViewsBadInput, NothingLandsOnAnotherItem) {
  const BadCase& c = GetParam();
  {
    // In a scope of its own, so that the file is written and the object gone before the keeper
    // reads it.
    TIniFile ini(File("bad.ini"));
    ini.WriteString("bad", "SAVED", "1");
    ini.WriteString("bad\\view", "KIND", "ItemView");
    for (auto [key, value] : c.values) ini.WriteString("bad\\view", key, value);
    ini.UpdateFile();
  }
  MailWindow w;
  // Trash is made current and selected beforehand, so that a rejected value can be seen to leave
  // the view as it was.
  w.view->selectionModel()->setCurrentIndex(w.model->index(3, 0),
                                            QItemSelectionModel::ClearAndSelect);
  auto o = Options();
  o.autoSave = false;
  Tenax::Keeper keeper(&w.w, "bad", o);
  EXPECT_EQ(keeper.restore(), c.restored);
  EXPECT_EQ(Lines(keeper.diagnostics()).join(", "), c.reasons);
  EXPECT_EQ(w.State(), c.state);
  // What is still awaited is written back in a form that reads again; a stored value that did
  // not read stays as stored until the user changes the view.
  ASSERT_TRUE(keeper.save());
  EXPECT_EQ(keeper.restore(), c.restored) << Lines(keeper.diagnostics()).join(", ").toStdString();
  if (c.restored) return;
  // Stands for a change by the user. The next save then replaces the stored value that did not
  // read, so the restore after it succeeds.
  w.view->selectionModel()->setCurrentIndex(w.model->index(2, 0),
                                            QItemSelectionModel::ClearAndSelect);
  ASSERT_TRUE(keeper.save());
  EXPECT_TRUE(keeper.restore()) << Lines(keeper.diagnostics()).join(", ").toStdString();
}

// What State() gives after the setup in the test. The blank at the end belongs to it, as the list
// of expanded items is empty.
const QString kUntouched = "current Trash row 3 | selected Trash | expanded ";

// In the second case the stored rows "0,0" point at x, but the key says y, so y in row 1 becomes
// current; no selection is stored, so Trash stays selected. In the third, SELCOUNT 0 does clear
// the selection. "Inbox/x" has two keys against one row number, and SELCOUNT 2 has one entry: both
// are rejected whole.
INSTANTIATE_TEST_SUITE_P(
    Views, ViewsBadInput,
    ::testing::Values(
        BadCase{"a_path_that_is_gone",
                {{"CURRENT", "\"Inbox/gone\""}, {"EXPCOUNT", "1"}, {"EXPANDED1", "\"Drafts\""}},
                true,
                "",
                kUntouched},
        BadCase{"a_row_that_holds_another_key_now",
                {{"CURRENT", "\"Inbox/y\""}, {"CURRENTROWS", "0,0"}},
                true,
                "",
                "current Inbox/y row 1 | selected Trash | expanded "},
        BadCase{"two_items_with_one_key_the_first_wins",
                {{"CURRENT", "\"Same\""}, {"SELCOUNT", "0"}},
                true,
                "duplicate key: view",
                "current Same row 1 | selected  | expanded "},
        BadCase{"a_key_with_a_bad_escape",
                {{"CURRENT", "\"Inbox\\\\q\""}},
                false,
                "unparsable: view",
                kUntouched},
        BadCase{"rows_that_are_not_one_per_key",
                {{"CURRENT", "\"Inbox/x\""}, {"CURRENTROWS", "0"}},
                false,
                "unparsable: view",
                kUntouched},
        BadCase{"a_selection_count_beyond_its_entries",
                {{"SELCOUNT", "2"}, {"SELECTED1", "\"Inbox\""}},
                false,
                "unparsable: view",
                kUntouched}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeeperTest, AnItemWhoseKeyRoleHoldsNothingIsNotKept) {
  auto o = Options();
  o.autoSave = false;
  // The role is set for the keeper here and not by the view's property.
  o.itemKeyRole = Qt::UserRole;  // the items hold nothing there
  {
    MailWindow w;
    w.view->setCurrentIndex(w.model->index(3, 0));
    Tenax::Keeper keeper(&w.w, "nokey", o);
    ASSERT_TRUE(keeper.save());
  }
  TIniFile ini(File("nokey.ini"));
  EXPECT_TRUE(ini.ValueExists("nokey\\view", "KIND"));
  // The view still gets its section, but a current item without a key leaves no entry, rather than
  // an empty one that might match some other item.
  EXPECT_FALSE(ini.ValueExists("nokey\\view", "CURRENT"));
}

// Rows that never come: the stored state is written back at each save, so nothing is lost; once
// the user acts on the view it is theirs, and what was awaited is dropped.
TEST_F(KeeperTest, StateAwaitedIsSavedUntilTheUserActs) {
  auto o = Options();
  o.autoSave = false;
  {
    MailWindow w;
    w.view->expand(w.model->index(0, 0));
    // The row y under Inbox: row 1 with Inbox as parent.
    w.view->setCurrentIndex(w.model->index(0, 0).model()->index(1, 0, w.model->index(0, 0)));
    Tenax::Keeper keeper(&w.w, "await", o);
    ASSERT_TRUE(keeper.save());
  }
  // An empty model: restore() returns true although nothing can be applied yet, and the save after
  // it must not store the empty view over the state.
  MailWindow w(false);
  Tenax::Keeper keeper(&w.w, "await", o);
  ASSERT_TRUE(keeper.restore());
  ASSERT_TRUE(keeper.save());
  {
    TIniFile ini(File("await.ini"));
    EXPECT_EQ(ini.ReadString("await\\view", "CURRENT", ""), "Inbox/y");
    EXPECT_EQ(ini.ReadString("await\\view", "EXPANDED1", ""), "Inbox");
  }
  // With no rows the key moves nothing, yet it counts as the user's act. It must come before
  // FillMail, or the awaited state would be applied to the new rows.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(w.view, &key);
  FillMail(w.model);
  EXPECT_FALSE(w.view->isExpanded(w.model->index(0, 0)));
  EXPECT_EQ(w.view->currentIndex(), QModelIndex());
  ASSERT_TRUE(keeper.save());
  TIniFile ini(File("await.ini"));
  // The view has no current item of its own, so this save removes the entry that the earlier one
  // had carried over.
  EXPECT_FALSE(ini.ValueExists("await\\view", "CURRENT"));
}

// A reset after part of the state was applied drops the rest; a reset before any of it came is
// the model's fill (a query model fills so) and the state applies.
TEST_F(KeeperTest, AModelResetDropsWhatIsAwaitedUnlessNothingCameBefore) {
  auto o = Options();
  o.autoSave = false;
  {
    MailWindow w;
    w.view->expand(w.model->index(0, 0));
    // Stored are Inbox as open and y as current, so the state can be applied in two parts.
    w.view->setCurrentIndex(w.model->index(1, 0, w.model->index(0, 0)));
    Tenax::Keeper keeper(&w.w, "reset", o);
    ASSERT_TRUE(keeper.save());
  }
  {
    // Inbox comes without its children: it opens; then the model resets.
    MailWindow w(false);
    w.model->appendRow(new QStandardItem("Inbox"));
    Tenax::Keeper keeper(&w.w, "reset", o);
    ASSERT_TRUE(keeper.restore());
    EXPECT_TRUE(w.view->isExpanded(w.model->index(0, 0)));
    // Inbox has been opened and y is still awaited at this point. The rows added next include y,
    // so an unset current item shows that the rest was dropped.
    w.model->clear();
    w.model->appendRow(new QStandardItem("Inbox"));
    w.model->item(0)->appendRow({new QStandardItem("x")});
    w.model->item(0)->appendRow({new QStandardItem("y")});
    EXPECT_EQ(w.view->currentIndex(), QModelIndex()) << "nothing after the reset";
  }
  {
    MailWindow w(false);
    Tenax::Keeper keeper(&w.w, "reset", o);
    ASSERT_TRUE(keeper.restore());
    w.model->clear();  // a reset while nothing has come
    auto* inbox = new QStandardItem("Inbox");
    inbox->appendRow(new QStandardItem("x"));
    inbox->appendRow(new QStandardItem("y"));
    w.model->appendRow(inbox);
    // y is selected too, because setting the current index on the view in the first window also
    // selected it.
    EXPECT_EQ(w.State(), "current Inbox/y row 1 | selected Inbox/y | expanded Inbox");
  }
}

// A view that goes while its state is awaited, with a proxy that goes with it.
TEST_F(KeeperTest, AViewMayGoWhileItsStateIsAwaited) {
  auto o = Options();
  o.autoSave = false;
  {
    MailWindow w;
    w.view->setCurrentIndex(w.model->index(3, 0));
    Tenax::Keeper keeper(&w.w, "gone", o);
    ASSERT_TRUE(keeper.save());
  }
  auto w = std::make_unique<MailWindow>(false);
  // Owned by the view, so it is destroyed along with it, while the source model belongs to the
  // window.
  auto* proxy = new QSortFilterProxyModel(w->view);
  proxy->setSourceModel(w->model);
  w->view->setModel(proxy);
  {
    // The keeper goes first, with the stored item still not found in the empty model; the window
    // and its view go after it.
    Tenax::Keeper keeper(&w->w, "gone", o);
    ASSERT_TRUE(keeper.restore());
  }
  w.reset();
  // Carries out deletions put off with deleteLater now, so that trouble from them shows in this
  // test. There is nothing to compare: the test passes if it gets through.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
