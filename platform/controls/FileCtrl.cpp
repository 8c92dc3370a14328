/*
 * Offers a single drive entry and matches a letter against each entry's first character, so "C"
 * and "c" both select "c: /".
 */
#include "controls/FileCtrl.h"

#include <cctype>

TDriveComboBox::TDriveComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetStyle(csDropDownList);
  Items().Add("c: /");
  SetItemIndex(0);
}

void TDriveComboBox::SetDrive(char Value) {
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(Value)));
  for (int i = 0; i < Items().Count(); ++i)
    if (Items().Get(i)[0] == lower) {
      FDrive = lower;
      SetItemIndex(i);
      return;
    }
}
