// Restoring a large selection: every item of a list selected (Ctrl+A), as the user left it.
//
// Views: a QListWidget of N items, and a QListView over a QStandardItemModel of N rows, not
// shown, every item selected. Timed: Tenax::Keeper::restore() of the selection (cleared between
// runs, not timed) and save(). N: 10,000 and 100,000; the selection is applied in one call per
// view, so the restore grows linearly with N.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tenax/Keeper.h>

#include <QApplication>
#include <QListView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <memory>

namespace {

QTemporaryDir* g_dir;

struct Window {
  QWidget w;
  QListWidget* list = new QListWidget(&w);
  QListView* view = new QListView(&w);
  QStandardItemModel* model = new QStandardItemModel(&w);
  explicit Window(int n) {
    list->setObjectName("list");
    view->setObjectName("view");
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(list), static_cast<QAbstractItemView*>(view)})
      v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList items;
    for (int i = 0; i < n; ++i) items << QString("Item %1").arg(i);
    list->addItems(items);
    for (const QString& s : items) model->appendRow(new QStandardItem(s));
    view->setModel(model);
  }
  void SelectAll() {
    list->selectAll();
    view->selectAll();
  }
  void Clear() {
    list->clearSelection();
    view->clearSelection();
  }
  bool AllSelected() const {
    const auto count = [](const QItemSelection& s) {
      qsizetype n = 0;
      for (const QItemSelectionRange& r : s) n += r.height();
      return n;
    };
    return count(list->selectionModel()->selection()) == list->count() &&
           count(view->selectionModel()->selection()) == model->rowCount();
  }
};

Tenax::KeeperOptions Options() {
  Tenax::KeeperOptions o;
  o.directory = g_dir->path();
  o.handleSignals = false;
  o.autoSave = false;
  return o;
}

struct Fixture {
  std::unique_ptr<Window> window;
  std::unique_ptr<Tenax::Keeper> keeper;
};

Fixture& Shared(int n) {
  static std::map<int, std::unique_ptr<Fixture>> all;
  auto& f = all[n];
  if (f) return *f;
  f = std::make_unique<Fixture>();
  f->window = std::make_unique<Window>(n);
  f->keeper =
      std::make_unique<Tenax::Keeper>(&f->window->w, QString("selection%1").arg(n), Options());
  f->window->SelectAll();
  f->keeper->save();
  return *f;
}

void BM_RestoreAllSelected(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    f.window->Clear();
    state.ResumeTiming();
    f.keeper->restore();
  }
  if (!f.window->AllSelected()) state.SkipWithError("the selection did not come back");
}

void BM_SaveAllSelected(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  f.window->SelectAll();
  for (auto _ : state) f.keeper->save();
}

BENCHMARK(BM_RestoreAllSelected)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAllSelected)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QTemporaryDir dir;
  g_dir = &dir;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
