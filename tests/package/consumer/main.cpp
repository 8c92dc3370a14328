/*
 * Gives an edit on a form a text and exits 0 only if it reads back unchanged.
 */
#include <tenax/TenaxU.h>

#include <cstdio>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetText("linked");
  std::puts(edit->Text().c_str());
  return edit->Text() == "linked" ? 0 : 1;
}
