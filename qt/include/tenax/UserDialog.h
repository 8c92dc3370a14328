#pragma once
/// \file
/// The user selection dialog of a Keeper: the users in a list, the current one chosen; a name
/// field with Add, Delete for the chosen user, OK and Cancel. Refusals are shown in the dialog.
/// Keeper::selectUser() runs it and switches to the user chosen on OK.
#include <QDialog>
#include <memory>

#include "tenax/tenaxqt_export.h"

namespace Tenax {

class Keeper;

/// The user selection dialog of a Keeper.
///
/// Its texts are translatable in the context "Tenax::UserDialog". Its widgets are reached by
/// their object names: "userList", "nameEdit", "addButton", "deleteButton", "message" (why an
/// Add or Delete was refused) and "buttons" (OK and Cancel).
class TENAX_QT_EXPORT UserDialog : public QDialog {
  Q_OBJECT

 public:
  /// A dialog over keeper's users, the current one chosen.
  explicit UserDialog(Keeper& keeper, QWidget* parent = nullptr);
  ~UserDialog() override;
  /// The user chosen in the list; empty when none is.
  QString chosenUser() const;

 private:
  void fill(const QString& chosen);
  void addClicked();
  void deleteClicked();

  struct TENAX_QT_NO_EXPORT Private;
  std::unique_ptr<Private> d;
};

}  // namespace Tenax
