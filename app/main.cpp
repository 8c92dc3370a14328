// The demonstration's entry point: the main form and the font preview, then the message loop.
// Both ways out (closing the main window, "Finished") end in the application's teardown,
// which hides the main form, so the panel saves.
#include <signal.h>

#include "FontForm.h"
#include "MainForm.h"

int main(int argc, char** argv) {
  // A file size limit (ulimit -f) then fails the write that meets it, which is reported, rather
  // than ending the process in the middle of a save.
  signal(SIGXFSZ, SIG_IGN);
  TApplication application(argc, argv);
  GetFormatSettings();
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->CreateForm(FontForm);
  Application->Run();
  return 0;
}
