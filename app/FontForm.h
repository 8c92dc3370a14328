#pragma once
// The print-font preview: two sample lines in the fonts chosen on the print settings page.
#include "TenaxU.h"

class TFontForm : public TForm {
 public:
  explicit TFontForm(TComponent* AOwner);

  TLabel* Head = nullptr;
  TLabel* Body = nullptr;
  TBitBtn* BitBtn1 = nullptr;
};
