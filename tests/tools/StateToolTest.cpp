// tenax-state, run as a program against folders written by the Qt keeper and by the panel (both
// faces write the same files): each command, its refusals and its exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QSplitter>
#include <QTextEdit>
#include <filesystem>
#include <memory>

#include "TenaxU.h"
#include "TestSupport.h"
#include "state/StateExport.h"
#include "tenax/Keeper.h"

// POSIX leaves it to the program to declare this. It is handed to posix_spawn so that the tool
// runs with the environment of the tests.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A status of -1 means that the tool did not start or was ended by a signal. Exit statuses are not
// negative, so it cannot be mistaken for one.
struct Result {
  int status = -1;
  std::string out, err;
};

// Runs tenax-state with Args; waits for it to end (its output goes to files, read afterwards).
Result Tool(const std::vector<std::string>& args) {
  // A folder of its own for the two output files, so that they do not turn up among the state
  // files under test.
  TempDir io;
  std::vector<std::string> all{TENAX_STATE_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of the vector above, so it must be complete before this
  // loop and stay unchanged until the spawn. The list has to end in a null pointer.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 go to files rather than pipes: the tool cannot block on a full pipe while
  // this process only waits for it.
  posix_spawn_file_actions_addopen(&actions, 1, io.File("out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, io.File("err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  Result r;
  // posix_spawn returns an error number, 0 on success; otherwise the status keeps its -1.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // A signal can interrupt the wait, so it is repeated until the child has been collected.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // The exit status has a meaning only after a normal exit, so that is asked first.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = ReadAll(io.Path() / "out");
  r.err = ReadAll(io.Path() / "err");
  return r;
}

// Splitter sizes scale with the widget: which side is the wide one is what is kept.
bool LeftWide(const QSplitter* s) {
  // value() gives 0 for a side that does not exist, so a splitter with too few widgets does not
  // read out of range. Equal sides count as not left-wide.
  return s->sizes().value(0) > s->sizes().value(1);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A window of a Qt application: a splitter (layout) with a line edit and a rich text.
struct Window {
  // Owns the widgets below: the splitter takes the edit and the rich text, and the window takes
  // the splitter. They must not be deleted separately.
  QMainWindow w;
  QSplitter* split = new QSplitter;
  // "built" marks what the application itself puts there, here and in the rich text. Tests
  // recognise a reset by its return.
  QLineEdit* edit = new QLineEdit("built");
  QTextEdit* rich = new QTextEdit;
  Tenax::Keeper* keeper = nullptr;
  Window(const std::string& dir) {
    w.setObjectName("win");
    split->setObjectName("split");
    edit->setObjectName("edit");
    rich->setObjectName("rich");
    rich->setPlainText("built");
    split->addWidget(edit);
    split->addWidget(rich);
    // The right side is the wide one as built, the opposite of what WriteKeeperFolder saves for
    // Ann, so LeftWide tells a restored layout from a fresh one.
    split->setSizes({100, 300});
    w.setCentralWidget(split);
    Tenax::KeeperOptions o;
    o.directory = QString::fromStdString(dir);
    o.handleSignals = false;
    // Comes last, once the widgets have their names and built values. Tests read the widgets
    // straight after constructing a Window, with no call to load, so a kept state must be in place
    // when this constructor returns.
    keeper = new Tenax::Keeper(&w, "notes", o);
  }
};

class StateTool : public ::testing::Test {
 protected:
  StateTool() { QCoreApplication::setApplicationName("notes"); }
  std::string D() const { return Dir.Path().string(); }
  // The keeper's folder: a state for no user, and one for Ann, who is current.
  void WriteKeeperFolder() { WriteKeeperFolder(D()); }
  // Takes the folder as an argument because the reset test needs one per case. A failed ASSERT
  // returns only from this function: the failure is recorded, but the calling test goes on.
  static void WriteKeeperFolder(const std::string& dir) {
    {
      // The window and its keeper end with the block, so none of this process's keepers is alive
      // when the tool reads the folder.
      Window w(dir);
      w.edit->setText("plain text");
      // Saved before Ann exists, so "plain text" belongs to the state of no user. What is set
      // after the switch goes to Ann's. Tests tell the two files apart by these texts.
      ASSERT_TRUE(w.keeper->save());
      ASSERT_TRUE(w.keeper->addUser("Ann"));
      ASSERT_TRUE(w.keeper->switchUser("Ann"));
      w.edit->setText("Ann's text");
      w.rich->setHtml("<b>Ann's</b> notes");
      w.split->setSizes({300, 100});
      ASSERT_TRUE(w.keeper->save());
    }
  }
  TempDir Dir;
};

TEST_F(StateTool, ListAndShowTheKeepersFolder) {
  WriteKeeperFolder();
  const Result list = Tool({"list", "--dir", D()});
  EXPECT_EQ(list.status, 0) << list.err;
  for (const char* part : {"notes-users.ini", "user Ann", "(current)", "Current user: Ann",
                           "notes.ini", "notes-Ann.INI", "window notes", "side file notes"})
    EXPECT_TRUE(Has(list.out, part)) << part << "\n" << list.out;

  const Result show = Tool({"show", "--dir", D()});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_TRUE(Has(show.out, "centralwidget") || Has(show.out, "split")) << show.out;
  EXPECT_TRUE(Has(show.out, "TEXT = Ann's text")) << show.out;
  EXPECT_TRUE(Has(show.out, "TEXT = Ann's notes")) << show.out;  // rich text as plain text

  // An empty --user asks for the state of no user. Without the option, as in the call above, the
  // current user's state is shown, here Ann's.
  const Result json = Tool({"show", "--json", "--user", "", "--dir", D()});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(Has(json.out, "\"user\":\"\"")) << json.out;
  EXPECT_TRUE(Has(json.out, "\"TEXT\":\"plain text\"")) << json.out;
  EXPECT_FALSE(Has(json.out, "Ann's")) << json.out;
}

TEST_F(StateTool, ResetOfTheLayoutOrOfEverythingKeepsTheStateAsideAndTheKeeperStartsFromIt) {
  // --layout gives back only the splitter sizes and keeps the texts. No option and --window notes
  // end the same way because the folder holds just this one window.
  struct Case {
    std::vector<std::string> args;
    QString text, rich;
  } cases[] = {
      {{"--layout"}, "Ann's text", "Ann's notes"},
      {{}, "built", "built"},
      {{"--window", "notes"}, "built", "built"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, as a reset changes it; the fixture's own folder is not used
    // here.
    TempDir dir;
    const std::string d = dir.Path().string();
    WriteKeeperFolder(d);
    std::vector<std::string> args{"reset", "--dir", d};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir.File("notes-Ann.INI.before-reset"))) << r.out;
    {
      Window w(d);
      // Ann's sizes were 300 and 100; false shows that the built 100 and 300 are back, which all
      // three cases expect.
      EXPECT_FALSE(LeftWide(w.split));
      EXPECT_EQ(w.edit->text(), c.text);
      EXPECT_EQ(w.rich->toPlainText(), c.rich);
    }
    // No side file left that no state file names (notes.ini's shares the stem).
    const Result check = Tool({"check", "--dir", d});
    EXPECT_EQ(check.status, 0) << check.out;
    // The state of no user is not Ann's: left alone.
    EXPECT_TRUE(Has(ReadAll(dir.Path() / "notes.ini"), "plain text"));
    // The copy kept aside brings it back.
    const Result back = Tool({"import", dir.File("notes-Ann.INI.before-reset"), "--dir", d});
    ASSERT_EQ(back.status, 0) << back.err;
    Window w(d);
    EXPECT_TRUE(LeftWide(w.split));
    EXPECT_EQ(w.edit->text(), "Ann's text");
    EXPECT_EQ(w.rich->toPlainText(), "Ann's notes");
  }
}

TEST_F(StateTool, AnExportImportedIntoAFreshFolderGivesTheSameWindow) {
  WriteKeeperFolder();
  TempDir out, fresh;
  const std::string file = out.File("ann.tenax");
  const Result e = Tool({"export", "--dir", D(), "-o", file});
  ASSERT_EQ(e.status, 0) << e.err;
  // A fresh machine: the same user there, nothing kept yet.
  {
    Window w(fresh.Path().string());
    ASSERT_TRUE(w.keeper->addUser("Ann"));
    // Ann must be current in the fresh folder too: the window opened after the import is to show
    // her state.
    ASSERT_TRUE(w.keeper->switchUser("Ann"));
  }
  const Result i = Tool({"import", file, "--dir", fresh.Path().string()});
  ASSERT_EQ(i.status, 0) << i.err;
  Window w(fresh.Path().string());
  EXPECT_EQ(w.edit->text(), "Ann's text");
  EXPECT_EQ(w.rich->toPlainText(), "Ann's notes");
  EXPECT_TRUE(LeftWide(w.split));

  // Without the geometry, the window keeps where the application puts it.
  const std::string bare = out.File("bare.tenax");
  ASSERT_EQ(Tool({"export", "--dir", D(), "--no-geometry", "-o", bare}).status, 0);
  std::string geometry;
  // The contents of all files in the export are joined, so a key is found whichever file holds it.
  for (const auto& f : Tenax::state::ReadStateExport(bare).Files) geometry += f.Bytes;
  EXPECT_FALSE(Has(geometry, "GEOMETRY=")) << geometry;
  // Leaving out the geometry concerns the window only; the splitter sizes still travel with the
  // export.
  EXPECT_TRUE(Has(geometry, "SIZES=")) << geometry;
}

TEST_F(StateTool, ABadExportIsRefusedAndChangesNothing) {
  WriteKeeperFolder();
  TempDir out;
  const std::string good = out.File("good.tenax");
  ASSERT_EQ(Tool({"export", "--dir", D(), "-o", good}).status, 0);
  const std::string bytes = ReadAll(good);
  std::string changed = bytes;
  // Flips one bit in the middle. The length and the header stay the same, so only a check of the
  // contents can notice it.
  changed[changed.size() / 2] ^= 0x20;
  std::string newer = bytes;
  // Only the version digit differs, and the length stays the same. The expected message is about
  // the version and not about damage, so the version has to be judged first.
  newer.replace(0, std::string("TENAX STATE EXPORT 1").size(), "TENAX STATE EXPORT 9");
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"changed", changed, "damaged"},
      {"cut", bytes.substr(0, bytes.size() - 30), "damaged"},
      {"foreign", "[notes]\nSAVED=1\n", "not a Tenax state export"},
      {"newer", newer, "newer version"},
  };
  const std::string before = ReadAll(Dir.Path() / "notes-Ann.INI");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = out.File(std::string(c.name) + ".tenax");
    WriteAll(file, c.bytes);
    const Result r = Tool({"import", file, "--dir", D()});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(Has(r.err, file) && Has(r.err, c.message)) << r.err;
    // Compared after each case, not once at the end, so a refusal that still wrote something is
    // pinned to its cause.
    EXPECT_EQ(ReadAll(Dir.Path() / "notes-Ann.INI"), before);
  }
}

TEST_F(StateTool, BadInputIsNamedAndChangesNothing) {
  WriteKeeperFolder();
  const std::string before = ReadAll(Dir.Path() / "notes-Ann.INI");
  // Status 2 stands for a mistake in the command line itself, 3 for a folder, user, window or file
  // that cannot be found. The held folder further down gives 4.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"list", "--dir", D() + "/missing"}, 3, "does not exist"},
      {{"show", "--user", "Nobody", "--dir", D()}, 3, "no user \"Nobody\""},
      {{"reset", "--window", "nowhere", "--dir", D()}, 3, "no window \"nowhere\""},
      {{"import", D() + "/none.tenax", "--dir", D()}, 3, "none.tenax"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"list", "--bogus"}, 2, "unknown option"},
      {{"export", "--dir", D()}, 2, "-o FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Result r = Tool(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
  }
  // A folder another process holds past the wait: nothing reset.
  {
    FolderHeldElsewhere held(Dir.Path());
    // Without this the reset could simply succeed, and the status below would say nothing about a
    // held folder.
    ASSERT_TRUE(held.Held());
    const Result r = Tool({"reset", "--dir", D()});
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_TRUE(Has(r.err, "another process holds the folder")) << r.err;
  }
  EXPECT_EQ(ReadAll(Dir.Path() / "notes-Ann.INI"), before);
  // The refused reset must not leave its copy behind either, so the hold has to be noticed before
  // anything is written.
  EXPECT_FALSE(fs::exists(Dir.File("notes-Ann.INI.before-reset")));
  const Result help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Has(help.out, "Exit status"));
}

TEST_F(StateTool, CheckFindsAnOrphanSideFileAndRepairRemovesIt) {
  WriteKeeperFolder();
  EXPECT_EQ(Tool({"check", "--dir", D()}).status, 0);
  // Begins with "notes" like the real side files, but no state file names it, which is what makes
  // it an orphan.
  WriteAll(Dir.Path() / "notes999.rtf", "{\\rtf1 left behind}");
  const std::string before = ReadAll(Dir.Path() / "notes-Ann.INI");
  const Result found = Tool({"check", "--dir", D()});
  // Check ends with 1 when it finds something and 0 when it does not. With --repair it ends with 0
  // once the finding has been dealt with.
  EXPECT_EQ(found.status, 1);
  EXPECT_TRUE(Has(found.out, "notes999.rtf: orphan side file")) << found.out;
  EXPECT_TRUE(fs::exists(Dir.Path() / "notes999.rtf"));  // changed nothing
  const Result repaired = Tool({"check", "--repair", "--dir", D()});
  EXPECT_EQ(repaired.status, 0) << repaired.out;
  EXPECT_FALSE(fs::exists(Dir.Path() / "notes999.rtf"));
  EXPECT_EQ(ReadAll(Dir.Path() / "notes-Ann.INI"), before);
  // A damaged state file is reported, and with --repair moved aside.
  WriteAll(Dir.Path() / "notes.ini", std::string("[notes]\nSAVED=1\n\0\0", 18));
  // The file just written is 16 characters and two null bytes; its length of 18 is given because a
  // string made from the literal alone would stop at the first null.
  const Result damaged = Tool({"check", "--dir", D()});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_TRUE(Has(damaged.out, "notes.ini: damaged")) << damaged.out;
}

// The panel's folder: the same files, the same tool.
TEST_F(StateTool, ThePanelsFolderListsShowsExportsAndChecks) {
  SetWindowsDirectory(D());
  // A global, set before the panel is created and again after the form is freed, so that this test
  // neither depends on earlier ones nor affects later ones.
  FirstShow = true;
  {
    // Owner of the panel and both controls, so the single Free at the end of the block is enough.
    auto* form = new TForm(nullptr);
    form->SetName("Form1");
    auto* panel = new TTenaxPanel(form);
    panel->SetName("TenaxPanel1");
    panel->SetParent(form);
    auto* edit = new TEdit(form);
    edit->SetName("Edit1");
    edit->SetParent(panel);
    edit->SetText("panel text");
    auto* rich = new TRichEdit(form);
    rich->SetName("RichEdit1");
    rich->SetParent(panel);
    rich->Lines().SetText("panel rich");
    // Must come before the form is freed: the tool sees only what this call has written to the
    // folder.
    EXPECT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
    TComponent::Free(form);
  }
  SetWindowsDirectory("");
  FirstShow = true;
  const Result list = Tool({"list", "--dir", D()});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(Has(list.out, "TenaxAll.INI") && Has(list.out, "window Form1")) << list.out;
  const Result show = Tool({"show", "--dir", D()});
  EXPECT_TRUE(Has(show.out, "TEXT = panel text")) << show.out;
  EXPECT_TRUE(Has(show.out, "TEXT = panel rich")) << show.out;
  EXPECT_EQ(Tool({"check", "--dir", D()}).status, 0);
  TempDir out, fresh;
  ASSERT_EQ(Tool({"export", "--dir", D(), "-o", out.File("p.tenax")}).status, 0);
  // This folder is empty, with no user or earlier state, so the import has to create what it
  // needs.
  ASSERT_EQ(Tool({"import", out.File("p.tenax"), "--dir", fresh.Path().string()}).status, 0);
  // The round trip is judged through the tool's own show, without building a second form.
  const Result again = Tool({"show", "--dir", fresh.Path().string()});
  EXPECT_TRUE(Has(again.out, "TEXT = panel text") && Has(again.out, "TEXT = panel rich"))
      << again.out;
}

}  // namespace
