/*
 * Builds a small form with two sample labels and an OK button. The labels get no font here:
 * TForm1::Button1Click assigns both just before it shows the form modally.
 */
#include "FontForm.h"

TFontForm::TFontForm(TComponent* AOwner) : TForm(AOwner) {
  TFormReader reader(*this);
  reader.Root([this] {
    SetName("FontForm");
    SetCaption("FontForm");
    SetBounds(240, 227, 317, 179);
  });
  Head = reader.Add<TLabel>(this, "Head", [](TLabel& l) {
    l.SetBounds(64, 24, 0, 0);
    l.SetCaption("We will print headings like this");
  });
  Body = reader.Add<TLabel>(this, "Body", [](TLabel& l) {
    l.SetBounds(64, 56, 0, 0);
    l.SetCaption("We will print mainbody like this.");
  });
  BitBtn1 = reader.Add<TBitBtn>(this, "BitBtn1", [](TBitBtn& b) {
    b.SetBounds(96, 96, 75, 25);
    b.SetKind(bkOK);
  });
}
