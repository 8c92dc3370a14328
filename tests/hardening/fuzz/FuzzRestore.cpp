// libFuzzer target of a restore driven by a state file: a panel with a control of each kind
// restores from any bytes without crashing or hanging, then saves; what it saved restores
// without a single failure and leaves every control as it was.
#include <stdlib.h>

#include <QApplication>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "StateForm.h"

namespace {
std::string g_dir;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt gets no options of its own: libFuzzer's stay with libFuzzer.
  static int qtArgc = 1;
  static char* qtArgv[] = {(*argv)[0], nullptr};
  (void)argc;
  static TApplication app(qtArgc, qtArgv);
  std::string tmpl = std::filesystem::exists("/dev/shm") ? "/dev/shm/tenax-fuzz-restore-XXXXXX"
                                                         : "/tmp/tenax-fuzz-restore-XXXXXX";
  if (!mkdtemp(tmpl.data())) abort();
  g_dir = tmpl;
  SetWindowsDirectory(g_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  {
    std::ofstream out(g_dir + "/TenaxAll.INI", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  StateForm form;
  TTenaxPanel& panel = form.Panel();
  // Every flag on, so that every key is applied.
  panel.SetSaveCaptions(true);
  panel.SetSaveEnabled(true);
  panel.SetSaveVisible(true);
  panel.SetSaveFonts(true);
  panel.SetSaveColors(true);
  panel.LoadConfig();
  panel.LoadFormConfig("TenaxAll.INI", &form.Form(), false);

  if (!panel.SaveConfig() || !panel.ErrorDetail().empty()) abort();
  const std::vector<int> saved = form.Generations();
  const std::string text = form.Memo->Lines().Text() + form.Grid->Cells(0, 0) +
                           form.Edit->Text() + form.Rich->Lines().Text();
  form.SetGeneration(1);
  if (!panel.LoadConfig() || !panel.ErrorDetail().empty()) abort();
  if (form.Generations() != saved) abort();
  if (form.Memo->Lines().Text() + form.Grid->Cells(0, 0) + form.Edit->Text() +
          form.Rich->Lines().Text() !=
      text)
    abort();
  return 0;
}
