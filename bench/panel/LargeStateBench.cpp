// Large but valid state: how the panel's restore grows with the size of one control's value.
//
//  - Rich paragraph: a rich edit holding one paragraph of S KB without a blank (a long number,
//    base64: the case Qt lays out in quadratic time unless told to break anywhere), saved to its
//    side file once, then restored with LoadConfig; S = 40, 160 and 640. Rich words: one
//    paragraph of 640 KB of ordinary words.
//  - Memo lines: a memo of L one-letter lines, restored with LoadConfig; L = 247,500 and 990,000
//    (with its LINE<n> and NAMELINE<n> keys a line takes 30 bytes of the state file, which holds
//    at most 2 million lines and 32 MB). Qt floor: the same lines set straight into the memo's
//    document.
// The form is shown; what the widgets posted (layout) runs after each restore, as the event loop
// would run it next. The bounds are checked after the table; the program fails when one is
// exceeded.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "TenaxU.h"

namespace {

QTemporaryDir* g_dir;

// A form named Form1 with a panel holding one rich edit and one memo.
class LargeForm {
 public:
  LargeForm() {
    FForm = new TForm(nullptr);
    FForm->SetName("Form1");
    FPanel = new TTenaxPanel(FForm);
    FPanel->SetName("TenaxPanel1");
    FPanel->SetParent(FForm);
    FPanel->SetraiseExceptions(false);
    FRich = new TRichEdit(FForm);
    FRich->SetName("Rich");
    FRich->SetParent(FPanel);
    FMemo = new TMemo(FForm);
    FMemo->SetName("Memo");
    FMemo->SetParent(FPanel);
    // Shown: the layout of what a restore puts in is part of its cost (the quadratic one was).
    FForm->Show();
  }
  ~LargeForm() { TComponent::Free(FForm); }
  TTenaxPanel& Panel() { return *FPanel; }
  TRichEdit& Rich() { return *FRich; }
  TMemo& Memo() { return *FMemo; }

 private:
  TForm* FForm;
  TTenaxPanel* FPanel;
  TRichEdit* FRich;
  TMemo* FMemo;
};

// S bytes without a line break: ordinary words, or one run without a blank (Words false).
std::string Paragraph(std::size_t Bytes, bool Words) {
  static const char* const words[] = {"kept ", "state ", "across ", "runs ", "per ", "user, "};
  if (!Words) return std::string(Bytes, 'x');
  std::string s;
  s.reserve(Bytes + 8);
  for (std::size_t i = 0; s.size() < Bytes; ++i) s += words[i % 6];
  s.resize(Bytes);
  return s;
}

void RichRestore(benchmark::State& state, bool Words) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) * 1024;
  LargeForm f;
  f.Panel().SetINIFileName(
      g_dir->filePath("rich-%1-%2.INI").arg(state.range(0)).arg(Words).toStdString());
  f.Rich().Lines().SetText(Paragraph(bytes, Words));
  if (!f.Panel().SaveConfig()) state.SkipWithError(f.Panel().ErrorDetail().c_str());
  Application->ProcessMessages();
  for (auto _ : state) {
    f.Rich().Lines().Clear();
    if (!f.Panel().LoadConfig()) state.SkipWithError(f.Panel().ErrorDetail().c_str());
    Application->ProcessMessages();
  }
  if (f.Rich().Lines().Text().size() != bytes + 1)
    state.SkipWithError("the text did not come back");
  state.counters["KB"] = static_cast<double>(state.range(0));
}

void BM_RichParagraphRestore(benchmark::State& state) {
  RichRestore(state, false);
}

void BM_RichWordsRestore(benchmark::State& state) {
  RichRestore(state, true);
}

void BM_MemoLinesRestore(benchmark::State& state) {
  const auto lines = static_cast<int>(state.range(0));
  LargeForm f;
  f.Panel().SetINIFileName(g_dir->filePath("memo-%1.INI").arg(lines).toStdString());
  std::string text;
  // Short lines: with its LINE<n> and NAMELINE<n> keys, a line takes 30 bytes of the file, and a
  // state file holds at most 2 million lines and 32 MB.
  for (int i = 0; i < lines; ++i) {
    text += static_cast<char>('a' + i % 26);
    text += '\n';
  }
  f.Memo().Lines().SetText(text);
  if (!f.Panel().SaveConfig()) state.SkipWithError(f.Panel().ErrorDetail().c_str());
  Application->ProcessMessages();
  for (auto _ : state) {
    f.Memo().Lines().Clear();
    if (!f.Panel().LoadConfig()) state.SkipWithError(f.Panel().ErrorDetail().c_str());
    Application->ProcessMessages();
  }
  if (f.Memo().Lines().Count() != lines) state.SkipWithError("the lines did not come back");
  state.counters["lines"] = lines;
}

// Qt's part of the memo's restore: the same lines set straight into the memo's document.
void BM_MemoQtFloor(benchmark::State& state) {
  const auto lines = static_cast<int>(state.range(0));
  LargeForm f;
  QString text;
  for (int i = 0; i < lines; ++i) {
    text += QChar(u'a' + i % 26);
    text += u'\n';
  }
  auto* edit = qobject_cast<QPlainTextEdit*>(f.Memo().Handle());
  for (auto _ : state) {
    f.Memo().Lines().Clear();
    edit->document()->setPlainText(text);
    Application->ProcessMessages();
  }
  if (f.Memo().Lines().Count() != lines) state.SkipWithError("the lines are not there");
}

BENCHMARK(BM_RichParagraphRestore)
    ->Arg(40)
    ->Arg(160)
    ->Arg(640)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RichWordsRestore)->Arg(640)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoLinesRestore)
    ->Arg(247500)
    ->Arg(990000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_MemoQtFloor)->Arg(990000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Keeps each run's CPU time for the bounds below: on a shared machine the wall time of a run
// swings with the load, its CPU time much less.
class BoundReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        FMs[r.run_name.function_name + "/" + r.run_name.args] =
            r.GetAdjustedCPUTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
            benchmark::GetTimeUnitMultiplier(r.time_unit);
  }
  // The bounds: a time, a growth (linear is 4x per step, quadratic 16x) and the memo's restore
  // against Qt's own floor (the same lines set straight into the memo's document), which no
  // restore can beat and which takes most of it. Returns how many were exceeded.
  int PrintBounds() const {
    int over = 0;
    const auto check = [&](const std::string& What, double Value, double Bound, const char* Unit) {
      const bool ok = Value <= Bound;
      over += !ok;
      std::printf("%-58s %9.1f%s  bound %7.1f%s  %s\n", What.c_str(), Value, Unit, Bound, Unit,
                  ok ? "within" : "OVER");
    };
    const auto ms = [&](const std::string& Run) {
      const auto it = FMs.find(Run);
      return it == FMs.end() ? -1.0 : it->second;
    };
    const std::string rich = "BM_RichParagraphRestore/", memo = "BM_MemoLinesRestore/",
                      floor = "BM_MemoQtFloor/", its = "";
    std::printf("\n");
    if (ms(rich + "640") >= 0) {
      check("rich edit, one 640 KB run without a blank: CPU ms", ms(rich + "640"), 1000, "");
      check("  growth 160 KB -> 640 KB (linear 4x)", ms(rich + "640") / ms(rich + "160"), 6, "x");
    }
    if (ms("BM_RichWordsRestore/640") >= 0)
      check("rich edit, one 640 KB paragraph of words: CPU ms", ms("BM_RichWordsRestore/640"), 1000,
            "");
    if (ms(memo + "990000" + its) >= 0) {
      std::printf("%-58s %9.1f\n", "memo of 990,000 lines: CPU ms", ms(memo + "990000" + its));
      check("  growth 247,500 -> 990,000 lines (linear 4x)",
            ms(memo + "990000" + its) / ms(memo + "247500" + its), 6, "x");
      if (ms(floor + "990000" + its) >= 0)
        check("  restore / Qt's floor for the same lines",
              ms(memo + "990000" + its) / ms(floor + "990000" + its), 1.6, "x");
    }
    return over;
  }

 private:
  std::map<std::string, double> FMs;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  TApplication application(qtArgc, argv);
  QTemporaryDir dir;
  g_dir = &dir;
  SetWindowsDirectory(dir.path().toStdString());
  benchmark::Initialize(&argc, argv);
  BoundReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const int over = reporter.PrintBounds();
  benchmark::Shutdown();
  return over == 0 ? 0 : 1;
}
