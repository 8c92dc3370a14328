#pragma once
/// \file
/// List boxes whose items carry check marks.
#include "tenax/platform/controls/StdCtrls.h"
#include "tenax/tenaxplatform_export.h"

/// A list box whose items carry check marks.
class TENAX_PLATFORM_EXPORT TCheckListBox : public TCustomListBox {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCheckListBox(TComponent* AOwner);
  ///@{
  /// The check state of the item at Index.
  TCheckBoxState State(int Index) const;
  void SetState(int Index, TCheckBoxState Value);
  ///@}
  ///@{
  /// Whether the item at Index is checked.
  bool Checked(int Index) const { return State(Index) == cbChecked; }
  void SetChecked(int Index, bool Value) { SetState(Index, Value ? cbChecked : cbUnchecked); }
  ///@}
  ///@{
  /// Whether the user's clicks may set the grayed state.
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value);
  ///@}
  /// Runs when the user changes an item's check mark.
  TNotifyEvent OnClickCheck;

 private:
  bool FAllowGrayed = false;
};
