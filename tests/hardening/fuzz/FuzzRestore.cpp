// libFuzzer target of a restore driven by a state file: a panel with a control of each kind
// restores from any bytes without crashing or hanging, then saves; what it saved restores
// without a single failure and leaves every control as it was.
#include <stdio.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzDir.h"
#include "StateForm.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt gets no options of its own: libFuzzer's stay with libFuzzer.
  static int qtArgc = 1;
  static char* qtArgv[] = {(*argv)[0], nullptr};
  (void)argc;
  static TApplication app(qtArgc, qtArgv);
  SetWindowsDirectory(MakeFuzzDir("restore"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // Each input starts in an empty folder: the side files of the last one are named by no state
  // file now, and a thousand of them would take every side-file name.
  for (const auto& e : std::filesystem::directory_iterator(GetWindowsDirectory()))
    std::filesystem::remove_all(e.path());
  const std::string failure =
      RestoreSaveRestore(std::string(reinterpret_cast<const char*>(Data), Size));
  if (!failure.empty()) {
    fprintf(stderr, "%s\n", failure.c_str());
    abort();
  }
  return 0;
}
