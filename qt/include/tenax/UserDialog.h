#pragma once
// The user selection dialog of a Keeper: the users in a list, the current one chosen; a name
// field with Add, Delete for the chosen user, OK and Cancel. Refusals are shown in the dialog.
// Keeper::selectUser() runs it and switches to the user chosen on OK.
#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Tenax {

class Keeper;

class UserDialog : public QDialog {
 public:
  explicit UserDialog(Keeper& keeper, QWidget* parent = nullptr);
  // The user chosen in the list; empty when none is.
  QString chosenUser() const;

  QListWidget* const userList;
  QLineEdit* const nameEdit;
  QPushButton* const addButton;
  QPushButton* const deleteButton;
  QLabel* const message;
  QDialogButtonBox* const buttons;

 private:
  void Fill(const QString& chosen);
  void AddClicked();
  void DeleteClicked();
  Keeper& keeper_;
};

}  // namespace Tenax
