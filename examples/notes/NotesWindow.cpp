#include "NotesWindow.h"

#include <tenax/Keeper.h>

#include <QLabel>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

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
    if (!keeper_) return;
    keeper_->selectUser(this);
    showUser();
  });
}

NotesWindow::~NotesWindow() = default;

void NotesWindow::setKeeper(Tenax::Keeper* keeper) {
  keeper_ = keeper;
  showUser();
}

void NotesWindow::showUser() {
  const QString user = keeper_ ? keeper_->currentUser() : QString();
  userLabel_->setText(user.isEmpty() ? tr("No user chosen") : tr("User: %1").arg(user));
}
