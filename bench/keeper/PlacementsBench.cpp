// What keeping a window's placement per arrangement of screens costs a restore and a save.
//
// Window: a QWidget with 20 line edits, not shown. Its section holds, by argument:
//  0: one placement, as files of before arrangements were kept;
//  1: the latest placement and seven of other arrangements (the most kept);
//  2: the latest and 10,000 placements written by hand (all but seven skipped and reported).
// Restore: Keeper::restore() of that file. Save: Keeper::save(), the file written anew before
// each run (a save prunes what it skips).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tenax/Keeper.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

namespace {

QTemporaryDir* g_dir;

QByteArray StateFile(int placements) {
  QByteArray s = "[geo]\nSAVED=1\nGEOMETRY=100,80,400,300\nWINDOWSTATE=Normal\n";
  if (placements > 0) s += "SCREENS=eDP-1@0,0,1920x1200\n";
  for (int i = 1; i <= placements; ++i)
    s += "PLACEMENT" + QByteArray::number(i) + "=DP-" + QByteArray::number(i) +
         "@0,0,1920x1080|10,10,400,300|Maximized|DP-" + QByteArray::number(i) + "|0,30,0,0\n";
  return s;
}

struct Fixture {
  QWidget w;
  Tenax::KeeperOptions options;
  explicit Fixture() {
    for (int i = 0; i < 20; ++i) (new QLineEdit(&w))->setObjectName(QString("e%1").arg(i));
    options.directory = g_dir->path();
    options.handleSignals = false;
  }
  void Write(int placements) {
    QFile f(g_dir->filePath("geo.ini"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(StateFile(placements));
  }
};

int Placements(int arg) {
  return arg == 0 ? 0 : arg == 1 ? 7 : 10000;
}

void BM_Restore(benchmark::State& state) {
  Fixture f;
  f.Write(Placements(static_cast<int>(state.range(0))));
  Tenax::Keeper k(&f.w, "geo", f.options);
  for (auto _ : state) benchmark::DoNotOptimize(k.restore());
}

void BM_Save(benchmark::State& state) {
  Fixture f;
  f.Write(Placements(static_cast<int>(state.range(0))));
  Tenax::Keeper k(&f.w, "geo", f.options);
  for (auto _ : state) {
    state.PauseTiming();
    f.Write(Placements(static_cast<int>(state.range(0))));
    state.ResumeTiming();
    benchmark::DoNotOptimize(k.save());
  }
}

}  // namespace

BENCHMARK(BM_Restore)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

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
