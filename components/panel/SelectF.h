#pragma once
// The user selection dialog. It has no handlers of its own: the panel that shows it installs
// its reactions on the controls.
#include "Platform.h"

class TSelectF : public TForm {
 public:
  explicit TSelectF(TComponent* AOwner);

  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TListBox* SelList = nullptr;
  TBitBtn* BitBtn1 = nullptr;
  TBitBtn* BitBtn2 = nullptr;
  TEdit* Edit1 = nullptr;
  TEdit* Edit2 = nullptr;
  TBitBtn* AddButton = nullptr;
  TBitBtn* DeleteButton = nullptr;
};
