// The keeper against the QSettings code a developer writes by hand for the same window.
//
// Window: a QMainWindow whose central widget holds N widgets (N = 100, 1,000, 10,000) in boxes of
// 100, taken in turn from six kinds: line edit, check box, combo box of 8 items, spin box, slider,
// plain text edit of 3 lines. The window is not shown.
//  - Keeper: Tenax::Keeper::save() and restore().
//  - Peer: the hand-written code: a QSettings on an INI file; per widget one setValue (save) or
//    value and set (restore) keyed by "box/name", plus saveGeometry/saveState and their restores;
//    sync() at the end of a save.
// Saves change one widget between runs, so that every save really writes. Restores alternate
// between two files that differ in every widget, so that every restore really changes them.
// After the runs, a table gives each side's time per operation and per widget, and the keeper's
// time as a share of the peer's, in wall time and in CPU time (on a shared machine the CPU time
// is the steadier of the two).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tenax/Keeper.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

QTemporaryDir* g_dir;

struct Window {
  QMainWindow main;
  std::vector<std::pair<QString, QWidget*>> widgets;  // "box/name" and the widget
  explicit Window(int n) {
    main.setObjectName("main");
    auto* central = new QWidget;
    central->setObjectName("central");
    main.setCentralWidget(central);
    QWidget* box = nullptr;
    for (int i = 0; i < n; ++i) {
      if (i % 100 == 0) {
        box = new QWidget(central);
        box->setObjectName(QString("box%1").arg(i / 100));
      }
      QWidget* w = nullptr;
      switch (i % 6) {
        case 0:
          w = new QLineEdit(box);
          break;
        case 1:
          w = new QCheckBox(box);
          break;
        case 2: {
          auto* c = new QComboBox(box);
          for (int k = 0; k < 8; ++k) c->addItem(QString("item %1").arg(k));
          w = c;
          break;
        }
        case 3:
          w = new QSpinBox(box);
          break;
        case 4:
          w = new QSlider(box);
          break;
        default:
          w = new QPlainTextEdit(box);
      }
      w->setObjectName(QString("w%1").arg(i));
      widgets.emplace_back(box->objectName() + "/" + w->objectName(), w);
    }
  }

  // Variant v of every widget's value.
  void Set(int v) {
    int i = 0;
    for (auto& [key, w] : widgets) {
      const int x = i++ + v;
      if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(QString("text %1 of %2").arg(v).arg(x));
      else if (auto* c = qobject_cast<QCheckBox*>(w))
        c->setChecked((x & 1) != 0);
      else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(x % 8);
      else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(x % 100);
      else if (auto* s = qobject_cast<QSlider*>(w))
        s->setValue(x % 100);
      else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(QString("line one %1\nline two\nline three %2").arg(v).arg(x));
    }
  }
};

// --- the peer: what one writes by hand ---

void PeerSave(Window& w, const QString& file) {
  QSettings s(file, QSettings::IniFormat);
  for (auto& [key, widget] : w.widgets) {
    if (auto* e = qobject_cast<QLineEdit*>(widget))
      s.setValue(key, e->text());
    else if (auto* c = qobject_cast<QCheckBox*>(widget))
      s.setValue(key, c->isChecked());
    else if (auto* c = qobject_cast<QComboBox*>(widget))
      s.setValue(key, c->currentIndex());
    else if (auto* sp = qobject_cast<QSpinBox*>(widget))
      s.setValue(key, sp->value());
    else if (auto* sl = qobject_cast<QSlider*>(widget))
      s.setValue(key, sl->value());
    else if (auto* p = qobject_cast<QPlainTextEdit*>(widget))
      s.setValue(key, p->toPlainText());
  }
  s.setValue("geometry", w.main.saveGeometry());
  s.setValue("state", w.main.saveState());
  s.sync();
}

void PeerRestore(Window& w, const QString& file) {
  QSettings s(file, QSettings::IniFormat);
  for (auto& [key, widget] : w.widgets) {
    const QVariant v = s.value(key);
    if (!v.isValid()) continue;
    if (auto* e = qobject_cast<QLineEdit*>(widget))
      e->setText(v.toString());
    else if (auto* c = qobject_cast<QCheckBox*>(widget))
      c->setChecked(v.toBool());
    else if (auto* c = qobject_cast<QComboBox*>(widget))
      c->setCurrentIndex(v.toInt());
    else if (auto* sp = qobject_cast<QSpinBox*>(widget))
      sp->setValue(v.toInt());
    else if (auto* sl = qobject_cast<QSlider*>(widget))
      sl->setValue(v.toInt());
    else if (auto* p = qobject_cast<QPlainTextEdit*>(widget))
      p->setPlainText(v.toString());
  }
  w.main.restoreGeometry(s.value("geometry").toByteArray());
  w.main.restoreState(s.value("state").toByteArray());
}

// --- fixtures, one per N ---

struct Fixture {
  std::unique_ptr<Window> window;
  QString dirA, dirB, peerA, peerB;
  std::unique_ptr<Tenax::Keeper> keeperA, keeperB;
};

Fixture& Shared(int n) {
  static std::map<int, std::unique_ptr<Fixture>> all;
  auto& f = all[n];
  if (f) return *f;
  f = std::make_unique<Fixture>();
  f->window = std::make_unique<Window>(n);
  const QString base = g_dir->path() + QString("/%1").arg(n);
  f->dirA = base + "/a";
  f->dirB = base + "/b";
  f->peerA = base + "/peer-a.ini";
  f->peerB = base + "/peer-b.ini";
  Tenax::KeeperOptions a, b;
  a.directory = f->dirA;
  b.directory = f->dirB;
  a.handleSignals = b.handleSignals = false;
  f->keeperA = std::make_unique<Tenax::Keeper>(&f->window->main, "bench", a);
  f->keeperB = std::make_unique<Tenax::Keeper>(&f->window->main, "bench", b);
  f->window->Set(1);
  f->keeperA->save();
  PeerSave(*f->window, f->peerA);
  f->window->Set(2);
  f->keeperB->save();
  PeerSave(*f->window, f->peerB);
  return *f;
}

void Touch(Fixture& f, int i) {
  static_cast<QLineEdit*>(f.window->widgets[0].second)->setText(QString("changed %1").arg(i));
}

void BM_KeeperSave(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    Touch(f, ++i);
    if (!f.keeperA->save()) state.SkipWithError("save failed");
  }
}

void BM_PeerSave(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    Touch(f, ++i);
    PeerSave(*f.window, f.peerA);
  }
}

void BM_KeeperRestore(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state)
    if (!((++i & 1) ? f.keeperA : f.keeperB)->restore()) state.SkipWithError("restore failed");
}

void BM_PeerRestore(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) PeerRestore(*f.window, (++i & 1) ? f.peerA : f.peerB);
}

BENCHMARK(BM_KeeperSave)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerSave)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeeperRestore)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRestore)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The console table, then per N and operation: both sides per operation and per widget, and the
// keeper's share of the peer's time (wall time: the save's flush to disk is part of its cost).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& run : Runs) {
      if (run.error_occurred) continue;
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (run.run_type == Run::RT_Iteration || mean)
        FMs[run.run_name.function_name][std::stoi(run.run_name.args)] = {run.GetAdjustedRealTime(),
                                                                         run.GetAdjustedCPUTime()};
    }
  }
  void PrintRatios() const {
    std::printf("\n%-8s %7s %10s %10s %11s %11s %7s %10s %10s %7s\n", "op", "N", "keeper ms",
                "peer ms", "keeper us/w", "peer us/w", "share", "keeper cpu", "peer cpu", "share");
    for (const char* op : {"Save", "Restore"}) {
      const std::string k = std::string("BM_Keeper") + op, p = std::string("BM_Peer") + op;
      if (!FMs.count(k) || !FMs.count(p)) continue;
      for (const auto& [n, keeper] : FMs.at(k)) {
        if (!FMs.at(p).count(n)) continue;
        const auto [peer, peerCpu] = FMs.at(p).at(n);
        std::printf("%-8s %7d %10.2f %10.2f %11.2f %11.2f %7.2f %10.2f %10.2f %7.2f\n", op, n,
                    keeper.first, peer, keeper.first * 1000 / n, peer * 1000 / n,
                    keeper.first / peer, keeper.second, peerCpu, keeper.second / peerCpu);
      }
    }
  }

 private:
  std::map<std::string, std::map<int, std::pair<double, double>>> FMs;  // wall, CPU ms
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QTemporaryDir dir;
  g_dir = &dir;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
