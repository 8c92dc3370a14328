/*
 * Lets someone pick, add or delete a user of a Keeper, which owns the list; the dialog shows a
 * copy that fill() reads anew after each successful change. Additions and deletions reach the
 * keeper at once, so Cancel does not undo them. Accepting only closes the dialog: it does not
 * switch the keeper's user, and the caller reads the choice from chosenUser(). The keeper is held
 * by reference and must outlive the dialog.
 */
#include "tenax/UserDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "tenax/Keeper.h"

namespace Tenax {

namespace {

// Return in the name field adds the user, as Add does, and the dialog stays open: the key never
// reaches the default button, which would close the dialog and drop the name.
class ReturnAdds : public QObject {
 public:
  ReturnAdds(QObject* parent, std::function<void()> add) : QObject(parent), m_add(std::move(add)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    // Qt sends ShortcutOverride before the key press; accepting it claims the key for the field,
    // so no shortcut takes it. The user is added on KeyPress alone, or one stroke would add twice.
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    if (e->type() == QEvent::KeyPress) m_add();
    e->accept();
    return true;
  }

 private:
  std::function<void()> m_add;
};

}  // namespace

// The widgets are the dialog's children and go with it; these are views of them.
struct UserDialog::Private {
  explicit Private(Keeper& k) : keeper(k) {}
  Keeper& keeper;
  QListWidget* userList = nullptr;
  QLineEdit* nameEdit = nullptr;
  QPushButton* addButton = nullptr;
  QPushButton* deleteButton = nullptr;
  QLabel* message = nullptr;
  QDialogButtonBox* buttons = nullptr;
};

UserDialog::UserDialog(Keeper& keeper, QWidget* parent)
    : QDialog(parent), d(std::make_unique<Private>(keeper)) {
  setWindowTitle(tr("Select User"));
  d->userList = new QListWidget;
  d->userList->setObjectName("userList");
  d->nameEdit = new QLineEdit;
  d->nameEdit->setObjectName("nameEdit");
  d->nameEdit->setPlaceholderText(tr("New user's name"));
  d->addButton = new QPushButton(tr("&Add"));
  d->addButton->setObjectName("addButton");
  d->deleteButton = new QPushButton(tr("&Delete"));
  d->deleteButton->setObjectName("deleteButton");
  d->message = new QLabel;
  d->message->setObjectName("message");
  d->message->setWordWrap(true);
  d->buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  d->buttons->setObjectName("buttons");
  auto* label = new QLabel(tr("&Users:"));
  label->setObjectName("usersLabel");
  label->setBuddy(d->userList);

  // The widgets were made without a parent; this layout, installed on the dialog, makes them its
  // children as they are added.
  auto* layout = new QGridLayout(this);
  layout->addWidget(label, 0, 0, 1, 2);
  layout->addWidget(d->userList, 1, 0, 1, 2);
  layout->addWidget(d->nameEdit, 2, 0);
  layout->addWidget(d->addButton, 2, 1);
  layout->addWidget(d->deleteButton, 3, 1);
  layout->addWidget(d->message, 4, 0, 1, 2);
  layout->addWidget(d->buttons, 5, 0, 1, 2);
  // Push buttons in a dialog are auto-default unless told otherwise, and Return could then press
  // Add or Delete when one has the focus.
  d->addButton->setAutoDefault(false);
  d->deleteButton->setAutoDefault(false);

  connect(d->addButton, &QPushButton::clicked, this, [this] { addClicked(); });
  d->nameEdit->installEventFilter(new ReturnAdds(d->nameEdit, [this] { addClicked(); }));
  connect(d->deleteButton, &QPushButton::clicked, this, [this] { deleteClicked(); });
  connect(d->userList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  // Tied to the button, not the dialog: the list may still signal while the dialog's children
  // are being deleted, after d is gone.
  connect(d->userList, &QListWidget::currentRowChanged, d->deleteButton,
          [button = d->deleteButton](int row) { button->setEnabled(row >= 0); });
  connect(d->buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
  connect(d->buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
  fill(d->keeper.currentUser());
}

UserDialog::~UserDialog() = default;

QString UserDialog::chosenUser() const {
  // Null when no row is current, which deleteClicked() takes as nothing to do.
  const QListWidgetItem* i = d->userList->currentItem();
  return i ? i->text() : QString();
}

void UserDialog::fill(const QString& chosen) {
  d->userList->clear();
  d->userList->addItems(d->keeper.users());
  const auto found = d->userList->findItems(chosen, Qt::MatchExactly);
  d->userList->setCurrentItem(found.isEmpty() ? nullptr : found.front());
  // Set here as well as by the signal, which stays silent when the current row does not change, as
  // with an empty list at the start.
  d->deleteButton->setEnabled(d->userList->currentItem() != nullptr);
}

void UserDialog::addClicked() {
  QString error;
  const QString name = d->nameEdit->text().trimmed();
  // The keeper decides whether the name will do. On refusal the field keeps its text, so the name
  // can be corrected.
  if (!d->keeper.addUser(name, &error)) {
    d->message->setText(error);
    return;
  }
  d->message->setText(tr("%1 has been added.").arg(name));
  d->nameEdit->clear();
  fill(name);
}

void UserDialog::deleteClicked() {
  const QString name = chosenUser();
  if (name.isEmpty()) return;
  QString error;
  if (!d->keeper.deleteUser(name, &error)) {
    d->message->setText(error);
    return;
  }
  d->message->setText(tr("%1 has been deleted; the user's files stay.").arg(name));
  // The deleted name is no longer there to select, so the selection returns to the keeper's
  // current user, or to none if the list lacks it.
  fill(d->keeper.currentUser());
}

}  // namespace Tenax
