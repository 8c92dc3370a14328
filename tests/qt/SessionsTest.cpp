// A real application's life across sessions, on a Designer form: a new user starts from the window
// as built however the keeper was made, what a session did not show it does not erase, a window
// never shown keeps its place, and what the keeper tells (the first restore, its log, its
// diagnostics) is the truth. Each session is a new window and keeper over the same folder, as a
// new start of the application is.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "KeeperFixture.h"
#include "state/SideFiles.h"
#include "ui_FeedWindow.h"

namespace {

// How the application makes its keeper: a member made before setupUi, or after the window.
enum class Made { NoKeeper, MemberBeforeSetupUi, AfterTheWindow };

// NoKeeper has no name of its own here and would read as "after the window"; the tests that call
// this loop over the two ways that do make a keeper.
const char* NameOf(Made m) {
  return m == Made::MemberBeforeSetupUi ? "member before setupUi" : "after the window";
}

class FeedWindow : public QMainWindow {
 public:
  FeedWindow(Made made, const Tenax::KeeperOptions& o) {
    // At this point the window has no widgets yet, so this keeper has to find out later what
    // setupUi adds; the other order hands it a finished form.
    if (made == Made::MemberBeforeSetupUi) keeper = new Tenax::Keeper(this, "feed", o);
    ui.setupUi(this);
    if (made == Made::AfterTheWindow) keeper = new Tenax::Keeper(this, "feed", o);
  }
  // Made on demand, as a tab or a pane is.
  QLineEdit* compose() {
    // The line edit is made without a parent and gets its name first, so it is already "to" when
    // it joins the window. Adding it to the splitter gives it its parent and with it its owner.
    auto* to = new QLineEdit;
    to->setObjectName("to");
    ui.rightSplitter->addWidget(to);
    return to;
  }
  // A window of its own, made when first asked for.
  QWidget* contacts() {
    // Later calls return the same window, so a test can call contacts() freely within a session.
    // It is a top-level window by its flag yet still a child of the feed window, which deletes it
    // and under which its state is filed.
    if (contactsWindow) return contactsWindow;
    contactsWindow = new QWidget(this, Qt::Window);
    contactsWindow->setObjectName("contacts");
    auto* filter = new QLineEdit(contactsWindow);
    filter->setObjectName("filter");
    auto* layout = new QVBoxLayout(contactsWindow);
    layout->addWidget(filter);
    return contactsWindow;
  }
  // Asking for the field makes the contacts window too, so a session meant to go without that
  // window must not call this.
  QLineEdit* filter() { return contacts()->findChild<QLineEdit*>("filter"); }
  // Gives the visible state as labelled lines, so two windows are compared in one check and a
  // failure shows which part differs. The tests take it after show(), once the layout has given
  // the splitters and the window real sizes.
  QStringList dump() {
    QStringList d;
    const auto sizes = [](QSplitter* s) {
      QStringList out;
      for (int v : s->sizes()) out << QString::number(v);
      return out.join(',');
    };
    d << "subject " + ui.subject->text() << "notes " + ui.notes->toPlainText()
      << "main " + sizes(ui.mainSplitter) << "right " + sizes(ui.rightSplitter)
      << "inner " + sizes(ui.innerSplitter)
      << QString("preview action %1").arg(ui.actionShowPreview->isChecked())
      << QString("size %1x%2").arg(width()).arg(height())
      << QString("search %1 [%2]").arg(ui.search->currentText()).arg(ui.search->count());
    return d;
  }

  Ui::FeedWindow ui;
  Tenax::Keeper* keeper = nullptr;  // the window's child
  QWidget* contactsWindow = nullptr;
};

std::string Joined(const QStringList& l) {
  return l.join('\n').toStdString();
}

class SessionsTest : public KeeperTest {
 protected:
  // The window comes back built but not shown, which lets a test add users, connect slots or look
  // at restored values before the first show.
  std::unique_ptr<FeedWindow> Start(Made made, const Tenax::KeeperOptions& o) {
    auto w = std::make_unique<FeedWindow>(made, o);
    return w;
  }
  // Sessions started this way within one test share the fixture's options, and so the folder: what
  // one leaves in feed.ini is what the next one finds.
  std::unique_ptr<FeedWindow> Start(Made made) { return Start(made, Options()); }
  // The window as built and shown, without a keeper: what a new user must see.
  QStringList AsBuilt() {
    FeedWindow w(Made::NoKeeper, Options());
    w.show();
    return w.dump();
  }
  // Reads the whole file at once. One that cannot be opened gives an empty string rather than a
  // failure.
  std::string StateFile(const std::string& name) {
    std::ifstream in(File(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Moves what dump() reports away from the built state, with texts that carry the user's name so
// that one user's values cannot pass for another's. QSplitter scales the sizes asked for to the
// room it has, and the resize comes after them, so tests compare one dump with another and not
// with 600 and 100.
void Touch(FeedWindow& w, const QString& who) {
  w.ui.subject->setText(who + "'s subject");
  w.ui.notes->setHtml("<p>" + who + "'s <b>notes</b></p>");
  w.ui.mainSplitter->setSizes({600, 100});
  w.ui.innerSplitter->setSizes({40, 300});
  w.ui.actionShowPreview->setChecked(false);
  w.ui.search->setEditText(who);
  w.resize(640, 420);
}

TEST_F(SessionsTest, ANewUserStartsFromTheWindowAsBuiltHoweverTheKeeperWasMade) {
  const QStringList built = AsBuilt();
  for (Made made : {Made::MemberBeforeSetupUi, Made::AfterTheWindow}) {
    SCOPED_TRACE(NameOf(made));
    // Each way of making the keeper gets an empty folder; otherwise the second round would find
    // Bob's state from the first and his first start would not be one.
    TempDir dir;
    auto o = Options();
    o.directory = QString::fromStdString(dir.Path().string());
    {
      auto w = Start(made, o);
      ASSERT_TRUE(w->keeper->addUser("bob"));
      ASSERT_TRUE(w->keeper->addUser("carol"));
      ASSERT_TRUE(w->keeper->switchUser("bob"));
      w->show();
      EXPECT_EQ(Joined(w->dump()), Joined(built)) << "a first start shows the window as built";
      Touch(*w, "bob");
      w->close();
    }
    QStringList bobs;
    {
      // Bob again, then a switch to Carol, who has no state yet.
      auto w = Start(made, o);
      w->show();
      // Bob's restored window is the yardstick for the switch back from Carol, since his exact
      // sizes depend on the layout.
      bobs = w->dump();
      EXPECT_EQ(w->ui.subject->text(), "bob's subject");
      EXPECT_FALSE(w->ui.actionShowPreview->isChecked()) << "the stored value, not uic's";
      ASSERT_TRUE(w->keeper->switchUser("carol"));
      // Carol has nothing stored, so the switch must put the built values back; leaving the
      // widgets alone would show her Bob's texts.
      EXPECT_EQ(Joined(w->dump()), Joined(built));
      ASSERT_TRUE(w->keeper->switchUser("bob"));
      EXPECT_EQ(Joined(w->dump()), Joined(bobs));
      ASSERT_TRUE(w->keeper->addUser("dave"));
      w->close();
    }
    {
      // Dave is current at the start and has no state: the window as built, before and after
      // its first show.
      QWidget other;
      auto quiet = o;
      quiet.autoSave = false;
      // The current user belongs to the folder and not to one state name, so a keeper called
      // "other" can make Dave current for the next "feed" session. It is a child of the widget yet
      // lives on the stack, so it must be declared after it: it is then destroyed first and the
      // widget does not delete it again.
      Tenax::Keeper users(&other, "other", quiet);
      ASSERT_TRUE(users.switchUser("dave"));
    }
    auto w = Start(made, o);
    w->show();
    EXPECT_EQ(Joined(w->dump()), Joined(built));
  }
}

TEST_F(SessionsTest, WhatASessionDidNotShowItDoesNotErase) {
  // With -1 the state is written at close or by an explicit save; with 0 a change alone starts a
  // save as well, which could drop the records of widgets that do not exist yet.
  for (int delay : {-1, 0}) {
    SCOPED_TRACE(delay < 0 ? "saved at close" : "saved on change too");
    TempDir dir;
    auto o = Options();
    o.directory = QString::fromStdString(dir.Path().string());
    o.saveOnChangeDelayMs = delay;
    const QRect where(40, 30, 260, 180);
    {
      auto w = Start(Made::MemberBeforeSetupUi, o);
      w->show();
      w->compose()->setText("ann@example.org");
      w->contacts()->show();
      w->contacts()->setGeometry(where);
      w->filter()->setText("Ann");
      w->close();
    }
    {
      // Neither the pane nor the window is made; a save on change runs all the same.
      auto w = Start(Made::MemberBeforeSetupUi, o);
      w->show();
      w->ui.subject->setText("a change");
      ASSERT_TRUE(w->keeper->save());
      const auto ds = w->keeper->diagnostics();
      QStringList carried;
      // Only the NoWidget entries are gathered, those for stored state that has no widget in this
      // session; diagnostics with other reasons do not affect the check.
      for (const auto& d : ds)
        if (d.reason == Tenax::NotKept::NoWidget) {
          carried << d.path;
          EXPECT_EQ(d.severity, Tenax::Diagnostic::Severity::Info);
        }
      carried.sort();
      // Three records are carried: the pane's line edit, the contacts window itself for its place,
      // and the field inside it. The list is sorted first, so the order in which the keeper
      // reports them does not matter.
      EXPECT_EQ(carried.join(' ').toStdString(),
                "centralwidget\\mainSplitter\\rightSplitter\\to contacts contacts\\filter");
      w->close();
    }
    auto w = Start(Made::MemberBeforeSetupUi, o);
    w->show();
    if (delay >= 0) {
      // A save on change before the pane appears carries it over too.
      QSignalSpy saved(w->keeper, &Tenax::Keeper::saved);
      w->ui.subject->setText("another change");
      ASSERT_TRUE(saved.wait(60000));
    }
    QLineEdit* to = w->compose();
    // Pending events are handled first, so the pane need not be filled by the time compose()
    // returns.
    QApplication::processEvents();
    EXPECT_EQ(to->text(), "ann@example.org");
    w->contacts()->show();
    EXPECT_EQ(w->filter()->text(), "Ann");
    EXPECT_EQ(w->contacts()->geometry(), where);
  }
}

TEST_F(SessionsTest, AWindowNeverShownKeepsItsPlaceOrOpensWhereQtPutsIt) {
  // The lambda runs at once and returns the size Qt gives the contacts window when no keeper has a
  // say, as the reference for the first real show below.
  const auto shownSize = [this] {
    FeedWindow w(Made::NoKeeper, Options());
    w.show();
    w.contacts()->show();
    return w.contacts()->size();
  }();
  {
    auto w = Start(Made::AfterTheWindow);
    w->contacts();  // made, never shown
    auto* options = new QDialog(w.get());
    options->setObjectName("options");
    w->show();
    w->close();
  }
  const std::string file = StateFile("feed.ini");
  // The closing bracket matters: it limits the search to the window's own section, so a section
  // for its field, [feed\contacts\filter], would not count as a match.
  EXPECT_EQ(file.find("[feed\\contacts]"), std::string::npos) << file;
  EXPECT_EQ(file.find("[feed\\options]"), std::string::npos) << file;
  const QRect where(70, 60, 300, 200);
  {
    auto w = Start(Made::AfterTheWindow);
    w->show();
    w->contacts()->show();
    EXPECT_EQ(w->contacts()->size(), shownSize) << "Qt's size, not a placeholder's";
    w->contacts()->setGeometry(where);
    w->close();
  }
  {
    auto w = Start(Made::AfterTheWindow);
    w->contacts();  // made, not shown this time: its place stays
    w->show();
    w->close();
  }
  auto w = Start(Made::AfterTheWindow);
  w->show();
  w->contacts()->show();
  EXPECT_EQ(w->contacts()->geometry(), where);
}

TEST_F(SessionsTest, AnEditableComboKeepsItsTextAndTheItemsTheUserAdded) {
  {
    auto w = Start(Made::AfterTheWindow);
    w->show();
    // Each item goes in at the front, so the list ends as gamma, beta, alpha and index 2 is alpha.
    // The edit text "re" set afterwards matches no item, so text and index have to be kept apart.
    for (const char* typed : {"alpha", "beta", "gamma"}) w->ui.search->insertItem(0, typed);
    w->ui.search->setCurrentIndex(2);
    w->ui.search->setEditText("re");
    w->close();
  }
  {
    auto w = Start(Made::AfterTheWindow);
    // This session never shows the window: items and text must be back as soon as the keeper has
    // been made.
    QStringList items;
    for (int i = 0; i < w->ui.search->count(); ++i) items << w->ui.search->itemText(i);
    EXPECT_EQ(items.join(',').toStdString(), "gamma,beta,alpha");
    EXPECT_EQ(w->ui.search->currentText(), "re");
    w->close();
  }
  // An index past the items (a hand edit, an older version's): the text and items come back.
  {
    TIniFile ini(File("feed.ini"));
    // With three items the valid indexes are 0 to 2, so 7 cannot be applied. The section name is
    // the state name followed by the widget's path, and the block closes the file before the next
    // keeper opens it.
    ini.WriteString("feed\\centralwidget\\search", "ITEMINDEX", "7");
    ini.UpdateFile();
  }
  auto w = Start(Made::AfterTheWindow);
  EXPECT_EQ(w->ui.search->currentText(), "re");
  EXPECT_EQ(w->ui.search->count(), 3);
  bool reported = false;
  for (const auto& d : w->keeper->diagnostics())
    if (d.reason == Tenax::NotKept::Unparsable) {
      reported = true;
      EXPECT_EQ(d.path, "centralwidget\\search");
      EXPECT_TRUE(d.detail.contains("ITEMINDEX")) << d.detail.toStdString();
    }
  EXPECT_TRUE(reported);
}

TEST_F(SessionsTest, ATreeOverAFolderKeepsItsStateWhenTheFolderMoves) {
  namespace fs = std::filesystem;
  const fs::path before = Dir.Path() / "mail", after = Dir.Path() / "moved" / "mail";
  fs::create_directories(before / "Inbox" / "2024" / "Q3");
  fs::create_directories(before / "Sent");
  // A folder view over one root, made anew for each session. The widget stays declared before the
  // view, whose initialiser takes it as parent.
  struct Tree {
    QWidget w;
    QTreeView* view = new QTreeView(&w);
    QFileSystemModel model;
    explicit Tree(const fs::path& root) {
      view->setObjectName("folders");
      model.setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
      const QString path = QString::fromStdString(root.string());
      model.setRootPath(path);
      view->setModel(&model);
      view->setRootIndex(model.index(path));
    }
    QString current() const {
      return view->currentIndex().isValid() ? model.filePath(view->currentIndex()) : QString();
    }
  };
  const QString q3 = QString::fromStdString((before / "Inbox" / "2024" / "Q3").string());
  {
    Tree t(before);
    Tenax::Keeper k(&t.w, "tree", Options());
    // The model loads in a thread: the items are there once it says so.
    ASSERT_TRUE(RunUntil([&] { return t.model.index(q3).isValid(); }));
    t.view->expand(t.model.index(QString::fromStdString((before / "Inbox").string())));
    t.view->expand(t.model.index(QString::fromStdString((before / "Inbox" / "2024").string())));
    t.view->setCurrentIndex(t.model.index(q3));
    ASSERT_TRUE(k.save());
  }
  // Renaming does not create missing folders, so the new parent has to be there first.
  fs::create_directories(after.parent_path());
  fs::rename(before, after);
  Tree t(after);
  // Unlike in the first session, the keeper is made without waiting for the model, so the stored
  // items may not exist yet and the restore has to follow the loading.
  Tenax::Keeper k(&t.w, "tree", Options());
  const QString moved = QString::fromStdString((after / "Inbox" / "2024" / "Q3").string());
  // The result is left unchecked because the comparison that follows fails just the same on a
  // timeout, and prints both paths.
  RunUntil([&] { return t.current() == moved; });
  EXPECT_EQ(t.current().toStdString(), moved.toStdString());
  EXPECT_TRUE(
      t.view->isExpanded(t.model.index(QString::fromStdString((after / "Inbox").string()))));
}

TEST_F(SessionsTest, ACancelledDialogShowsAtOnceWhatWasAccepted) {
  QWidget parent;
  QDialog dialog(&parent);
  dialog.setObjectName("settings");
  auto* signature = new QLineEdit(&dialog);
  signature->setObjectName("signature");
  Tenax::Keeper k(&dialog, "settings", Options());
  QString readAfterReject;
  // This stands for an application's own handler that reads the field while the dialog is still
  // reporting the rejection. The accepted text must be back by then, not just after reject()
  // returns.
  QObject::connect(&dialog, &QDialog::rejected, [&] { readAfterReject = signature->text(); });
  dialog.show();
  signature->setText("accepted");
  dialog.accept();
  dialog.show();
  signature->setText("cancelled");
  dialog.reject();
  EXPECT_EQ(readAfterReject, "accepted");
  EXPECT_EQ(signature->text(), "accepted");
}

TEST_F(SessionsTest, ReadOnlyTextsAreTheApplicationsUnlessKept) {
  {
    auto w = Start(Made::AfterTheWindow);
    w->show();
    bool told = false;
    for (const auto& d : w->keeper->diagnostics())
      if (d.path.endsWith("preview")) {
        told = true;
        EXPECT_EQ(d.reason, Tenax::NotKept::Excluded);
        EXPECT_EQ(d.severity, Tenax::Diagnostic::Severity::Info);
      }
    EXPECT_TRUE(told);
    w->close();
  }
  // The search is case-sensitive, so the action's name, actionShowPreview, does not match; only
  // the preview widget's own name would.
  EXPECT_EQ(StateFile("feed.ini").find("preview"), std::string::npos);
  // Named by the application, it is kept.
  auto w = Start(Made::AfterTheWindow);
  w->keeper->keep(w->ui.preview, "preview");
  w->ui.preview->setPlainText("kept on purpose");
  w->show();
  w->close();
  auto again = Start(Made::AfterTheWindow);
  // Keeping a widget holds for one keeper only, so each session has to ask again. The window is
  // not shown here, so the call itself has to bring the text back.
  again->keeper->keep(again->ui.preview, "preview");
  EXPECT_EQ(again->ui.preview->toPlainText(), "kept on purpose");
}

TEST_F(SessionsTest, TheFirstRestoreReachesASlotConnectedRightAfterTheKeeper) {
  for (Made made : {Made::MemberBeforeSetupUi, Made::AfterTheWindow}) {
    SCOPED_TRACE(NameOf(made));
    auto w = Start(made);
    QList<bool> told;
    // The slot is connected after the keeper's constructor has returned, so a signal sent from
    // within the constructor would be lost and the list would stay empty.
    QObject::connect(w->keeper, &Tenax::Keeper::restored, [&](bool ok) { told << ok; });
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(told, QList<bool>{true});
    // Both rounds use the same folder, so each adds a user of its own, and the switch to no user
    // at the end lets the next round start as this one did.
    const QString user = made == Made::AfterTheWindow ? "erin" : "fred";
    ASSERT_TRUE(w->keeper->addUser(user));
    ASSERT_TRUE(w->keeper->switchUser(user));
    EXPECT_EQ(told, (QList<bool>{true, true}));
    ASSERT_TRUE(w->keeper->switchUser(""));
  }
}

// What tenax.keeper says, at info and debug level.
struct Log {
  // The lines are static because Qt takes a plain function as message handler, which cannot reach
  // a member of this object.
  static QStringList& lines() {
    static QStringList l;
    return l;
  }
  QtMessageHandler before;
  Log() {
    lines().clear();
    QLoggingCategory::setFilterRules("tenax.keeper.info=true\ntenax.keeper.debug=true");
    // While this handler is installed, messages of other categories are dropped and not passed on
    // to the previous one, which the destructor puts back.
    before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& c, const QString& m) {
      if (QByteArray(c.category) == "tenax.keeper") lines() << m;
    });
  }
  ~Log() {
    qInstallMessageHandler(before);
    QLoggingCategory::setFilterRules(QString());
  }
  // Both texts must stand in the same message; two messages with one each do not count.
  bool has(const QString& a, const QString& b = {}) const {
    for (const QString& l : lines())
      if (l.contains(a) && l.contains(b)) return true;
    return false;
  }
};

TEST_F(SessionsTest, TheLogTellsWhichFileAndUserWhatWasSavedAndEachSwitch) {
  // The log comes before the window, since the first message it looks for is written while the
  // keeper starts.
  Log log;
  auto w = Start(Made::AfterTheWindow);
  ASSERT_TRUE(w->keeper->addUser("fay"));
  ASSERT_TRUE(w->keeper->switchUser("fay"));
  w->ui.subject->setText("x");
  ASSERT_TRUE(w->keeper->save());
  const QString file = w->keeper->stateFile();
  EXPECT_TRUE(log.has("found no state in", "feed.ini")) << Joined(Log::lines());
  EXPECT_TRUE(log.has("switched from no user to fay")) << Joined(Log::lines());
  EXPECT_TRUE(log.has(file, "for user \"fay\"")) << Joined(Log::lines());
  EXPECT_TRUE(log.has("saved", file)) << Joined(Log::lines());
  EXPECT_TRUE(log.has("saving", "widgets")) << Joined(Log::lines());
}

TEST_F(SessionsTest, ACleanSaveLeavesNoClaimBehind) {
  {
    auto w = Start(Made::AfterTheWindow);
    w->show();
    w->ui.notes->setPlainText("first");
    ASSERT_TRUE(w->keeper->save());
    // The change after the explicit save makes closing save once more, so the rich text's first
    // side file has to give way to a second.
    w->ui.notes->setPlainText("second");
    w->close();
  }
  TIniFile ini(File("feed.ini"));
  TStringList sections;
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string s = sections.Get(i);
    // A PID entry marks a save still under way; once the session has ended, no section may hold
    // one.
    EXPECT_FALSE(ini.ValueExists(s, "PID")) << s << "\n" << StateFile("feed.ini");
    const std::string named = ini.ReadString(s, "SAVEFILE", "");
    if (!named.empty()) {
      EXPECT_TRUE(std::filesystem::exists(Tenax::state::SideFilePath(named))) << named;
    }
  }
}

TEST_F(SessionsTest, AStoredValueThatDoesNotReadStaysUntilItsWidgetChanges) {
  {
    auto w = Start(Made::AfterTheWindow);
    w->ui.subject->setText("stored");
    ASSERT_TRUE(w->keeper->save());
  }
  const std::string section = "feed\\centralwidget\\mainSplitter\\rightSplitter\\subject";
  {
    // Another version, or a hand, made it something else.
    TIniFile ini(File("feed.ini"));
    ini.WriteString(section, "KIND", "SpinBox");
    ini.UpdateFile();
  }
  auto w = Start(Made::AfterTheWindow);
  EXPECT_EQ(w->ui.subject->text(), "");
  // The widget was not touched after the failed restore, so this save must leave the record as it
  // is and not replace it with the empty text on show.
  ASSERT_TRUE(w->keeper->save());
  {
    TIniFile ini(File("feed.ini"));
    EXPECT_EQ(ini.ReadString(section, "KIND", ""), "SpinBox") << StateFile("feed.ini");
    EXPECT_EQ(ini.ReadString(section, "TEXT", ""), "stored");
  }
  w->ui.subject->setText("the user's");
  ASSERT_TRUE(w->keeper->save());
  // The file is opened only after the save, so it reads what the save wrote: the user's change
  // replaces the foreign kind and the old text together.
  TIniFile ini(File("feed.ini"));
  EXPECT_EQ(ini.ReadString(section, "KIND", ""), "LineEdit");
  EXPECT_EQ(ini.ReadString(section, "TEXT", ""), "the user's");
}

}  // namespace
