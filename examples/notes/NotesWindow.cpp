#include "NotesWindow.h"

#include <tenax/Keeper.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "ui_NotesWindow.h"

NotesWindow::NotesWindow(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::NotesWindow>()), userLabel_(new QLabel) {
  ui_->setupUi(this);
  userLabel_->setObjectName("userLabel");
  statusBar()->addPermanentWidget(userLabel_);

  // The contents a real application would load from its data; the keeper keeps what the user
  // did with them (ticks, selection, the current item, open branches, cells typed in).
  for (const char* name : {"Inbox", "Journal", "Recipes", "Travel", "Reading list"}) {
    auto* item = new QListWidgetItem(tr(name), ui_->notebookList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  for (const char* part : {"Plans", "Meetings", "Archive"}) {
    auto* top = new QTreeWidgetItem(ui_->outlineTree, {tr(part)});
    for (const char* when : {"This week", "Later"}) new QTreeWidgetItem(top, {tr(when)});
  }
  // The archive: a model of the application's own, sorted through a proxy. Titles repeat, so the
  // view's tenaxItemKeyRole (set in Designer) makes the keeper know the notes by their ids.
  auto* archive = new QStandardItemModel(this);
  archive->setHorizontalHeaderLabels({tr("Note"), tr("Words")});
  int id = 0;
  for (int year : {2024, 2025, 2026}) {
    auto* yearItem = new QStandardItem(QString::number(year));
    yearItem->setData(QString::number(year), Qt::UserRole);
    for (const char* month : {"January", "April", "September"}) {
      auto* monthItem = new QStandardItem(tr(month));
      monthItem->setData(QString("%1-%2").arg(year).arg(month), Qt::UserRole);
      for (const char* title : {"Untitled", "Groceries", "Untitled"}) {
        auto* note = new QStandardItem(tr(title));
        note->setData(QString("note-%1").arg(++id), Qt::UserRole);
        monthItem->appendRow({note, new QStandardItem(QString::number(id * 37 % 500))});
      }
      yearItem->appendRow(monthItem);
    }
    archive->appendRow(yearItem);
  }
  auto* sorted = new QSortFilterProxyModel(this);
  sorted->setSourceModel(archive);
  ui_->archiveTree->setModel(sorted);
  ui_->taskTable->setRowCount(6);
  ui_->taskTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  ui_->splitter->setStretchFactor(1, 3);
  ui_->reminderDate->setDate(QDate::currentDate());

  connect(ui_->actionQuit, &QAction::triggered, this, &QWidget::close);
  connect(ui_->actionWordWrap, &QAction::toggled, this, [this](bool on) {
    ui_->noteEdit->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    ui_->scratchPad->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
  connect(ui_->actionSwitchUser, &QAction::triggered, this, [this] {
    if (keeper_) keeper_->selectUser(this);
  });

  // Made in code, after the form: named, so the keeper keeps them.
  QAction* settings = new QAction(tr("S&ettings…"), this);
  settings->setObjectName("actionSettings");
  ui_->menuFile->insertAction(ui_->actionQuit, settings);
  connect(settings, &QAction::triggered, this, &NotesWindow::editSettings);
  QAction* showContacts = new QAction(tr("&Contacts"), this);
  showContacts->setObjectName("actionContacts");
  ui_->menuView->addAction(showContacts);
  connect(showContacts, &QAction::triggered, this, [this] {
    contacts()->show();
    contacts()->raise();
  });
  // Back to the window as built: docks, tool bar, splitter, columns and pages; the notes stay.
  QAction* resetLayout = new QAction(tr("&Reset Layout"), this);
  ui_->menuView->addSeparator();
  ui_->menuView->addAction(resetLayout);
  connect(resetLayout, &QAction::triggered, this, [this] {
    if (keeper_) keeper_->reset(Tenax::Keeper::ResetScope::Layout);
  });
}

QWidget* NotesWindow::contacts() {
  if (contacts_) return contacts_;
  // A window of its own under the main window: the keeper keeps its geometry and fields, and
  // restores them as it appears.
  contacts_ = new QWidget(this, Qt::Window);
  contacts_->setObjectName("contacts");
  contacts_->setWindowTitle(tr("Contacts"));
  auto* layout = new QVBoxLayout(contacts_);
  contactSearch_ = new QLineEdit;  // no name: kept under a key below
  contactSearch_->setPlaceholderText(tr("Search contacts"));
  auto* list = new QListWidget;
  list->setObjectName("contactList");
  list->addItems({tr("Ann Archer"), tr("Bob Baker"), tr("Cy Cooper")});
  layout->addWidget(contactSearch_);
  layout->addWidget(list);
  contacts_->resize(280, 320);
  if (keeper_) keeper_->keep(contactSearch_, "contactSearch");
  return contacts_;
}

void NotesWindow::editSettings() {
  // A dialog with a keeper of its own: its values are kept when it is accepted, its place
  // however it ends; made anew on each open, it gets both back.
  QDialog dialog(this);
  dialog.setObjectName("settings");
  dialog.setWindowTitle(tr("Settings"));
  auto* signature = new QLineEdit;
  signature->setObjectName("signature");
  auto* confirm = new QCheckBox(tr("Ask before deleting a note"));
  confirm->setObjectName("confirmDelete");
  confirm->setChecked(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* form = new QFormLayout(&dialog);
  form->addRow(tr("&Signature:"), signature);
  form->addRow(confirm);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  new Tenax::Keeper(&dialog, "settings");
  dialog.exec();
}

NotesWindow::~NotesWindow() = default;

void NotesWindow::setKeeper(Tenax::Keeper* keeper) {
  keeper_ = keeper;
  connect(keeper_, &Tenax::Keeper::userChanged, this, &NotesWindow::showUser);
  if (contacts_) keeper_->keep(contactSearch_, "contactSearch");
  showUser();
}

void NotesWindow::showUser() {
  const QString user = keeper_ ? keeper_->currentUser() : QString();
  userLabel_->setText(user.isEmpty() ? tr("No user chosen") : tr("User: %1").arg(user));
}
