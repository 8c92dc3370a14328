// The demonstration's entry point.
#include "TenaxU.h"

namespace {
// Stands in for the demonstration forms until they land.
class TPlaceholderForm : public TForm {
 public:
  explicit TPlaceholderForm(TComponent* AOwner) : TForm(AOwner) {
    TFormReader reader(*this);
    reader.Root([this] {
      SetName("Form1");
      SetCaption("Form1");
      SetBounds(0, 89, 636, 450);
    });
    reader.Add<TLabel>(this, "Label1", [](TLabel& l) {
      l.SetBounds(16, 16, 0, 0);
      l.SetCaption("Tenax: the demonstration forms are on their way.");
    });
    reader.Add<TButton>(this, "Button2", [](TButton& b) {
      b.SetBounds(16, 48, 89, 25);
      b.SetCaption("Finished");
      b.OnClick = [](TObject*) { Halt(0); };
    });
  }
};
}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  Application->Initialize();
  TPlaceholderForm* form = nullptr;
  Application->CreateForm(form);
  Application->Run();
  return 0;
}
