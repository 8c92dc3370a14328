// Writes and reads back a document of about 1 MB of RTF with mixed formatting, and does the same
// through Qt's HTML export and import (toHtml / setHtml) as the peer. Prints MB/s per direction
// and the time of each RTF direction relative to the HTML one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <map>
#include <string>

#include "richtext/RichText_p.h"

namespace {

// Deterministic pseudo-random numbers: the same document on every run.
struct Lcg {
  std::uint32_t State = 12345;
  std::uint32_t Next(std::uint32_t Bound) {
    State = State * 1103515245u + 12345u;
    return (State >> 8) % Bound;
  }
};

// Paragraphs of runs in four fonts, several sizes and colours, every style, the four
// alignments, tabs and line breaks, and one word in eight from a non-Latin script.
void BuildDocument(QTextDocument& Document, std::size_t RtfBytes) {
  static const char* const fonts[] = {"DejaVu Sans", "Liberation Serif", "DejaVu Sans Mono",
                                      "Liberation Sans"};
  static const QColor colours[] = {Qt::black, Qt::red, Qt::darkGreen, Qt::blue,
                                   QColor(128, 0, 128)};
  static const char* const latin[] = {"lorem", "ipsum",       "dolor",      "sit",
                                      "amet",  "consectetur", "adipiscing", "elit",
                                      "sed",   "do",          "eiusmod",    "tempor"};
  static const char* const other[] = {"Ελληνικά", "Русский", "日本語", "한국어",
                                      "עברית",    "العربية", "café",   "😀"};
  static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                         Qt::AlignJustify};
  Document.setDefaultFont(QFont("DejaVu Sans", 10));
  Document.setUndoRedoEnabled(false);
  QTextCursor cursor(&Document);
  Lcg random;
  std::size_t estimate = 0;  // grows about as the RTF does
  bool first = true;
  while (estimate < RtfBytes) {
    QTextBlockFormat block;
    block.setAlignment(aligns[random.Next(4)]);
    if (first)
      cursor.setBlockFormat(block);
    else
      cursor.insertBlock(block);
    first = false;
    const int runs = 3 + random.Next(8);
    for (int r = 0; r < runs; ++r) {
      QTextCharFormat format;
      format.setFontFamilies(QStringList{fonts[random.Next(4)]});
      format.setFontPointSize(8 + 2 * random.Next(8));
      format.setFontWeight(random.Next(3) == 0 ? QFont::Bold : QFont::Normal);
      format.setFontItalic(random.Next(4) == 0);
      format.setFontUnderline(random.Next(6) == 0);
      format.setFontStrikeOut(random.Next(12) == 0);
      format.setForeground(colours[random.Next(5)]);
      QString text;
      const int words = 2 + random.Next(10);
      for (int w = 0; w < words; ++w) {
        const int kind = random.Next(40);
        if (kind < 5)
          text += QString::fromUtf8(other[random.Next(8)]);
        else
          text += latin[random.Next(12)];
        text += kind == 5 ? QChar('\t') : kind == 6 ? QChar(QChar::LineSeparator) : QChar(' ');
      }
      cursor.insertText(text, format);
      estimate += text.toUtf8().size() + 24;
    }
  }
}

struct Fixture {
  QTextDocument Document;
  std::string Rtf;
  QString Html;
  Fixture() {
    BuildDocument(Document, 1 << 20);
    Rtf = richtext::WriteRtf(Document);
    Html = Document.toHtml();
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Counters(benchmark::State& State, std::size_t Bytes) {
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Bytes));
  State.counters["chars"] = Shared().Document.characterCount();
  State.counters["bytes"] = static_cast<double>(Bytes);
}

void BM_WriteRtf(benchmark::State& State) {
  Fixture& f = Shared();
  for (auto _ : State) benchmark::DoNotOptimize(richtext::WriteRtf(f.Document));
  Counters(State, f.Rtf.size());
}

void BM_ReadRtf(benchmark::State& State) {
  Fixture& f = Shared();
  QTextDocument target;
  for (auto _ : State) richtext::ReadRtf(f.Rtf, target);
  if (target.characterCount() != f.Document.characterCount())
    State.SkipWithError("the document read back differs in length");
  Counters(State, f.Rtf.size());
}

void BM_ToHtml(benchmark::State& State) {
  Fixture& f = Shared();
  for (auto _ : State) benchmark::DoNotOptimize(f.Document.toHtml());
  Counters(State, f.Html.toUtf8().size());
}

void BM_SetHtml(benchmark::State& State) {
  Fixture& f = Shared();
  QTextDocument target;
  for (auto _ : State) target.setHtml(f.Html);
  Counters(State, f.Html.toUtf8().size());
}

BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetHtml)->Unit(benchmark::kMillisecond);

// The console table, then each RTF direction's time as a share of the HTML path's, in CPU time
// (the machine may be shared) from the mean of repetitions when there are any.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& run : Runs) {
      if (run.error_occurred) continue;
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (run.run_type == Run::RT_Iteration || mean)
        FMilliseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
  }
  void PrintRatios() const {
    const auto ratio = [&](const char* rtf, const char* html, const char* what) {
      if (!FMilliseconds.count(rtf) || !FMilliseconds.count(html)) return;
      std::printf("%s: RTF takes %.2f of the time of HTML (CPU: RTF %.1f ms, HTML %.1f ms)\n", what,
                  FMilliseconds.at(rtf) / FMilliseconds.at(html), FMilliseconds.at(rtf),
                  FMilliseconds.at(html));
    };
    ratio("BM_WriteRtf", "BM_ToHtml", "write");
    ratio("BM_ReadRtf", "BM_SetHtml", "read");
  }

 private:
  std::map<std::string, double> FMilliseconds;  // every benchmark reports in milliseconds
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const Fixture& f = Shared();
  std::printf("document: %d characters, %zu paragraphs; RTF %zu bytes, HTML %lld bytes\n",
              f.Document.characterCount(), static_cast<std::size_t>(f.Document.blockCount()),
              f.Rtf.size(), static_cast<long long>(f.Html.toUtf8().size()));
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
