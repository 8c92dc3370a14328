// Restoring the state of a large item view: the keeper against the QSettings code a developer
// writes by hand.
//
// View: a QTreeView over a QStandardItemModel of 100,000 rows (10,000 folders of 9 items each),
// not shown. Kept: 10 expanded folders, 10 selected items in them, the current item.
//  - Keeper: Tenax::Keeper::restore(), with the rows where they were at the save ("in place"),
//    and with a row inserted above them all, so that no stored row holds its key any more and
//    the keeper searches the folders ("moved").
//  - Peer: the hand-written code: the expanded folders' and the selected items' texts in
//    QSettings lists; the restore walks the model and expands and selects the items it finds in
//    those lists.
// Between runs the view is collapsed and its selection cleared (not timed), so that every restore
// really applies the state.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tenax/Keeper.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QSet>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace {

constexpr int kFolders = 10000, kItems = 9;

QTemporaryDir* g_dir;

struct Window {
  QWidget w;
  QTreeView* view = new QTreeView(&w);
  QStandardItemModel* model = new QStandardItemModel(&w);
  explicit Window(bool rowAbove) {
    w.setObjectName("main");
    view->setObjectName("folders");
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (rowAbove) model->appendRow(new QStandardItem("New folder"));
    for (int i = 0; i < kFolders; ++i) {
      auto* folder = new QStandardItem(QString("Folder %1").arg(i));
      for (int j = 0; j < kItems; ++j)
        folder->appendRow(new QStandardItem(QString("Item %1").arg(j)));
      model->appendRow(folder);
    }
    view->setModel(model);
  }
  QModelIndex Folder(int i) const {
    return model->index(i + (model->item(0)->text() == "New folder" ? 1 : 0), 0);
  }
  // The user's state: 10 folders open, an item selected in each, the last one current.
  void Set() {
    for (int k = 0; k < 10; ++k) {
      const QModelIndex f = Folder(k * 997 + 3);
      view->expand(f);
      view->selectionModel()->select(model->index(k % kItems, 0, f), QItemSelectionModel::Select);
      view->selectionModel()->setCurrentIndex(model->index(k % kItems, 0, f),
                                              QItemSelectionModel::NoUpdate);
    }
  }
  void Clear() {
    view->collapseAll();
    view->selectionModel()->clear();
  }
};

Tenax::KeeperOptions Options() {
  Tenax::KeeperOptions o;
  o.directory = g_dir->path();
  o.handleSignals = false;
  o.autoSave = false;
  return o;
}

// --- the peer: what one writes by hand ---

QString PeerFile() {
  return g_dir->path() + "/peer.ini";
}

void PeerSave(Window& w) {
  QSettings s(PeerFile(), QSettings::IniFormat);
  QStringList expanded, selected;
  for (int i = 0; i < w.model->rowCount(); ++i) {
    const QModelIndex f = w.model->index(i, 0);
    if (w.view->isExpanded(f)) expanded << f.data().toString();
  }
  for (const QModelIndex& i : w.view->selectionModel()->selectedRows())
    selected << i.parent().data().toString() + "/" + i.data().toString();
  const QModelIndex c = w.view->currentIndex();
  s.setValue("folders/expanded", expanded);
  s.setValue("folders/selected", selected);
  s.setValue("folders/current", c.parent().data().toString() + "/" + c.data().toString());
  s.sync();
}

void PeerRestore(Window& w) {
  QSettings s(PeerFile(), QSettings::IniFormat);
  const QStringList e = s.value("folders/expanded").toStringList();
  const QStringList sl = s.value("folders/selected").toStringList();
  const QSet<QString> expanded(e.begin(), e.end()), selected(sl.begin(), sl.end());
  const QString current = s.value("folders/current").toString();
  for (int i = 0; i < w.model->rowCount(); ++i) {
    const QModelIndex f = w.model->index(i, 0);
    const QString name = f.data().toString();
    if (expanded.contains(name)) w.view->expand(f);
    for (int j = 0; j < w.model->rowCount(f); ++j) {
      const QModelIndex item = w.model->index(j, 0, f);
      const QString path = name + "/" + item.data().toString();
      if (selected.contains(path))
        w.view->selectionModel()->select(item, QItemSelectionModel::Select);
      if (path == current)
        w.view->selectionModel()->setCurrentIndex(item, QItemSelectionModel::NoUpdate);
    }
  }
}

struct Fixture {
  std::unique_ptr<Window> inPlace, moved;
  std::unique_ptr<Tenax::Keeper> keeperInPlace, keeperMoved;
};

Fixture& Shared() {
  static std::unique_ptr<Fixture> f;
  if (f) return *f;
  f = std::make_unique<Fixture>();
  {
    Window saved(false);
    saved.Set();
    Tenax::Keeper k(&saved.w, "views", Options());
    k.save();
    PeerSave(saved);
  }
  f->inPlace = std::make_unique<Window>(false);
  f->moved = std::make_unique<Window>(true);
  f->keeperInPlace = std::make_unique<Tenax::Keeper>(&f->inPlace->w, "views", Options());
  f->keeperMoved = std::make_unique<Tenax::Keeper>(&f->moved->w, "views", Options());
  return *f;
}

bool Restored(const Window& w) {
  return w.view->selectionModel()->selectedRows().size() == 10 && w.view->currentIndex().isValid();
}

void Run(benchmark::State& state, Window& w, const std::function<void()>& restore) {
  for (auto _ : state) {
    state.PauseTiming();
    w.Clear();
    state.ResumeTiming();
    restore();
  }
  if (!Restored(w)) state.SkipWithError("the state did not come back");
}

void BM_KeeperRestoreInPlace(benchmark::State& state) {
  Fixture& f = Shared();
  Run(state, *f.inPlace, [&] { f.keeperInPlace->restore(); });
}

void BM_KeeperRestoreMoved(benchmark::State& state) {
  Fixture& f = Shared();
  Run(state, *f.moved, [&] { f.keeperMoved->restore(); });
}

void BM_PeerRestore(benchmark::State& state) {
  Fixture& f = Shared();
  Run(state, *f.inPlace, [&] { PeerRestore(*f.inPlace); });
}

void BM_KeeperSave(benchmark::State& state) {
  Fixture& f = Shared();
  f.inPlace->Clear();
  f.inPlace->Set();
  for (auto _ : state) f.keeperInPlace->save();
}

void BM_PeerSave(benchmark::State& state) {
  Fixture& f = Shared();
  f.inPlace->Clear();
  f.inPlace->Set();
  for (auto _ : state) PeerSave(*f.inPlace);
}

BENCHMARK(BM_KeeperRestoreInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeeperRestoreMoved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRestore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeeperSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerSave)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QTemporaryDir dir;
  g_dir = &dir;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
