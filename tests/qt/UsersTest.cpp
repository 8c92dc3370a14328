// Users: one state file each, the master file in the panel's layout, switching, the dialog.
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <filesystem>

#include "KeeperFixture.h"
#include "state/Users.h"
#include "tenax/UserDialog.h"

namespace {

struct Form {
  QWidget w;
  QLineEdit* edit = new QLineEdit(&w);
  Form() { edit->setObjectName("edit"); }
};

// The user dialog's widgets, by the object names it gives them.
struct DialogParts {
  explicit DialogParts(const QDialog* d)
      : userList(d->findChild<QListWidget*>("userList")),
        nameEdit(d->findChild<QLineEdit*>("nameEdit")),
        addButton(d->findChild<QPushButton*>("addButton")),
        deleteButton(d->findChild<QPushButton*>("deleteButton")),
        message(d->findChild<QLabel*>("message")),
        buttons(d->findChild<QDialogButtonBox*>("buttons")) {}
  // Adds a failure when one is missing; the caller then closes the dialog rather than hang.
  bool Complete() const {
    const bool all = userList && nameEdit && addButton && deleteButton && message && buttons;
    if (!all) ADD_FAILURE() << "the user dialog misses one of its named widgets";
    return all;
  }
  QListWidget* userList;
  QLineEdit* nameEdit;
  QPushButton* addButton;
  QPushButton* deleteButton;
  QLabel* message;
  QDialogButtonBox* buttons;
};

TEST_F(KeeperTest, EachUserHasAStateFileAndASwitchSavesAndRestores) {
  Form f;
  Tenax::Keeper k(&f.w, "app", Options());
  EXPECT_EQ(k.currentUser(), "");
  EXPECT_EQ(k.stateFile().toStdString(), File("app.ini"));
  f.edit->setText("nobody's");
  ASSERT_TRUE(k.addUser("Day Shift"));
  ASSERT_TRUE(k.addUser("Night Shift"));
  ASSERT_TRUE(k.switchUser("Day Shift"));
  EXPECT_EQ(k.stateFile().toStdString(), File("app-DayShift.INI"));
  EXPECT_EQ(f.edit->text(), "") << "a user without a state starts from the window as built";
  f.edit->setText("day");
  ASSERT_TRUE(k.switchUser("Night Shift"));
  f.edit->setText("night");
  ASSERT_TRUE(k.switchUser("Day Shift"));
  EXPECT_EQ(f.edit->text(), "day");
  ASSERT_TRUE(k.switchUser(""));
  EXPECT_EQ(f.edit->text(), "nobody's");
  ASSERT_TRUE(k.switchUser("Night Shift"));
  EXPECT_EQ(f.edit->text(), "night");

  // The master file of the application, in the panel's layout; a new keeper finds the current
  // user there.
  const std::string application = QCoreApplication::applicationName().toStdString();
  EXPECT_EQ(k.masterFile().toStdString(), File(application + "-users.ini"));
  TIniFile master(File(application + "-users.ini"));
  Tenax::state::TMasterRecord r;
  ASSERT_TRUE(Tenax::state::ReadMaster(master, application, r));
  EXPECT_EQ(r.Names, (std::vector<std::string>{"Day Shift", "Night Shift"}));
  EXPECT_EQ(r.FileNames, (std::vector<std::string>{application + "-DayShift.INI",
                                                   application + "-NightShift.INI"}));
  EXPECT_EQ(r.UserIndex, 1);
  EXPECT_EQ(r.IniFileName, application + "-NightShift.INI");
  Form g;
  Tenax::Keeper again(&g.w, "app", Options());
  EXPECT_EQ(again.currentUser(), "Night Shift");
  EXPECT_EQ(g.edit->text(), "night");
}

TEST_F(KeeperTest, BadUserNamesAreRefusedAndNothingChanges) {
  Form f;
  Tenax::Keeper k(&f.w, "app", Options());
  ASSERT_TRUE(k.addUser("Ann"));
  struct {
    QString name;
    const char* why;
  } cases[] = {
      {"", "A user needs a name."},
      {"   ", "A user needs a name."},
      {"ann", "There is a user \"Ann\" already."},
      {" Ann ", "There is a user \"Ann\" already."},
      {"a/b", "A user name cannot hold \"/\", \"\\\" or \":\"."},
      {"a:b", "A user name cannot hold \"/\", \"\\\" or \":\"."},
      {"a\nb", "A user name cannot hold a line break."},
      {"a\tb", "A user name cannot hold a control character."},
      {"a]b", "A user name cannot hold \"]\"."},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(k.addUser(c.name, &error)) << c.name.toStdString();
    EXPECT_EQ(error.toStdString(), c.why) << c.name.toStdString();
  }
  EXPECT_EQ(k.users(), QStringList{"Ann"});
  // Names that give the same file still get files of their own.
  ASSERT_TRUE(k.addUser("A nn"));
  ASSERT_TRUE(k.switchUser("A nn"));
  EXPECT_EQ(k.stateFile().toStdString(), File("app-Ann2.INI"));
}

TEST_F(KeeperTest, TheCurrentUserCannotBeDeletedOthersLeaveTheirFiles) {
  Form f;
  Tenax::Keeper k(&f.w, "app", Options());
  ASSERT_TRUE(k.addUser("Ann"));
  ASSERT_TRUE(k.addUser("Bob"));
  ASSERT_TRUE(k.switchUser("Ann"));
  f.edit->setText("ann's");
  ASSERT_TRUE(k.switchUser("Bob"));
  QString error;
  EXPECT_FALSE(k.deleteUser("Bob", &error));
  EXPECT_EQ(error, "\"Bob\" is the current user; choose another user first.");
  ASSERT_TRUE(k.deleteUser("Ann"));
  EXPECT_EQ(k.users(), QStringList{"Bob"});
  EXPECT_EQ(k.currentUser(), "Bob");
  EXPECT_TRUE(std::filesystem::exists(File("app-Ann.INI")));
}

TEST_F(KeeperTest, TheDialogAddsDeletesAndSwitches) {
  Form f;
  Tenax::Keeper k(&f.w, "app", Options());
  ASSERT_TRUE(k.addUser("Ann"));
  f.edit->setText("before");
  // Driven from inside its own modal loop, as a user would.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    auto* dialog = qobject_cast<Tenax::UserDialog*>(d);
    const DialogParts w(d);
    if (!w.Complete() || !dialog) {
      ADD_FAILURE() << "not a complete Tenax::UserDialog";
      return d->reject();
    }
    w.nameEdit->setText("ann");
    w.addButton->click();
    EXPECT_EQ(w.message->text(), "There is a user \"Ann\" already.");
    w.nameEdit->setText("Cy");
    w.addButton->click();
    EXPECT_EQ(w.userList->count(), 2);
    EXPECT_EQ(dialog->chosenUser(), "Cy");
    w.userList->setCurrentRow(0);
    w.deleteButton->click();
    EXPECT_EQ(w.userList->count(), 1);
    w.userList->setCurrentRow(0);
    w.buttons->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_TRUE(k.selectUser(&f.w));
  EXPECT_EQ(k.currentUser(), "Cy");
  EXPECT_EQ(k.users(), QStringList{"Cy"});
  // The state of no user was saved on the switch.
  k.switchUser("");
  EXPECT_EQ(f.edit->text(), "before");
}

}  // namespace

namespace {

// What the window shows is never given up for another user's state unless it is on disk.
TEST_F(KeeperTest, NoSwitchWhenTheCurrentStateCannotBeSaved) {
  Form f;
  Tenax::Keeper k(&f.w, "app", Options());
  ASSERT_TRUE(k.addUser("Ann"));
  ASSERT_TRUE(k.addUser("Bob"));
  ASSERT_TRUE(k.switchUser("Ann"));
  f.edit->setText("unsaved work");
  // Ann's state file cannot be replaced: a folder stands in its place.
  std::filesystem::create_directory(File("app-Ann.INI"));
  QString error;
  EXPECT_FALSE(k.switchUser("Bob", &error));
  EXPECT_TRUE(error.startsWith("The state of the current user could not be saved"))
      << error.toStdString();
  EXPECT_EQ(k.currentUser(), "Ann");
  EXPECT_EQ(f.edit->text(), "unsaved work");

  // A user whose saves keep failing can still be left: the failure is reported, Ann's files
  // stay as they were, and Bob's state is what Bob sees.
  error.clear();
  EXPECT_TRUE(k.switchUser("Bob", &error, Tenax::Keeper::UnsavedState::Abandon));
  EXPECT_TRUE(error.startsWith("The state of the current user could not be saved"))
      << error.toStdString();
  EXPECT_EQ(k.currentUser(), "Bob");
  EXPECT_EQ(f.edit->text(), "");
  EXPECT_TRUE(std::filesystem::is_directory(File("app-Ann.INI")));
  EXPECT_TRUE(std::filesystem::is_empty(File("app-Ann.INI")));
}

// A folder that another process holds: the switch waits for it once (the saves and the master
// file share the wait), is refused with the reason, and changes nothing; also when the state is
// given up, since the master file cannot be written either.
TEST_F(KeeperTest, AHeldFolderRefusesTheSwitchAndChangesNothing) {
  Form f;
  Tenax::Keeper k(&f.w, "app", Options());
  ASSERT_TRUE(k.addUser("Ann"));
  ASSERT_TRUE(k.addUser("Bob"));
  ASSERT_TRUE(k.switchUser("Ann"));
  f.edit->setText("Ann's");
  ASSERT_TRUE(k.save());
  const std::string master = ReadAll(k.masterFile().toStdString());
  f.edit->setText("Ann's unsaved");
  FolderHeldElsewhere other(Dir.Path());
  ASSERT_TRUE(other.Held());
  for (const auto unsaved :
       {Tenax::Keeper::UnsavedState::Refuse, Tenax::Keeper::UnsavedState::Abandon}) {
    QString error;
    EXPECT_FALSE(k.switchUser("Bob", &error, unsaved));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(k.currentUser(), "Ann");
    EXPECT_EQ(f.edit->text(), "Ann's unsaved");
  }
  EXPECT_EQ(other.Release(), 0);
  EXPECT_EQ(ReadAll(k.masterFile().toStdString()), master);
  Form g;
  Tenax::Keeper again(&g.w, "app", Options());
  EXPECT_EQ(g.edit->text(), "Ann's");
}

// A user's file is never the master file nor another user's; one user however the name is
// typed; a name the folder cannot take as a file is refused when added, with the reason.
TEST_F(KeeperTest, UserNamesNeverCostTheListOrAnotherUsersState) {
  const std::string application = QCoreApplication::applicationName().toStdString();
  Form f;
  Tenax::Keeper k(&f.w, QString::fromStdString(application), Options());
  ASSERT_TRUE(k.addUser("Ann"));
  ASSERT_TRUE(k.addUser("users.ini"));
  ASSERT_TRUE(k.switchUser("users.ini"));
  EXPECT_NE(k.stateFile(), k.masterFile());
  f.edit->setText("kept");
  ASSERT_TRUE(k.save());
  EXPECT_EQ(k.users(), (QStringList{"Ann", "users.ini"}));
  Form g;
  Tenax::Keeper again(&g.w, QString::fromStdString(application), Options());
  EXPECT_EQ(again.users(), (QStringList{"Ann", "users.ini"}));
  EXPECT_EQ(g.edit->text(), "kept");

  const QString composed = QString::fromUtf8("Zo\xC3\xAB"),
                decomposed = QString::fromUtf8("Zoe\xCC\x88");
  ASSERT_TRUE(k.addUser(decomposed));
  EXPECT_EQ(k.users().last(), composed) << "stored composed";
  QString error;
  EXPECT_FALSE(k.addUser(QString::fromUtf8("ZO\xC3\x8B"), &error));
  EXPECT_EQ(error, QStringLiteral("There is a user \"%1\" already.").arg(composed));
  ASSERT_TRUE(k.switchUser(decomposed));
  EXPECT_EQ(k.currentUser(), composed);

  error.clear();
  EXPECT_FALSE(k.addUser(QString(300, u'x'), &error));
  EXPECT_TRUE(error.endsWith("(File name too long).")) << error.toStdString();
  EXPECT_EQ(k.users().size(), 3);
}

// A master file edited to list itself as a user's file: that user's saves go elsewhere.
TEST_F(KeeperTest, AMasterFileListingItselfIsNeverWrittenOverByAUsersSave) {
  const std::string application = QCoreApplication::applicationName().toStdString();
  {
    TIniFile master(File(application + "-users.ini"));
    Tenax::state::TMasterRecord r;
    r.Names = {"Ann"};
    r.FileNames = {application + "-users.ini"};
    r.UserIndex = 0;
    r.IniFileName = r.FileNames[0];
    Tenax::state::WriteMaster(master, application, r);
    master.UpdateFile();
  }
  Form f;
  Tenax::Keeper k(&f.w, QString::fromStdString(application), Options());
  EXPECT_EQ(k.currentUser(), "Ann");
  EXPECT_NE(k.stateFile(), k.masterFile());
  f.edit->setText("Ann's");
  ASSERT_TRUE(k.save());
  Form g;
  Tenax::Keeper again(&g.w, QString::fromStdString(application), Options());
  EXPECT_EQ(again.users(), QStringList{"Ann"});
  EXPECT_EQ(g.edit->text(), "Ann's");
}

}  // namespace

namespace {

// Return in the name field adds, as Add does; the dialog never closes on it, a refusal is shown.
TEST_F(KeeperTest, ReturnInTheDialogsNameFieldAddsAndKeepsItOpen) {
  Form f;
  Tenax::Keeper k(&f.w, "app", Options());
  QStringList messages;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<Tenax::UserDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    const DialogParts w(dialog);
    if (!w.Complete()) return dialog->reject();
    const auto typeReturn = [&](const QString& name) {
      w.nameEdit->setText(name);
      w.nameEdit->setFocus();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(w.nameEdit, &press);
      messages << (dialog->isVisible() ? "open: " : "closed: ") + w.message->text();
    };
    typeReturn("Cy");
    typeReturn("");
    typeReturn("cy");
    w.buttons->button(QDialogButtonBox::Cancel)->click();
  });
  EXPECT_FALSE(k.selectUser(&f.w));
  EXPECT_EQ(messages, QStringList({"open: Cy has been added.", "open: A user needs a name.",
                                   "open: There is a user \"Cy\" already."}));
  EXPECT_EQ(k.users(), QStringList{"Cy"});
}

}  // namespace
