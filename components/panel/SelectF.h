#pragma once
/// \file
/// The user selection dialog. It has no handlers of its own: the panel that shows it installs
/// its reactions on the controls.
#include "tenax/platform/Platform.h"
#include "tenax/tenax_export.h"

/// The user selection dialog: the users in a list, a name and a file name to add one, OK and
/// Cancel. Its controls are public so that the panel, and tests, can work them.
class TENAX_EXPORT TSelectF : public TForm {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TSelectF(TComponent* AOwner);

  /// "New User", over the name field.
  TLabel* Label1 = nullptr;
  /// "New User's File Name", over the file name field.
  TLabel* Label2 = nullptr;
  /// The users, the current one selected.
  TListBox* SelList = nullptr;
  /// OK: switches to the user selected.
  TBitBtn* BitBtn1 = nullptr;
  /// Cancel: leaves the current user.
  TBitBtn* BitBtn2 = nullptr;
  /// The name of a user to add.
  TEdit* Edit1 = nullptr;
  /// The state file of the user to add (filled in from the name).
  TEdit* Edit2 = nullptr;
  /// Adds the user Edit1 and Edit2 name.
  TBitBtn* AddButton = nullptr;
  /// Deletes the user selected.
  TBitBtn* DeleteButton = nullptr;
};
