#pragma once
// List boxes whose items carry check marks.
#include "controls/StdCtrls.h"

class TCheckListBox : public TCustomListBox {
 public:
  explicit TCheckListBox(TComponent* AOwner);
  TCheckBoxState State(int Index) const;
  void SetState(int Index, TCheckBoxState Value);
  bool Checked(int Index) const { return State(Index) == cbChecked; }
  void SetChecked(int Index, bool Value) { SetState(Index, Value ? cbChecked : cbUnchecked); }
  // Whether the user's clicks may set the grayed state.
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value);
  // Runs when the user changes an item's check mark.
  TNotifyEvent OnClickCheck;

 private:
  bool FAllowGrayed = false;
};
