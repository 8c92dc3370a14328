// The keeper with the largest plain text a state file holds (at most 2 million lines and 32 MiB:
// 1.9 million one-letter lines, LINE<n>="x"): what a save, the save after it and a restore cost
// in time and in memory. Memory is the rise of the process's peak resident memory over each step,
// against the size of the state file: a save holds the file's lines once in the INI document and
// once as bytes, so a few times the file is expected; one that multiplies it by tens is not.
// Run once, in a process of its own (the peak never falls; the save after the first is measured
// against the first's peak); prints one table and fails when the save's bound is exceeded.
// TENAX_BENCH_LINES sets another number of lines.
#include <stdlib.h>
#include <tenax/Keeper.h>

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>

#include "PeakMemory.h"

namespace {

// The peak resident memory of this process so far, in bytes.
double PeakBytes() {
  return PeakKiB() * 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const int kLines = getenv("TENAX_BENCH_LINES") ? atoi(getenv("TENAX_BENCH_LINES")) : 1900000;
  QMainWindow window;
  window.setObjectName("main");
  auto* edit = new QPlainTextEdit;
  edit->setObjectName("text");
  window.setCentralWidget(edit);
  QString text;
  for (int i = 0; i < kLines; ++i) text += QLatin1String("x\n");
  text.chop(1);
  edit->setPlainText(text);
  text.clear();
  text.squeeze();

  Tenax::KeeperOptions options;
  options.directory = dir.path();
  options.autoSave = false;
  Tenax::Keeper keeper(&window, "large", options);

  int over = 0;
  std::printf("%d lines\n\n%-22s %8s %14s %12s %8s\n", kLines, "step", "ms", "peak rise MB",
              "/ file size", "bound");
  double fileBytes = 0;
  const auto step = [&](const char* name, double bound, const std::function<bool()>& action) {
    const double before = PeakBytes();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = action();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double rise = PeakBytes() - before;
    if (fileBytes == 0) fileBytes = QFileInfo(keeper.stateFile()).size();
    const bool within = ok && (bound == 0 || rise / fileBytes <= bound);
    over += !within;
    std::printf("%-22s %8.0f %14.1f %12.1f %7.0fx %s\n", name, ms, rise / 1e6, rise / fileBytes,
                bound, ok ? (within ? "within" : "OVER") : "FAILED");
  };
  step("first save", 5, [&] { return keeper.save(); });
  edit->appendPlainText("y");
  step("the save after it", 5, [&] { return keeper.save(); });
  edit->clear();
  step("restore", 0, [&] { return keeper.restore(); });
  std::printf("\nstate file %.1f MB; lines restored: %d\n", fileBytes / 1e6,
              edit->document()->blockCount());
  return over == 0 ? 0 : 1;
}
