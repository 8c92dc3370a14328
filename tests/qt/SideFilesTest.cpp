// Rich texts' side files under the keeper: one unit with the state file that names them, and
// read only from the state file's folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QTextEdit>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "KeeperFixture.h"

namespace {

struct RichForm {
  QWidget w;
  QTextEdit* text = new QTextEdit(&w);
  RichForm() { text->setObjectName("notes"); }
};

TEST_F(KeeperTest, EachSaveLeavesOneSideFileThatComesBack) {
  for (const char* words : {"first", "second", "third"}) {
    RichForm f;
    Tenax::Keeper k(&f.w, "app", Options());
    f.text->setPlainText(words);
    ASSERT_TRUE(k.save()) << Lines(k.diagnostics()).join("; ").toStdString();
    ASSERT_TRUE(k.save()) << Lines(k.diagnostics()).join("; ").toStdString();
    // The side file the state file named before is gone with the commit that replaced it.
    EXPECT_EQ(RtfFiles(Dir.Path()), 1) << words;
  }
  RichForm f;
  Tenax::Keeper k(&f.w, "app", Options());
  EXPECT_EQ(f.text->toPlainText(), "third");
}

// The keeper keeps its state file's accessor from one save to the next: what reached the file
// in between (a record of a save under way elsewhere, a side file named by hand) is still seen.
TEST_F(KeeperTest, ASaveSeesWhatReachedTheStateFileSinceTheLastOne) {
  RichForm f;
  Tenax::Keeper k(&f.w, "app", Options());
  f.text->setPlainText("first");
  ASSERT_TRUE(k.save());
  {
    TIniFile ini(File("app.ini"));
    ini.WriteString("elsewhere\\x.rtf", "PID", "1/1");
    ini.UpdateFile();
  }
  f.text->setPlainText("second");
  ASSERT_TRUE(k.save()) << Lines(k.diagnostics()).join("; ").toStdString();
  TIniFile ini(File("app.ini"));
  EXPECT_EQ(ini.ReadString("elsewhere\\x.rtf", "PID", ""), "1/1");
  EXPECT_EQ(RtfFiles(Dir.Path()), 1);
  RichForm g;
  Tenax::Keeper again(&g.w, "app", Options());
  EXPECT_EQ(g.text->toPlainText(), "second");
}

TEST_F(KeeperTest, SideFilesOutsideTheStateFolderAreNeverRead) {
  {
    RichForm f;
    Tenax::Keeper k(&f.w, "app", Options());
    f.text->setPlainText("mine");
    ASSERT_TRUE(k.save());
  }
  std::filesystem::create_directories(Dir.Path() / "sub");
  for (const char* outside : {"sub/x.rtf", "../x.rtf", "/etc/hostname"}) {
    // Only the file inside the test's folder is made: the refusal does not depend on it.
    if (std::string(outside) == "sub/x.rtf") std::ofstream(Dir.Path() / outside) << "not yours";
    {
      // A state file edited to name another file.
      TIniFile ini(File("app.ini"));
      const std::string name = outside[0] == '/' ? outside : File(outside);
      ini.WriteString("app\\notes", "SAVEFILE", name);
      ini.UpdateFile();
    }
    RichForm f;
    f.text->setPlainText("as it was");
    Tenax::Keeper k(&f.w, "app", Options());
    EXPECT_EQ(f.text->toPlainText(), "as it was") << outside;
    EXPECT_EQ(Lines(k.diagnostics()), QStringList({"unparsable: notes"})) << outside;
  }
}

// A form whose line edit is restored before its rich text: the line edit's change is where a
// test lets another process save in the middle of a restore.
struct TitledForm {
  QWidget w;
  QLineEdit* title = new QLineEdit(&w);
  QTextEdit* text = new QTextEdit(&w);
  TitledForm() {
    title->setObjectName("title");
    text->setObjectName("notes");
  }
  void show(int g) {
    title->setText(QString("gen %1").arg(g));
    text->setPlainText(QString("gen %1 rich").arg(g));
  }
};

// A child's form and keeper, saving only when told, into the folder of "<n>:<dir>"; N is <n>.
struct ChildKeeper {
  explicit ChildKeeper(const std::string& Spec)
      : N(std::stoi(Spec.substr(0, Spec.find(':')))),
        k(&f.w, "app", options(Spec.substr(Spec.find(':') + 1))) {}
  static Tenax::KeeperOptions options(const std::string& Dir) {
    Tenax::KeeperOptions o;
    o.directory = QString::fromStdString(Dir);
    o.handleSignals = false;
    o.autoSave = false;
    return o;
  }
  int N;
  TitledForm f;
  Tenax::Keeper k;
};

// The child: one save of generation <g> into <dir> ("<g>:<dir>"); exits 0 when it was saved, 3
// when it was not.
TEST(KeeperChild, SaveOnce) {
  const char* value = getenv("TENAX_KEEPER_SAVE_ONCE");
  if (!value) GTEST_SKIP();
  ChildKeeper c(value);
  c.f.show(c.N);
  exit(c.k.save() ? 0 : 3);
}

// The child: <n> saves in a row into <dir> ("<n>:<dir>"); exits 0 when all were saved.
TEST(KeeperChild, SaveMany) {
  const char* value = getenv("TENAX_KEEPER_SAVE_MANY");
  if (!value) GTEST_SKIP();
  ChildKeeper c(value);
  bool all = true;
  for (int g = 1; g <= c.N; ++g) {
    c.f.show(g);
    all = c.k.save() && all;
  }
  exit(all ? 0 : 3);
}

// The child: restores, then saves generation after generation into <dir> ("0:<dir>"),
// reporting each save that completed on descriptor 3, until it is killed.
TEST(KeeperChild, SaveInALoop) {
  const char* value = getenv("TENAX_KEEPER_SAVE_LOOP");
  if (!value) GTEST_SKIP();
  ChildKeeper c(value);
  c.k.restore();
  int g = c.f.title->text().mid(4).toInt();
  dprintf(3, "ready %d\n", g);
  for (;;) {
    c.f.show(++g);
    if (c.k.save()) dprintf(3, "%d\n", g);
  }
}

// A process killed at any moment of its saves, again and again: each restore is one save whole,
// and after one clean save every side file in the folder is the one the state file names.
TEST_F(KeeperTest, KilledWhileSavingLeavesNoSideFileBehind) {
  std::mt19937 random(20261217);
  for (int kill = 1; kill <= 12; ++kill) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = SpawnChildTest("KeeperChild.SaveInALoop", "TENAX_KEEPER_SAVE_LOOP",
                                     "0:" + Dir.Path().string(), fds[1]);
    close(fds[1]);
    ASSERT_GT(pid, 0);
    std::vector<std::string> lines;
    std::string partial;
    // After one to three completed saves; the pause only chooses where in the next the kill lands.
    const bool reported = ReadLines(fds[0], 2 + random() % 3, lines, partial);
    if (reported) std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(reported) << "the child ended before it reported its saves";
    TitledForm f;
    Tenax::Keeper k(&f.w, "app", Options());
    EXPECT_EQ(f.text->toPlainText(), f.title->text() + " rich") << "kill " << kill;
  }
  TitledForm f;
  Tenax::Keeper k(&f.w, "app", Options());
  ASSERT_TRUE(k.save());
  EXPECT_EQ(SideFilesNotNamed(k.stateFile().toStdString()), std::vector<std::string>{});
  EXPECT_EQ(RtfFiles(Dir.Path()), 1);
}

// Two processes saving the same state file at once, 200 times each, and one clean save after
// them: every side file in the folder is the one the state file names.
TEST_F(KeeperTest, ProcessesSavingAtOnceLeaveNoSideFileBehind) {
  const std::string spec = "200:" + Dir.Path().string();
  pid_t pid[2];
  for (pid_t& p : pid) {
    p = SpawnChildTest("KeeperChild.SaveMany", "TENAX_KEEPER_SAVE_MANY", spec);
    ASSERT_GT(p, 0);
  }
  for (const pid_t p : pid) {
    int status = 0;
    ASSERT_EQ(waitpid(p, &status, 0), p);
    // A save may wait out the other's commit and fail; what matters is what is left.
    EXPECT_TRUE(WIFEXITED(status)) << status;
  }
  TitledForm f;
  Tenax::Keeper k(&f.w, "app", Options());
  EXPECT_EQ(f.text->toPlainText(), QString("gen 200 rich"));
  ASSERT_TRUE(k.save());
  EXPECT_EQ(SideFilesNotNamed(k.stateFile().toStdString()), std::vector<std::string>{});
  EXPECT_EQ(RtfFiles(Dir.Path()), 1);
}

// A restore that another process's save overtakes between the state file and the side file
// (which that save supersedes and removes) starts again and restores one save whole. When every
// attempt is overtaken, the last one holds off commits in the folder while it reads: that
// other save waits, fails, and the restore is still whole.
TEST_F(KeeperTest, ARestoreOvertakenByAnotherProcessesSaveStartsAgain) {
  struct Case {
    int overtaken, restored, lastChildExit;
  };
  for (const Case c : {Case{1, 2, 0}, Case{3, 3, 3}}) {
    {
      TitledForm f;
      Tenax::Keeper k(&f.w, "app", Options());
      f.show(1);
      ASSERT_TRUE(k.save());
    }
    TitledForm f;
    int saves = 0, lastExit = -1;
    QObject::connect(f.title, &QLineEdit::textChanged, [&] {
      if (saves == c.overtaken) return;
      ++saves;
      lastExit = RunChildTest("KeeperChild.SaveOnce", "TENAX_KEEPER_SAVE_ONCE",
                              std::to_string(saves + 1) + ":" + Dir.Path().string());
    });
    Tenax::Keeper k(&f.w, "app", Options());
    EXPECT_EQ(saves, c.overtaken);
    EXPECT_EQ(lastExit, c.lastChildExit) << "overtaken " << c.overtaken;
    EXPECT_EQ(f.title->text(), QString("gen %1").arg(c.restored));
    EXPECT_EQ(f.text->toPlainText(), QString("gen %1 rich").arg(c.restored));
    EXPECT_EQ(Lines(k.diagnostics()), QStringList());
  }
}

// A rich text whose side file cannot be written (a disk with room for the state file only)
// costs that widget its new text only: it keeps its previous side file, whole.
TEST_F(KeeperTest, ARichTextThatCannotBeWrittenKeepsItsPreviousSideFile) {
  {
    TitledForm f;
    Tenax::Keeper k(&f.w, "app", Options());
    f.show(1);
    ASSERT_TRUE(k.save());
  }
  {
    TitledForm f;
    Tenax::Keeper k(&f.w, "app", Options());
    f.show(2);
    f.text->setPlainText(QString(256 * 1024, u'x'));
    // The limit leaves room for the state file but not for the rich text.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto handler = signal(SIGXFSZ, SIG_IGN);
    const rlimit low{std::filesystem::file_size(Dir.Path() / "app.ini") + 16384, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    const bool saved = k.save();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, handler);
    EXPECT_FALSE(saved);
    const QStringList failures = Lines(k.diagnostics()).filter("failed");
    ASSERT_EQ(failures, QStringList({"failed: notes"}));
    EXPECT_TRUE(k.diagnostics().last().detail.contains(".rtf (File too large)"))
        << k.diagnostics().last().detail.toStdString();
  }
  TitledForm f;
  Tenax::Keeper k(&f.w, "app", Options());
  EXPECT_EQ(f.title->text(), "gen 2");
  EXPECT_EQ(f.text->toPlainText(), "gen 1 rich");
  // The next save removes the file the failed one claimed.
  ASSERT_TRUE(k.save());
  EXPECT_EQ(RtfFiles(Dir.Path()), 1);
}

// A folder moved whole keeps the rich text: full side-file names of the old folder stand for the
// files beside the state file now, and the next save replaces them, leaving none behind.
TEST_F(KeeperTest, AMovedStateFolderKeepsItsRichText) {
  const auto before = Dir.Path() / "before", after = Dir.Path() / "after";
  Tenax::KeeperOptions o = Options();
  o.directory = QString::fromStdString(before.string());
  {
    TitledForm f;
    Tenax::Keeper k(&f.w, "app", o);
    f.show(1);
    ASSERT_TRUE(k.save());
  }
  std::filesystem::rename(before, after);
  o.directory = QString::fromStdString(after.string());
  {
    TitledForm f;
    Tenax::Keeper k(&f.w, "app", o);
    EXPECT_EQ(f.text->toPlainText(), "gen 1 rich");
    EXPECT_EQ(Lines(k.diagnostics()).filter("failed"), QStringList());
    f.show(2);
    ASSERT_TRUE(k.save());
    ASSERT_TRUE(k.save());
  }
  EXPECT_EQ(RtfFiles(after), 1);
  TitledForm f;
  Tenax::Keeper k(&f.w, "app", o);
  EXPECT_EQ(f.text->toPlainText(), "gen 2 rich");
}

// A restore that missed a side file (moved away for a while) does not let the next save replace
// it with what the widget shows instead: once the file is back, its text is too.
TEST_F(KeeperTest, ASideFileMissedAtRestoreIsNotOverwrittenByTheNextSave) {
  {
    TitledForm f;
    Tenax::Keeper k(&f.w, "app", Options());
    f.show(1);
    ASSERT_TRUE(k.save());
  }
  std::filesystem::path side;
  for (const auto& e : std::filesystem::directory_iterator(Dir.Path()))
    if (e.path().extension() == ".rtf") side = e.path();
  std::filesystem::rename(side, Dir.Path() / "away");
  {
    TitledForm f;
    Tenax::Keeper k(&f.w, "app", Options());
    EXPECT_EQ(Lines(k.diagnostics()).filter("failed"), QStringList({"failed: notes"}));
    EXPECT_TRUE(k.diagnostics().last().detail.contains("(No such file or directory)"));
    f.title->setText("gen 2");
    EXPECT_TRUE(k.save());
  }
  std::filesystem::rename(Dir.Path() / "away", side);
  TitledForm f;
  Tenax::Keeper k(&f.w, "app", Options());
  EXPECT_EQ(f.title->text(), "gen 2");
  EXPECT_EQ(f.text->toPlainText(), "gen 1 rich");
}

}  // namespace
