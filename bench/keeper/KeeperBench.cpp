// The keeper against the QSettings code a developer writes by hand for the same window.
//
// Window: a QMainWindow whose central widget holds N widgets (N = 100, 1,000, 10,000) in boxes of
// 100, taken in turn from six kinds: line edit, check box, combo box of 8 items, spin box, slider,
// plain text edit of 3 lines. The window is not shown.
//  - Keeper: Tenax::Keeper::save() and restore().
//  - Peer: the hand-written code: a QSettings on an INI file; per widget one setValue (save) or
//    value and set (restore) keyed by "box/name", plus saveGeometry/saveState and their restores;
//    sync() at the end of a save.
// Saves change one widget between runs, so that every save really writes, into files of their
// own. Restores alternate between two files that differ in every widget, so that every restore
// really changes them.
// After the runs, a table gives each side's time per operation and per widget, and the keeper's
// time as a share of the peer's, in wall time and in CPU time (on a shared machine the CPU time
// is the steadier of the two).
//
// Floors, the work no implementation can skip, in the same run:
//  - getters: every kept value read out of the widgets into memory (and the window's geometry
//    and state), no file;
//  - setters: every value set into the window from memory, alternating as the restores do;
//  - commit: the bytes of the keeper's state file written to a temporary file, fsync, rename,
//    fsync of the folder;
//  - read: the bytes of the keeper's state file read.
// Stall (N = 1,000): with save on change on, the longest gap between the ticks of a 1 ms timer
// on the GUI thread per save, from the change until the save's commit is told; beside it the
// same for a save() that waits for its commit. Run it on a slow disk with the fsync shim:
//   LD_PRELOAD=build/bench/keeper/libtenax_slow_fsync.so build/bench/keeper/bench_keeper
//     --benchmark_filter=Stall
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <tenax/Keeper.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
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

// --- the floors ---

// What the peer reads, in memory.
struct Values {
  std::vector<QVariant> values;
  QByteArray geometry, state;
};

Values Get(Window& w) {
  Values out;
  out.values.reserve(w.widgets.size());
  for (auto& [key, widget] : w.widgets) {
    if (auto* e = qobject_cast<QLineEdit*>(widget))
      out.values.emplace_back(e->text());
    else if (auto* c = qobject_cast<QCheckBox*>(widget))
      out.values.emplace_back(c->isChecked());
    else if (auto* c = qobject_cast<QComboBox*>(widget))
      out.values.emplace_back(c->currentIndex());
    else if (auto* sp = qobject_cast<QSpinBox*>(widget))
      out.values.emplace_back(sp->value());
    else if (auto* sl = qobject_cast<QSlider*>(widget))
      out.values.emplace_back(sl->value());
    else if (auto* p = qobject_cast<QPlainTextEdit*>(widget))
      out.values.emplace_back(p->toPlainText());
  }
  out.geometry = w.main.saveGeometry();
  out.state = w.main.saveState();
  return out;
}

void Put(Window& w, const Values& v) {
  std::size_t i = 0;
  for (auto& [key, widget] : w.widgets) {
    const QVariant& x = v.values[i++];
    if (auto* e = qobject_cast<QLineEdit*>(widget))
      e->setText(x.toString());
    else if (auto* c = qobject_cast<QCheckBox*>(widget))
      c->setChecked(x.toBool());
    else if (auto* c = qobject_cast<QComboBox*>(widget))
      c->setCurrentIndex(x.toInt());
    else if (auto* sp = qobject_cast<QSpinBox*>(widget))
      sp->setValue(x.toInt());
    else if (auto* sl = qobject_cast<QSlider*>(widget))
      sl->setValue(x.toInt());
    else if (auto* p = qobject_cast<QPlainTextEdit*>(widget))
      p->setPlainText(x.toString());
  }
  w.main.restoreGeometry(v.geometry);
  w.main.restoreState(v.state);
}

QByteArray ReadAll(const QString& file) {
  QByteArray out;
  const int fd = ::open(file.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[1 << 16];
  for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, r);
  ::close(fd);
  return out;
}

// The commit every safe save makes: a new file beside the old, flushed, renamed over it, and the
// rename flushed with the folder.
bool CommitBytes(const QByteArray& bytes, const QString& file) {
  const QByteArray target = file.toLocal8Bit(), tmp = target + ".tmp";
  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.constData(), bytes.size()) == bytes.size() && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.constData(), target.constData()) == 0;
  const QByteArray dir = target.left(target.lastIndexOf('/'));
  const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return ok;
}

// --- fixtures, one per N ---

struct Fixture {
  std::unique_ptr<Window> window;
  QString dirA, dirB, dirS, peerA, peerB, peerS;
  // A and B: files that differ in every widget, for the restores; S: the saves' own.
  std::unique_ptr<Tenax::Keeper> keeperA, keeperB, keeperS;
  Values valuesA, valuesB;  // Set(1) and Set(2), for the setters' floor
  QByteArray stateBytes;    // the keeper's state file, for the commit's and the read's floors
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
  f->dirS = base + "/s";
  f->peerS = base + "/peer-s.ini";
  Tenax::KeeperOptions a, b, saves;
  a.directory = f->dirA;
  b.directory = f->dirB;
  saves.directory = f->dirS;
  a.handleSignals = b.handleSignals = saves.handleSignals = false;
  f->keeperA = std::make_unique<Tenax::Keeper>(&f->window->main, "bench", a);
  f->keeperB = std::make_unique<Tenax::Keeper>(&f->window->main, "bench", b);
  f->keeperS = std::make_unique<Tenax::Keeper>(&f->window->main, "bench", saves);
  f->window->Set(1);
  f->keeperA->save();
  PeerSave(*f->window, f->peerA);
  f->valuesA = Get(*f->window);
  f->window->Set(2);
  f->keeperB->save();
  PeerSave(*f->window, f->peerB);
  f->valuesB = Get(*f->window);
  f->stateBytes = ReadAll(f->keeperA->stateFile());
  std::fprintf(stderr, "N = %d: the state file holds %lld bytes, the peer's %lld\n", n,
               static_cast<long long>(f->stateBytes.size()),
               static_cast<long long>(QFileInfo(f->peerA).size()));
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
    if (!f.keeperS->save()) state.SkipWithError("save failed");
  }
}

void BM_PeerSave(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    Touch(f, ++i);
    PeerSave(*f.window, f.peerS);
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

void BM_GetterFloor(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Get(*f.window));
}

void BM_SetterFloor(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) Put(*f.window, (++i & 1) ? f.valuesA : f.valuesB);
}

void BM_CommitFloor(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  const QString file = QFileInfo(f.keeperA->stateFile()).absolutePath() + "/floor.ini";
  for (auto _ : state)
    if (!CommitBytes(f.stateBytes, file)) state.SkipWithError("commit failed");
}

void BM_ReadFloor(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadAll(f.keeperA->stateFile()));
}

// The GUI thread's longest gap between ticks of a 1 ms timer, from a change until its save is
// told: Saves(Keeper&) runs the save (on change, or a save() that waits for its commit).
template <class Save>
void Stall(benchmark::State& state, Save save) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  Tenax::Keeper& k = *f.keeperS;
  int told = 0;
  const QMetaObject::Connection c =
      QObject::connect(&k, &Tenax::Keeper::saved, [&](bool) { ++told; });
  using Clock = std::chrono::steady_clock;
  double worst = 0, sum = 0;
  int i = 0, over = 0;
  static int changes = 0;  // across the runs: every change is a new text
  for (auto _ : state) {
    Clock::time_point last = Clock::now();
    double gap = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const Clock::time_point now = Clock::now();
      gap = std::max(gap, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    });
    tick.start(1);
    const int before = told;
    ++i;
    Touch(f, ++changes);
    save(k);
    while (told == before) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    gap = std::max(gap, std::chrono::duration<double, std::milli>(Clock::now() - last).count());
    worst = std::max(worst, gap);
    sum += gap;
    over += gap > 16;
  }
  QObject::disconnect(c);
  state.counters["worst_gap_ms"] = worst;
  state.counters["mean_gap_ms"] = i ? sum / i : 0;
  // A frame missed: on a loaded machine the GUI thread also waits for a core.
  state.counters["saves_over_16ms"] = over;
  state.counters["saves"] = i;
}

void BM_KeeperStall(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  f.keeperS->setSaveOnChange(0);
  Stall(state, [](Tenax::Keeper&) {});
  f.keeperS->setSaveOnChange(-1);
}

void BM_KeeperStallWaited(benchmark::State& state) {
  Stall(state, [](Tenax::Keeper& k) { QTimer::singleShot(0, &k, [&k] { k.save(); }); });
}

BENCHMARK(BM_GetterFloor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetterFloor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommitFloor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeeperSave)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerSave)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeeperRestore)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRestore)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeeperStall)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeeperStallWaited)->Arg(1000)->Unit(benchmark::kMillisecond);

// The console table, then per N and operation: both sides per operation and per widget, and the
// keeper's share of the peer's time (wall time: the save's flush to disk is part of its cost).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& run : Runs) {
      if (run.error_occurred) continue;
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (run.run_type == Run::RT_Iteration || mean) {
        const int n = std::stoi(run.run_name.args);
        FMs[run.run_name.function_name][n] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        for (const auto& [name, counter] : run.counters)
          FCounters[run.run_name.function_name][n][name] = counter.value;
      }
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
    PrintTargets();
  }

  // The keeper against the floors and the peer, wall time (CPU time in brackets where it is
  // the GUI thread's work alone).
  void PrintTargets() const {
    const auto ms = [&](const char* f, int n, bool cpu = false) {
      const auto it = FMs.find(f);
      if (it == FMs.end() || !it->second.count(n)) return -1.0;
      return cpu ? it->second.at(n).second : it->second.at(n).first;
    };
    std::printf("\n%7s %8s %8s %8s %8s %9s %9s %12s %12s %10s %10s\n", "N", "getter", "setter",
                "commit", "read", "save", "restore", "save/(g+c)", "rest/(s+r)", "save/peer",
                "rest/peer");
    for (int n : {100, 1000, 10000}) {
      const double get = ms("BM_GetterFloor", n), set = ms("BM_SetterFloor", n),
                   commit = ms("BM_CommitFloor", n), read = ms("BM_ReadFloor", n),
                   save = ms("BM_KeeperSave", n), restore = ms("BM_KeeperRestore", n),
                   peerSave = ms("BM_PeerSave", n), peerRestore = ms("BM_PeerRestore", n);
      if (get < 0 || set < 0 || commit < 0 || read < 0 || save < 0 || restore < 0) continue;
      std::printf("%7d %8.2f %8.2f %8.2f %8.2f %9.2f %9.2f %12.2f %12.2f %10.2f %10.2f\n", n, get,
                  set, commit, read, save, restore, save / (get + commit), restore / (set + read),
                  peerSave > 0 ? save / peerSave : 0.0,
                  peerRestore > 0 ? restore / peerRestore : 0.0);
    }
    for (const char* f : {"BM_KeeperStall", "BM_KeeperStallWaited"}) {
      const auto it = FCounters.find(f);
      if (it == FCounters.end()) continue;
      for (const auto& [n, counters] : it->second)
        std::printf(
            "%-22s N=%d: worst GUI gap per save %.1f ms, mean %.1f ms; %.0f of %.0f saves over "
            "16 ms\n",
            f, n, counters.count("worst_gap_ms") ? counters.at("worst_gap_ms") : -1.0,
            counters.count("mean_gap_ms") ? counters.at("mean_gap_ms") : -1.0,
            counters.count("saves_over_16ms") ? counters.at("saves_over_16ms") : -1.0,
            counters.count("saves") ? counters.at("saves") : -1.0);
    }
  }

 private:
  std::map<std::string, std::map<int, std::pair<double, double>>> FMs;  // wall, CPU ms
  std::map<std::string, std::map<int, std::map<std::string, double>>> FCounters;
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
