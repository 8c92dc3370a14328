// Runs the guide's panel program as a user would: once its form is up, types "Groceries",
// ticks the box and closes the window; then prints the state file the program left.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TenaxU.h"

int GuidePanelMain(int argc, char** argv);

namespace {
template <class T>
T* Find(TComponent& Owner, const std::string& Name) {
  for (int i = 0; i < Owner.ComponentCount(); ++i)
    if (Owner.Components(i)->Name() == Name) return dynamic_cast<T*>(Owner.Components(i));
  return nullptr;
}

void WorkTheForm() {
  // The first event the message loop delivers: the form has been shown and restored.
  QTimer::singleShot(0, [] {
    TCustomForm* form = Application->MainForm();
    auto* title = form ? Find<TEdit>(*form, "Title") : nullptr;
    auto* urgent = form ? Find<TCheckBox>(*form, "Urgent") : nullptr;
    if (!title || !urgent) {
      std::fprintf(stderr, "guide_panel: the form has no Title or Urgent\n");
      std::_Exit(2);
    }
    title->SetText("Groceries");
    urgent->SetChecked(true);
    form->Close();
  });
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WorkTheForm)

int main(int argc, char** argv) {
  if (const int result = GuidePanelMain(argc, argv); result != 0) return result;
  std::fputs(ReadFileBytes(ExpandIniFileName("Note.ini")).c_str(), stdout);
  return 0;
}
