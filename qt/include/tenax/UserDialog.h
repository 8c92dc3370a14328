#pragma once
/// \file
/// The user selection dialog of a Keeper: the users in a list, the current one chosen; a name
/// field with Add, Delete for the chosen user, OK and Cancel. Refusals are shown in the dialog.
/// Keeper::selectUser() runs it and switches to the user chosen on OK.
#include <QDialog>

#include "tenax/tenaxqt_export.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Tenax {

class Keeper;

/// The user selection dialog of a Keeper.
class TENAX_QT_EXPORT UserDialog : public QDialog {
 public:
  /// A dialog over keeper's users, the current one chosen.
  explicit UserDialog(Keeper& keeper, QWidget* parent = nullptr);
  /// The user chosen in the list; empty when none is.
  QString chosenUser() const;

  /// The users.
  QListWidget* const userList;
  /// The name of a user to add.
  QLineEdit* const nameEdit;
  /// Adds the user nameEdit names.
  QPushButton* const addButton;
  /// Deletes the user chosen.
  QPushButton* const deleteButton;
  /// Shows why an Add or Delete was refused.
  QLabel* const message;
  /// OK and Cancel.
  QDialogButtonBox* const buttons;

 private:
  void Fill(const QString& chosen);
  void AddClicked();
  void DeleteClicked();
  Keeper& keeper_;
};

}  // namespace Tenax
