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

UserDialog::UserDialog(Keeper& keeper, QWidget* parent)
    : QDialog(parent),
      userList(new QListWidget),
      nameEdit(new QLineEdit),
      addButton(new QPushButton(tr("&Add"))),
      deleteButton(new QPushButton(tr("&Delete"))),
      message(new QLabel),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)),
      keeper_(keeper) {
  setWindowTitle(tr("Select User"));
  userList->setObjectName("userList");
  nameEdit->setObjectName("nameEdit");
  nameEdit->setPlaceholderText(tr("New user's name"));
  message->setWordWrap(true);
  message->setObjectName("message");
  auto* layout = new QGridLayout(this);
  auto* label = new QLabel(tr("&Users:"));
  label->setBuddy(userList);
  layout->addWidget(label, 0, 0, 1, 2);
  layout->addWidget(userList, 1, 0, 1, 2);
  layout->addWidget(nameEdit, 2, 0);
  layout->addWidget(addButton, 2, 1);
  layout->addWidget(deleteButton, 3, 1);
  layout->addWidget(message, 4, 0, 1, 2);
  layout->addWidget(buttons, 5, 0, 1, 2);
  addButton->setAutoDefault(false);
  deleteButton->setAutoDefault(false);
  connect(addButton, &QPushButton::clicked, this, [this] { AddClicked(); });
  nameEdit->installEventFilter(new ReturnAdds(nameEdit, [this] { AddClicked(); }));
  connect(deleteButton, &QPushButton::clicked, this, [this] { DeleteClicked(); });
  connect(userList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(userList, &QListWidget::currentRowChanged, this,
          [this](int row) { deleteButton->setEnabled(row >= 0); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
  Fill(keeper_.currentUser());
}

QString UserDialog::chosenUser() const {
  const QListWidgetItem* i = userList->currentItem();
  return i ? i->text() : QString();
}

void UserDialog::Fill(const QString& chosen) {
  userList->clear();
  userList->addItems(keeper_.users());
  const auto found = userList->findItems(chosen, Qt::MatchExactly);
  userList->setCurrentItem(found.isEmpty() ? nullptr : found.front());
  deleteButton->setEnabled(userList->currentItem() != nullptr);
}

void UserDialog::AddClicked() {
  QString error;
  const QString name = nameEdit->text().trimmed();
  if (!keeper_.addUser(name, &error)) {
    message->setText(error);
    return;
  }
  message->setText(tr("%1 has been added.").arg(name));
  nameEdit->clear();
  Fill(name);
}

void UserDialog::DeleteClicked() {
  const QString name = chosenUser();
  if (name.isEmpty()) return;
  QString error;
  if (!keeper_.deleteUser(name, &error)) {
    message->setText(error);
    return;
  }
  message->setText(tr("%1 has been deleted; the user's files stay.").arg(name));
  Fill(keeper_.currentUser());
}

}  // namespace Tenax
