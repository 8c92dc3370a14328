// The demonstration's entry point: the main form and the font preview, then the message loop.
// Both ways out (closing the main window, "Finished") end in the application's teardown,
// which hides the main form, so the panel saves.
#include "FontForm.h"
#include "MainForm.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  GetFormatSettings();
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->CreateForm(FontForm);
  Application->Run();
  return 0;
}
