// A whole application: dialogs, widgets added later or kept by key, windows of their own, users
// shared by every keeper, a new user starting from the defaults, the application's own folder
// and the files an earlier version left in its one folder. Each round trip reads the files
// anew, as the next start would.
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <filesystem>

#include "KeeperFixture.h"
#include "state/Users.h"

namespace {

using Tenax::NotKept;

// The test dialog most cases here share. Values are looked for again by object name, so both the
// dialog and its line get fixed ones, which lets a dialog made anew find what an earlier one left.
struct SettingsDialog : QDialog {
  QLineEdit* signature = new QLineEdit(this);
  SettingsDialog() {
    setObjectName("settings");
    signature->setObjectName("signature");
    (new QVBoxLayout(this))->addWidget(signature);
  }
};

// The event goes through the dialog's own key handling, where QDialog turns Esc into reject().
// sendEvent is synchronous and doesn't take the event over, so one on the stack will do, and the
// dialog has finished on return.
void PressEscape(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// However a dialog finishes, its geometry is kept; its values when it is accepted, or always.
TEST_F(KeeperTest, ADialogIsSavedWhenItFinishes) {
  using DV = Tenax::KeeperOptions::DialogValues;
  // One row for each way to finish. Only valuesKept differs in what is expected: the geometry must
  // come back in every row, even after Cancel.
  struct {
    const char* how;
    std::function<void(QDialog&)> finish;
    DV values;
    bool valuesKept;
  } cases[] = {
      {"OK", [](QDialog& d) { d.accept(); }, DV::OnAccept, true},
      {"Cancel", [](QDialog& d) { d.reject(); }, DV::OnAccept, false},
      {"Esc", [](QDialog& d) { PressEscape(&d); }, DV::OnAccept, false},
      {"close button", [](QDialog& d) { d.close(); }, DV::OnAccept, false},
      {"done(Accepted)", [](QDialog& d) { d.done(QDialog::Accepted); }, DV::OnAccept, true},
      {"Cancel, values always", [](QDialog& d) { d.reject(); }, DV::Always, true},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    auto options = Options();
    options.dialogValues = c.values;
    // The round is counted up here, before the rectangle uses it: the first round gets "dialog1"
    // and (121, 90, 321, 140). Name and place differ in each round, so no round can pass on what
    // another one saved.
    const QString name = QString("dialog%1").arg(++round);
    const QRect where(120 + round, 90, 320 + round, 140);
    {
      SettingsDialog d;
      new Tenax::Keeper(&d, name, options);  // goes with the dialog
      d.show();
      d.setGeometry(where);
      d.signature->setText("Regards");
      c.finish(d);
      ASSERT_FALSE(d.isVisible());
    }
    // Made anew, as most dialogs are on each open.
    SettingsDialog again;
    // Values and geometry are checked straight after this, without a show(), so the constructor
    // itself must restore a dialog whose widgets are already there.
    auto* keeper = new Tenax::Keeper(&again, name, options);
    EXPECT_EQ(again.signature->text(), c.valuesKept ? "Regards" : "");
    EXPECT_EQ(again.geometry(), where);
    EXPECT_EQ(keeper->parent(), &again);
  }
}

TEST_F(KeeperTest, ADialogShownAgainShowsWhatWasKeptNotWhatWasCancelled) {
  SettingsDialog d;
  new Tenax::Keeper(&d, "reused", Options());
  d.show();
  d.signature->setText("kept");
  d.accept();
  d.show();
  d.signature->setText("cancelled");
  d.reject();
  // reject() leaves "cancelled" standing in the line edit, and no new keeper is made here. Only a
  // restore on showing can bring "kept" back.
  d.show();
  EXPECT_EQ(d.signature->text(), "kept");
}

// A tab built on demand and rows of a form added at run time.
struct MailWindow {
  // Declared first because the initializers below take &w as parent. The window owns all the
  // widgets; the pointers only borrow them.
  QWidget w;
  QTabWidget* tabs = new QTabWidget(&w);
  QFormLayout* rows;
  QWidget* rowBox = new QWidget(&w);
  MailWindow() {
    w.setObjectName("mail");
    tabs->setObjectName("tabs");
    rowBox->setObjectName("rows");
    rows = new QFormLayout(rowBox);
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(tabs);
    layout->addWidget(rowBox);
    tabs->addTab(new QLabel("inbox"), "Inbox");
  }
  // The tab widget takes the page over and the page owns the line, so the pointer returned is
  // valid only as long as the window. "Inbox" holds index 0, so this page gets index 1.
  QLineEdit* addComposeTab() {
    auto* page = new QWidget;  // built whole, then added
    auto* to = new QLineEdit(page);
    to->setObjectName("to");
    page->setObjectName("compose");
    (new QVBoxLayout(page))->addWidget(to);
    tabs->addTab(page, "Compose");  // not shown until chosen
    return to;
  }
  // The name is set before the row is added, so the line already has it when it arrives under the
  // window. The layout gives the line its parent, rowBox.
  QLineEdit* addRow(const QString& name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    rows->addRow(name, e);
    return e;
  }
};

TEST_F(KeeperTest, WidgetsAddedLaterAreRestoredAsTheyAppearOnceEach) {
  {
    MailWindow m;
    // Declared after the window, so it is destroyed first. A keeper is a child of its window, and
    // a window that went first would try to delete this one, which is on the stack.
    Tenax::Keeper k(&m.w, "late", Options());
    m.w.show();
    m.addComposeTab()->setText("ann@example.org");
    // Chooses the page that won't exist yet when the next keeper is made: index 1 can be restored
    // only after addComposeTab() has run again.
    m.tabs->setCurrentIndex(1);
    m.addRow("cc")->setText("bob@example.org");
    m.w.close();
  }
  MailWindow m;
  auto o = Options();
  o.saveOnChangeDelayMs = 0;
  Tenax::Keeper k(&m.w, "late", o);
  m.w.show();
  QLineEdit* to = m.addComposeTab();
  QLineEdit* cc = m.addRow("cc");
  // Restored before they are first shown.
  QString seenAtShow;
  // Notes the text at the moment of showing. The cast holds because the filter is installed on a
  // line edit only, and returning false lets the event go on to the widget.
  struct AtShow : QObject {
    QString* seen;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show) *seen = static_cast<QLineEdit*>(o)->text();
      return false;
    }
  } atShow;
  atShow.seen = &seenAtShow;
  // A widget added to the layout of a visible window is shown from the event loop, not by
  // addRow(), so a filter installed now still sees the first Show.
  cc->installEventFilter(&atShow);
  QApplication::processEvents();
  EXPECT_EQ(to->text(), "ann@example.org");
  EXPECT_EQ(cc->text(), "bob@example.org");
  EXPECT_EQ(m.tabs->currentIndex(), 1) << "the page kept, once the tab is there";
  EXPECT_EQ(seenAtShow, "bob@example.org");
  // Once each: a later arrival restores nothing the user has changed since.
  to->setText("typed since");
  // Only here to be a further arrival: whatever the keeper does for a new widget must leave "to",
  // already restored, alone.
  m.addRow("bcc");
  QApplication::processEvents();
  EXPECT_EQ(to->text(), "typed since");
  // Watched like the others: the change is saved. (Saves on change of what came before are
  // settled first: their commits are told as they end.)
  ASSERT_TRUE(k.save());
  int saves = 0;
  // Counts failed saves too. The wait below ends at the first one told, and the file then shows
  // whether the change got there.
  k.setSavedHandler([&](bool) { ++saves; });
  cc->setText("changed");
  while (saves == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Sections follow the object names down from the keeper's name: "cc" inside "rows" of keeper
  // "late" is the section late\rows\cc.
  TIniFile ini(k.stateFile().toStdString());
  EXPECT_EQ(ini.ReadString("late\\rows\\cc", "TEXT", ""), "changed");
}

// A keeper as a plain member of its window, made before the widgets are.
struct MemberWindow : QMainWindow {
  Tenax::Keeper keeper;
  QLineEdit* edit;
  // The keeper is built in the initializer list, when the window has no child widgets and not yet
  // its size. It can find the line only by watching for it.
  explicit MemberWindow(const Tenax::KeeperOptions& o) : keeper(this, "member", o) {
    edit = new QLineEdit(this);  // what setupUi would do
    edit->setObjectName("edit");
    setCentralWidget(edit);
    resize(400, 300);
  }
};

TEST_F(KeeperTest, AKeeperMadeBeforeItsWindowsWidgetsKeepsThem) {
  {
    MemberWindow w(Options());
    w.show();
    w.edit->setText("kept");
    w.setGeometry(50, 60, 500, 350);
    w.close();
  }
  MemberWindow w(Options());
  // The constructor's resize(400, 300) ran after the keeper was made, so a restore done only in
  // the keeper's constructor would have been overwritten. The 500 by 350 has to come back later,
  // by the time the window is shown.
  w.show();
  EXPECT_EQ(w.edit->text(), "kept");
  EXPECT_EQ(w.size(), QSize(500, 350));
}

TEST_F(KeeperTest, KeepKeepsAnUnnamedWidgetUnderItsKey) {
  QWidget w;
  auto* unnamed = new QLineEdit(&w);
  auto* other = new QLineEdit(&w);
  {
    Tenax::Keeper k(&w, "keyed", Options());
    k.keep(unnamed, "subject");
    unnamed->setText("Hello");
    other->setText("never kept");
    ASSERT_TRUE(k.save());
    // "other" is the second line edit of the window. It would be reported as number 2 only if the
    // one kept by key were still counted before it.
    for (const auto& d : k.diagnostics())
      EXPECT_NE(d.path, "QLineEdit#2") << "the kept one is not counted among the unnamed";
  }
  // The same widgets serve the second keeper, so they are emptied first: text found in them
  // afterwards can only come from the file.
  unnamed->clear();
  other->clear();
  Tenax::Keeper k(&w, "keyed", Options());
  k.keep(unnamed, "subject");  // restored at once
  EXPECT_EQ(unnamed->text(), "Hello");
  EXPECT_EQ(other->text(), "");
  TIniFile ini(k.stateFile().toStdString());
  EXPECT_EQ(ini.ReadString("keyed\\subject", "KIND", ""), "LineEdit");
}

TEST_F(KeeperTest, BadKeepCallsAreRefusedWithAWarningAndKeepNothing) {
  QWidget w, elsewhere;
  auto* a = new QLineEdit(&w);
  auto* b = new QLineEdit(&w);
  auto* outside = new QLineEdit(&elsewhere);
  Tenax::Keeper k(&w, "bad", Options());
  k.keep(a, "a");
  // In order: no widget, an empty key, a blank key, a key with a bracket, a key that differs from
  // "a" only in case, a widget kept already, a widget of another window, and the kept window
  // itself.
  struct {
    QWidget* widget;
    QString key;
    NotKept why;
  } cases[] = {
      {nullptr, "x", NotKept::Refused}, {b, "", NotKept::Refused},
      {b, "  ", NotKept::Refused},      {b, "a]", NotKept::Refused},
      {b, "A", NotKept::DuplicateName}, {a, "again", NotKept::DuplicateName},
      {outside, "o", NotKept::Refused}, {&w, "self", NotKept::Refused},
  };
  for (const auto& c : cases) k.keep(c.widget, c.key);
  QList<Tenax::Diagnostic> refused;
  // The unnamed widgets may be reported too, so only what keep() itself said is picked out. The
  // order is that of the calls, which pairs refused[i] with cases[i].
  for (const auto& d : k.diagnostics())
    if (d.detail.startsWith("keep(): ")) refused << d;
  // An ASSERT, because the loop below indexes refused by the number of cases.
  ASSERT_EQ(refused.size(), std::size(cases)) << Lines(k.diagnostics()).join("\n").toStdString();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(refused[i].reason, cases[i].why) << i;
    EXPECT_EQ(refused[i].severity, Tenax::Diagnostic::Severity::Warning) << i;
  }
  a->setText("a's");
  b->setText("b's");
  outside->setText("outside");
  ASSERT_TRUE(k.save());
  TIniFile ini(k.stateFile().toStdString());
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.Count(), 2) << "only the window and a";
  EXPECT_EQ(ini.ReadString("bad\\a", "TEXT", ""), "a's");
}

TEST_F(KeeperTest, AWindowOfItsOwnUnderTheKeptWindowKeepsItsGeometry) {
  const QRect where(100, 80, 300, 200);
  {
    QWidget main;
    // With Qt::Window a child is a window of its own with a place on the screen, though its parent
    // still owns it.
    auto* contacts = new QWidget(&main, Qt::Window);
    contacts->setObjectName("contacts");
    Tenax::Keeper k(&main, "windows", Options());
    main.show();
    contacts->show();
    contacts->setGeometry(where);
    main.close();
  }
  QWidget main;
  auto* contacts = new QWidget(&main, Qt::Window);
  contacts->setObjectName("contacts");
  Tenax::Keeper k(&main, "windows", Options());
  EXPECT_EQ(contacts->geometry(), where);
  // Made later, it comes back too, before it is shown.
  auto* late = new QWidget(&main, Qt::Window);
  late->setObjectName("contacts2");
  late->setGeometry(where.translated(30, 20));
  late->show();
  late->close();
  main.close();
  QWidget again;
  // The first keeper is still alive here, so the geometry must have been written by the closes
  // above and not only at that keeper's end.
  Tenax::Keeper k2(&again, "windows", Options());
  auto* found = new QWidget(&again, Qt::Window);
  found->setObjectName("contacts2");
  found->show();
  EXPECT_EQ(found->geometry(), where.translated(30, 20));
}

TEST_F(KeeperTest, ANewUserStartsFromTheApplicationsDefaultsNeverAnotherUsersValues) {
  QWidget w;
  // The text given before the keeper is made is the application's default, the one a user without
  // saved values must see.
  auto* draft = new QLineEdit("Dear ...", &w);
  draft->setObjectName("draft");
  Tenax::Keeper k(&w, "defaults", Options());
  ASSERT_TRUE(k.addUser("Ann"));
  ASSERT_TRUE(k.addUser("Bob"));
  ASSERT_TRUE(k.switchUser("Ann"));
  draft->setText("Ann's secret draft");
  // Bob has nothing saved yet. Ann's text is still in the line at this point, so it has to be
  // saved for her and then replaced by the default.
  ASSERT_TRUE(k.switchUser("Bob"));
  EXPECT_EQ(draft->text(), "Dear ...");
  draft->setText("Bob's");
  ASSERT_TRUE(k.switchUser("Ann"));
  EXPECT_EQ(draft->text(), "Ann's secret draft");
}

TEST_F(KeeperTest, EveryKeeperOfAFolderSharesTheUsersAndASwitchReachesThemAll) {
  QWidget main;
  auto* note = new QLineEdit(&main);
  note->setObjectName("note");
  SettingsDialog dialog;
  Tenax::Keeper mainKeeper(&main, "main", Options());
  Tenax::Keeper dialogKeeper(&dialog, "settings", Options());
  // Both keepers write into one list, so the order is checked as well: the main one, made first,
  // is told first even though the dialog's keeper is asked to switch.
  QStringList changes;
  QObject::connect(&mainKeeper, &Tenax::Keeper::userChanged,
                   [&](const QString& u) { changes << "main " + u; });
  QObject::connect(&dialogKeeper, &Tenax::Keeper::userChanged,
                   [&](const QString& u) { changes << "dialog " + u; });
  ASSERT_TRUE(mainKeeper.addUser("Ann"));
  EXPECT_EQ(dialogKeeper.users(), QStringList{"Ann"});
  EXPECT_EQ(dialogKeeper.masterFile(), mainKeeper.masterFile());
  note->setText("nobody's note");
  dialog.signature->setText("nobody's signature");
  ASSERT_TRUE(dialogKeeper.switchUser("Ann"));
  EXPECT_EQ(changes, QStringList({"main Ann", "dialog Ann"}));
  EXPECT_EQ(mainKeeper.currentUser(), "Ann");
  EXPECT_EQ(mainKeeper.stateFile().toStdString(), File("main-Ann.INI"));
  EXPECT_EQ(dialogKeeper.stateFile().toStdString(), File("settings-Ann.INI"));
  note->setText("Ann's note");
  // The empty name means no user. This time the switch goes through the other keeper, and the
  // dialog's signature must follow.
  ASSERT_TRUE(mainKeeper.switchUser(""));
  // Both saved before the switch, both restored after it.
  EXPECT_EQ(note->text(), "nobody's note");
  EXPECT_EQ(dialog.signature->text(), "nobody's signature");
}

// The application's names, set for one test and put back.
struct AppNames {
  // These initializers run before the constructor's body calls set(), so they hold the names as
  // they were, for the destructor to put back.
  QString organization = QCoreApplication::organizationName();
  QString application = QCoreApplication::applicationName();
  AppNames(const QString& org, const QString& app) { set(org, app); }
  ~AppNames() { set(organization, application); }
  static void set(const QString& org, const QString& app) {
    QCoreApplication::setOrganizationName(org);
    QCoreApplication::setApplicationName(app);
  }
};

// Empty when the variable is not set.
std::string ConfigHome() {
  return qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
}

// Leaves the folder and the master file's name at their defaults, so that the keeper takes them
// from the application's names.
Tenax::KeeperOptions InTheApplicationsFolder() {
  Tenax::KeeperOptions o;
  o.handleSignals = false;
  return o;
}

TEST_F(KeeperTest, TheDefaultFolderIsTheApplicationsAndTwoOrganizationsNeverShareIt) {
  const std::string config = ConfigHome();
  // With an empty path the remove_all() calls at the end would act on folders at the root of the
  // file system.
  ASSERT_FALSE(config.empty());
  {
    AppNames names("Acme", "Mailer");
    QWidget w;
    auto* e = new QLineEdit(&w);
    e->setObjectName("e");
    // Without a name of its own the keeper goes by the application's: Mailer.ini for the state and
    // Mailer-users.ini for the master.
    Tenax::Keeper k(&w, {}, InTheApplicationsFolder());
    EXPECT_EQ(k.stateFile().toStdString(), config + "/Acme/Mailer/Mailer.ini");
    EXPECT_EQ(k.masterFile().toStdString(), config + "/Acme/Mailer/Mailer-users.ini");
    e->setText("Acme's");
    ASSERT_TRUE(k.save());
  }
  {
    AppNames names("Other", "Mailer");
    QWidget w;
    auto* e = new QLineEdit(&w);
    e->setObjectName("e");
    Tenax::Keeper k(&w, {}, InTheApplicationsFolder());
    EXPECT_EQ(k.stateFile().toStdString(), config + "/Other/Mailer/Mailer.ini");
    EXPECT_EQ(e->text(), "");
  }
  std::filesystem::remove_all(config + "/Acme");
  std::filesystem::remove_all(config + "/Other");
}

TEST_F(KeeperTest, FilesAnEarlierVersionLeftInItsOneFolderAreTakenOverOnce) {
  const std::string config = ConfigHome();
  const std::string old = config + "/tenax/";
  struct Form {
    QWidget w;
    QLineEdit* subject = new QLineEdit(&w);
    // A rich text is kept in a side file next to the state file, so the takeover has to bring more
    // than the INI files along.
    QTextEdit* body = new QTextEdit(&w);
    Form() {
      subject->setObjectName("subject");
      body->setObjectName("body");
    }
  };
  {
    // The earlier layout: every file in one folder, the master named after the keeper.
    Tenax::KeeperOptions o = InTheApplicationsFolder();
    o.directory = QString::fromStdString(old);
    o.masterFile = "mail-users.ini";
    Form f;
    Tenax::Keeper k(&f.w, "mail", o);
    f.subject->setText("nobody's");
    f.body->setPlainText("nobody's body");
    ASSERT_TRUE(k.save());
    ASSERT_TRUE(k.addUser("Ann"));
    // Ann stays the current user in the old folder, which is why the new keeper must open
    // mail-Ann.INI and not the file of nobody.
    ASSERT_TRUE(k.switchUser("Ann"));
    f.subject->setText("Ann's");
    f.body->setPlainText("Ann's body");
    ASSERT_TRUE(k.save());
  }
  // The application is called what the old keeper was, "mail", so the nameless keeper below looks
  // for files of the same name.
  AppNames names("Acme", "mail");
  const std::string fresh = config + "/Acme/mail/";
  {
    Form f;
    Tenax::Keeper k(&f.w, {}, InTheApplicationsFolder());
    EXPECT_EQ(k.stateFile().toStdString(), fresh + "mail-Ann.INI");
    EXPECT_EQ(k.users(), QStringList{"Ann"});
    EXPECT_EQ(f.subject->text(), "Ann's");
    EXPECT_EQ(f.body->toPlainText(), "Ann's body");
    // Shows that the files of a user who was not current at the takeover came along too, side file
    // included.
    ASSERT_TRUE(k.switchUser(""));
    EXPECT_EQ(f.subject->text(), "nobody's");
    EXPECT_EQ(f.body->toPlainText(), "nobody's body");
  }
  // Moved, not copied: nothing of it is left in the old folder, so it is taken over once.
  for (const auto& e : std::filesystem::directory_iterator(old))
    ADD_FAILURE() << "left behind: " << e.path();
  std::filesystem::remove_all(config + "/Acme");
  std::filesystem::remove_all(config + "/tenax");
}

// A dialog deleted while a save on change is pending, a window deleted by whoever is told of a
// save: nothing crashes, and the file holds the last whole save.
TEST_F(KeeperTest, AWindowGoneDuringOrBeforeASaveLeavesTheLastWholeSave) {
  auto o = Options();
  o.saveOnChangeDelayMs = 0;
  {
    auto* d = new SettingsDialog;
    new Tenax::Keeper(d, "gone", o);
    d->show();
    d->signature->setText("accepted");
    d->accept();
    d->show();
    d->signature->setText("pending");  // the save on change is due at the next turn
    // Deleted before the event loop has turned, so "pending" is never written. The turn that
    // follows must not touch the dialog that is gone.
    delete d;
    QApplication::processEvents();
  }
  {
    auto* w = new QWidget;
    auto* e = new QLineEdit(w);
    e->setObjectName("signature");
    auto* k = new Tenax::Keeper(w, "gone2", o);
    bool deleted = false;
    k->setSavedHandler([&](bool) {
      if (!deleted) {
        // Set before the deletion, so that being told again while the window goes can't delete it
        // twice. The flag lives outside the window and can still be read by the loop below.
        deleted = true;
        delete w;  // the keeper goes with it, in the middle of telling
      }
    });
    e->setText("saved, then gone");
    while (!deleted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  SettingsDialog d;
  new Tenax::Keeper(&d, "gone", o);
  EXPECT_EQ(d.signature->text(), "accepted");
  QWidget w;
  auto* e = new QLineEdit(&w);
  e->setObjectName("signature");
  Tenax::Keeper k(&w, "gone2", o);
  EXPECT_EQ(e->text(), "saved, then gone");
}

}  // namespace
