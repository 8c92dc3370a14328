// The INI accessor against QSettings in INI format, the peer a Qt programmer would reach for.
// WriteThenRead: on one fresh accessor, N WriteString, then N ReadString of the same keys, then
// the commit to disk. ReadExisting: a new accessor on a file of N keys reads every key.
// Keys are laid out as a panel writes them: ten keys per control section.
// After the runs, a table gives both times, their ratio and the growth from N to 10 N.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Platform.h"

namespace {

// Fixes the shape of the data: 10000 keys make 1000 sections, 100000 keys make 10000.
constexpr int kKeysPerSection = 10;

// Set by main before the benchmarks run, since they build their file paths from it.
std::string g_dir;

// Parallel arrays: index i describes the same key in each of them. The strings for both libraries
// are prepared in advance, so that no conversion of keys or values to QString is timed.
struct Keys {
  std::vector<std::string> Sections, Names, Values;
  std::vector<QString> QKeys, QValues;  // "section/key": QSettings' own notation
};

// Builds the keys for n once and returns the same set on later calls. For i = 27 that is section
// Form1\Control2, name KEY7 and value "value number 27", and for QSettings the key
// Form1_Control2/KEY7.
const Keys& KeysFor(int n) {
  // Elements of a std::map do not move when others are added, so references returned earlier stay
  // valid.
  static std::map<int, Keys> cache;
  auto [it, fresh] = cache.try_emplace(n);
  if (fresh) {
    Keys& k = it->second;
    for (int i = 0; i < n; ++i) {
      k.Sections.push_back("Form1\\Control" + std::to_string(i / kKeysPerSection));
      k.Names.push_back("KEY" + std::to_string(i % kKeysPerSection));
      k.Values.push_back("value number " + std::to_string(i));
      // An underscore stands in for the backslash, because QSettings advises against slashes of
      // either kind inside section and key names.
      k.QKeys.push_back(QString::fromStdString(
          "Form1_Control" + std::to_string(i / kKeysPerSection) + "/" + k.Names.back()));
      k.QValues.push_back(QString::fromStdString(k.Values.back()));
    }
  }
  return it->second;
}

void BM_WriteThenRead_TIniFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Keys& k = KeysFor(n);
  const std::string path = g_dir + "/ours.ini";
  for (auto _ : state) {
    // Deleting the previous file is kept out of the time, yet each pass starts without one. The
    // accessor is created and destroyed inside the timed part.
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
    TIniFile ini(path);
    for (int i = 0; i < n; ++i) ini.WriteString(k.Sections[i], k.Names[i], k.Values[i]);
    // Summing the lengths uses every string read, and DoNotOptimize below keeps the compiler from
    // dropping the sum.
    std::size_t total = 0;
    for (int i = 0; i < n; ++i) total += ini.ReadString(k.Sections[i], k.Names[i], "").size();
    ini.UpdateFile();
    benchmark::DoNotOptimize(total);
  }
  // Each pass handles n writes and n reads, hence the factor 2; the ReadExisting benchmarks count
  // n.
  state.SetItemsProcessed(state.iterations() * 2 * n);
}

void BM_WriteThenRead_QSettings(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Keys& k = KeysFor(n);
  const std::string path = g_dir + "/peer.ini";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
    QSettings s(QString::fromStdString(path), QSettings::IniFormat);
    for (int i = 0; i < n; ++i) s.setValue(k.QKeys[i], k.QValues[i]);
    qsizetype total = 0;
    for (int i = 0; i < n; ++i) total += s.value(k.QKeys[i]).toString().size();
    // The counterpart of UpdateFile: writes the pending changes out within the timed part.
    s.sync();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}

void BM_ReadExisting_TIniFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Keys& k = KeysFor(n);
  const std::string path = g_dir + "/ours-existing.ini";
  {
    // Prepares the file once, before the timed loop. The inner block destroys the accessor before
    // the loop opens the same path; there is no explicit UpdateFile here.
    std::filesystem::remove(path);
    TIniFile ini(path);
    for (int i = 0; i < n; ++i) ini.WriteString(k.Sections[i], k.Names[i], k.Values[i]);
  }
  for (auto _ : state) {
    TIniFile ini(path);
    std::size_t total = 0;
    for (int i = 0; i < n; ++i) total += ini.ReadString(k.Sections[i], k.Names[i], "").size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_ReadExisting_QSettings(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Keys& k = KeysFor(n);
  const std::string path = g_dir + "/peer-existing.ini";
  {
    std::filesystem::remove(path);
    // The destructor of QSettings writes pending changes, so the file is complete when this block
    // ends.
    QSettings s(QString::fromStdString(path), QSettings::IniFormat);
    for (int i = 0; i < n; ++i) s.setValue(k.QKeys[i], k.QValues[i]);
  }
  for (auto _ : state) {
    QSettings s(QString::fromStdString(path), QSettings::IniFormat);
    qsizetype total = 0;
    for (int i = 0; i < n; ++i) total += s.value(k.QKeys[i]).toString().size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Real time is used because these runs touch the disk, and CPU time would leave out the waiting.
BENCHMARK(BM_WriteThenRead_TIniFile)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WriteThenRead_QSettings)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReadExisting_TIniFile)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReadExisting_QSettings)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Keeps the median real time of each benchmark, in milliseconds, for the closing table.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Skips aggregate rows, which would otherwise mix with the single measurements, and runs
      // that ended in an error.
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      // Converts the time per iteration from the run's own unit: 2000000 ns * 1e3 / 1e9 = 2 ms.
      double ms = r.GetAdjustedRealTime() *
                  benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                  benchmark::GetTimeUnitMultiplier(r.time_unit);
      Times[r.run_name.function_name][r.run_name.args].push_back(ms);
    }
    // The base class still prints the usual console lines.
    ConsoleReporter::ReportRuns(runs);
  }
  // Returns 0 when the benchmark did not run, for instance because a filter left it out. The arg
  // is matched as text, such as "10000".
  double Median(const std::string& fn, const std::string& arg) const {
    auto f = Times.find(fn);
    if (f == Times.end()) return 0;
    auto a = f->second.find(arg);
    if (a == f->second.end()) return 0;
    std::vector<double> v = a->second;
    std::sort(v.begin(), v.end());
    // For an even count this takes the upper of the two middle values: index 2 of 4. With a single
    // run it is that run.
    return v[v.size() / 2];
  }
  std::map<std::string, std::map<std::string, std::vector<double>>> Times;
};

void PrintTable(const Collector& c) {
  std::printf("\n%-14s %8s %12s %14s %8s %12s\n", "scenario", "N", "TIniFile ms", "QSettings ms",
              "ratio", "growth x10N");
  for (const char* scenario : {"WriteThenRead", "ReadExisting"}) {
    const std::string ours = std::string("BM_") + scenario + "_TIniFile";
    const std::string peer = std::string("BM_") + scenario + "_QSettings";
    double prev = 0;
    for (const char* n : {"10000", "100000"}) {
      const double a = c.Median(ours, n), b = c.Median(peer, n);
      // A row needs both sides; a missing one would give a meaningless ratio or a division by
      // zero.
      if (a <= 0 || b <= 0) continue;
      char growth[32] = "";
      // Stays blank in the first row of a scenario, and in the second if the first was skipped.
      // Going from 5 ms to 50 ms prints 10.0, which is linear growth.
      if (prev > 0) std::snprintf(growth, sizeof growth, "%.1f", a / prev);
      std::printf("%-14s %8s %12.2f %14.2f %7.1fx %12s\n", scenario, n, a, b, b / a, growth);
      prev = a;
    }
  }
  std::printf(
      "ratio = QSettings time / TIniFile time (above 1: ours is faster); growth = ours at "
      "100000 / ours at 10000\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string tmpl = (std::filesystem::temp_directory_path() / "tenax-bench-ini-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer;
  // afterwards tmpl holds the real directory name.
  if (!mkdtemp(tmpl.data())) return 1;
  g_dir = tmpl;
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // Has to follow the runs, which fill the collector.
  PrintTable(collector);
  benchmark::Shutdown();
  std::filesystem::remove_all(g_dir);
  return 0;
}
