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
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// --- what the test compares: the state, by the keys of the items ---

int KeyRole(const QAbstractItemView* v) {
  const QVariant r = v->property("tenaxItemKeyRole");
  return r.isValid() ? r.toInt() : int(Qt::DisplayRole);
}

QString PathOf(QModelIndex i, int role) {
  QStringList keys;
  for (; i.isValid(); i = i.parent()) keys.prepend(i.siblingAtColumn(0).data(role).toString());
  return keys.join('/');
}

void Expanded(QTreeView* t, const QModelIndex& parent, QStringList& out) {
  for (int r = 0; r < t->model()->rowCount(parent); ++r) {
    const QModelIndex i = t->model()->index(r, 0, parent);
    if (!t->isExpanded(i)) continue;
    out << PathOf(i, KeyRole(t));
    Expanded(t, i, out);
  }
}

QString Render(QAbstractItemView* v) {
  const int role = KeyRole(v);
  const QModelIndex current = v->currentIndex();
  QString s = QString("current %1:%2").arg(PathOf(current, role)).arg(current.column());
  QStringList selected;
  for (const QModelIndex& i : v->selectionModel()->selectedIndexes())
    selected << PathOf(i, role) + ":" + QString::number(i.column());
  selected.sort();
  s += " | selected " + selected.join(',');
  if (auto* t = qobject_cast<QTreeView*>(v)) {
    QStringList expanded;
    Expanded(t, t->rootIndex(), expanded);
    expanded.sort();
    s += " | expanded " + expanded.join(',');
  }
  return s + QString(" | top %1 | h %2")
                 .arg(PathOf(v->indexAt(QPoint(1, 1)), role))
                 .arg(v->horizontalScrollBar()->value());
}

// --- the cases ---

struct ViewCase {
  const char* name;
  // Makes the view in Window; Restoring: the run after the save (the model filled later, sorted
  // the other way, rows inserted above, as the case says). Dir: the test's folder.
  std::function<QAbstractItemView*(QWidget* window, bool restoring, const QString& dir)> make;
  // The user's work, once the view is shown and holds its rows.
  std::function<void(QAbstractItemView*)> set;
  // The view holds the rows the case needs (a file system model loads them later).
  std::function<bool(QAbstractItemView*)> ready = [](QAbstractItemView*) { return true; };
};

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

void SetTree(QAbstractItemView* v) {
  auto* t = static_cast<QTreeView*>(v);
  QAbstractItemModel* m = t->model();
  for (const QStringList& p : {QStringList{"Folder 02"},
                               {"Folder 02", "Sub 1"},
                               {"Folder 07"},
                               {"Folder 07", "Sub 3"},
                               {"Folder 20"}})
    t->expand(Find(m, p));
  auto* sm = t->selectionModel();
  sm->setCurrentIndex(Find(m, {"Folder 07", "Sub 3", "Item 2"}), QItemSelectionModel::NoUpdate);
  for (const QStringList& p : {QStringList{"Folder 02", "Sub 1", "Item 0"},
                               {"Folder 07", "Sub 3", "Item 2"},
                               {"Folder 25"}})
    sm->select(Find(m, p), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  t->scrollTo(Find(m, {"Folder 07"}), QAbstractItemView::PositionAtTop);
}

QStandardItemModel* Messages(QObject* parent, int count, int insertedAbove) {
  auto* m = new QStandardItemModel(parent);
  for (int i = 0; i < count; ++i) {
    auto* item = new QStandardItem("Message");
    item->setData(QString("id-%1").arg(i), Qt::UserRole);
    m->appendRow(item);
  }
  for (int i = 0; i < insertedAbove; ++i) {
    auto* item = new QStandardItem("Message");
    item->setData(QString("new-%1").arg(i), Qt::UserRole);
    m->insertRow(0, item);
  }
  return m;
}

void MakeFiles(const QString& root) {
  QDir().mkpath(root + "/a/b");
  QDir().mkpath(root + "/a/c");
  for (int i = 0; i < 40; ++i) {
    QFile f(root + QString("/a/b/file%1.txt").arg(i, 2, 10, QChar('0')));
    f.open(QIODevice::WriteOnly);
  }
  for (int i = 0; i < 30; ++i) {
    QFile f(root + QString("/top%1.txt").arg(i, 2, 10, QChar('0')));
    f.open(QIODevice::WriteOnly);
  }
}

int RowsUnder(QAbstractItemView* v, const QModelIndex& i) {
  return v->model()->rowCount(i);
}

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
         proxy->sort(0, restoring ? Qt::DescendingOrder : Qt::AscendingOrder);
         return TreeOver(w, proxy);
       },
       SetTree},
      {"table",
       [](QWidget* w, bool, const QString&) -> QAbstractItemView* {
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
         v->selectionModel()->setCurrentIndex(m->index(40, 12), QItemSelectionModel::NoUpdate);
         v->selectionModel()->select(QItemSelection(m->index(41, 10), m->index(43, 12)),
                                     QItemSelectionModel::Select);
         v->scrollTo(m->index(35, 0), QAbstractItemView::PositionAtTop);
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
         v->selectionModel()->setCurrentIndex(m->index(60, 0), QItemSelectionModel::NoUpdate);
         v->selectionModel()->select(m->index(58, 0), QItemSelectionModel::Select);
         v->selectionModel()->select(m->index(61, 0), QItemSelectionModel::Select);
         v->scrollTo(m->index(50, 0), QAbstractItemView::PositionAtTop);
       }},
      {"repeated_texts_with_ids_in_the_user_role_and_rows_inserted_above",
       [](QWidget* w, bool restoring, const QString&) -> QAbstractItemView* {
         auto* l = Place(w, new QListView);
         l->setProperty("tenaxItemKeyRole", int(Qt::UserRole));
         l->setModel(Messages(w, 100, restoring ? 5 : 0));
         l->setSelectionMode(QAbstractItemView::ExtendedSelection);
         return l;
       },
       [](QAbstractItemView* v) {
         auto* m = v->model();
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
         v->selectionModel()->setCurrentIndex(v->model()->index(70, 0),
                                              QItemSelectionModel::ClearAndSelect);
         v->scrollTo(v->model()->index(45, 0), QAbstractItemView::PositionAtTop);
       }},
      {"file_system_model",
       [](QWidget* w, bool, const QString& dir) -> QAbstractItemView* {
         auto* m = new QFileSystemModel(w);
         const QString root = dir + "/files";
         auto* t = TreeOver(w, m);
         t->setRootIndex(m->setRootPath(root));
         return t;
       },
       [](QAbstractItemView* v) {
         auto* t = static_cast<QTreeView*>(v);
         auto* m = static_cast<QFileSystemModel*>(t->model());
         const QString root = m->rootPath();
         t->expand(m->index(root + "/a"));
         ASSERT_TRUE(WaitUntil([&] { return RowsUnder(v, m->index(root + "/a")) == 2; }));
         t->expand(m->index(root + "/a/b"));
         ASSERT_TRUE(WaitUntil([&] { return RowsUnder(v, m->index(root + "/a/b")) == 40; }));
         t->selectionModel()->setCurrentIndex(m->index(root + "/a/b/file17.txt"),
                                              QItemSelectionModel::NoUpdate);
         for (const char* f : {"/a/b/file17.txt", "/a/b/file20.txt"})
           t->selectionModel()->select(m->index(root + f),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
         t->scrollTo(m->index(root + "/a/b/file05.txt"), QAbstractItemView::PositionAtTop);
       },
       [](QAbstractItemView* v) {
         auto* m = static_cast<QFileSystemModel*>(v->model());
         return RowsUnder(v, m->index(m->rootPath())) == 31;
       }},
  };
}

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
    new QVBoxLayout(&w);
    w.setFixedSize(420, 320);
    view = c.make(&w, restoring, dir);
  }
  // Shown, laid out, with its rows.
  bool Show(const ViewCase& c) {
    w.show();
    return WaitUntil([&] { return c.ready(view) && view->verticalScrollBar()->maximum() > 0; });
  }
};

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
  QCoreApplication::processEvents();
  Tenax::Keeper keeper(&w.w, "views", OptionsIn(dir));
  ASSERT_TRUE(keeper.save());
  std::printf("state\t%s\n", Render(w.view).toUtf8().constData());
  std::fflush(stdout);
}

// --- the parent: the run after it ---

class ViewsAcrossRuns : public KeeperTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ViewsAcrossRuns, ComeBackAsTheUserLeftThem) {
  const ViewCase& c = *CaseNamed(GetParam());
  const QString dir = QString::fromStdString(Dir.Path().string());
  MakeFiles(dir + "/files");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TENAX_VIEW_CASE", c.name);
  env.insert("TENAX_QT_DIR", dir);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ViewChild.Save"});
  ASSERT_TRUE(child.waitForFinished(120000));
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(child.exitCode(), 0);
  QString saved;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
    if (line.startsWith("state\t")) saved = QString::fromUtf8(line.mid(6));
  ASSERT_FALSE(saved.isEmpty()) << "the child printed no state";

  Window w(c, true, dir);
  const QString fresh = Render(w.view);
  Tenax::Keeper keeper(&w.w, "views", OptionsIn(dir));
  ASSERT_TRUE(keeper.restore()) << Lines(keeper.diagnostics()).join("\n").toStdString();
  w.w.show();
  WaitUntil([&] { return Render(w.view) == saved; });
  EXPECT_EQ(Render(w.view), saved);
  EXPECT_NE(fresh, saved);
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

}  // namespace
