// The file on disk: when changes reach it, what other processes' changes become, what a killed
// writer leaves, and what a file that cannot be written does to the caller and to the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "Platform.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

class IniDisk : public testing::Test {
 protected:
  void SetUp() override { SetWindowsDirectory(Dir.Path().string()); }
  void TearDown() override { SetWindowsDirectory(""); }

  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir Dir;
};

// Collects what the destructors report instead of throwing.
struct CapturedErrors {
  CapturedErrors() {
    Previous = SetIniCommitErrorHandler(
        [this](const EIniFileException& e) { Messages.push_back(e.Message()); });
  }
  ~CapturedErrors() { SetIniCommitErrorHandler(Previous); }
  std::vector<std::string> Messages;
  TIniErrorHandler Previous;
};

// Limits the size of files this process may write, as a full disk would.
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &Saved);
    OldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit l = Saved;
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Saved);
    signal(SIGXFSZ, OldHandler);
  }
  rlimit Saved;
  sighandler_t OldHandler;
};

TEST_F(IniDisk, CommitsOnUpdateFileAndAtTheLatestWhenFreed) {
  auto ini = std::make_unique<TIniFile>("t.ini");
  ini->WriteString("s", "a", "1");
  EXPECT_FALSE(fs::exists(Dir.File("t.ini")));
  ini->UpdateFile();
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), "[s]\na=1\n");
  ini->WriteString("s", "b", "2");
  ini.reset();
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), "[s]\na=1\nb=2\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"t.ini"});  // no temporary or lock file left
}

TEST_F(IniDisk, ReadsTheFileOnce) {
  WriteAll(Dir.File("t.ini"), "[s]\nk=old\n");
  TIniFile ini("t.ini");
  EXPECT_EQ(ini.ReadString("s", "k", ""), "old");
  WriteAll(Dir.File("t.ini"), "[s]\nk=new\n");
  EXPECT_EQ(ini.ReadString("s", "k", ""), "old");
}

TEST_F(IniDisk, NothingChangedWritesNothing) {
  WriteAll(Dir.File("t.ini"), "[s]\nk=1\n");
  const auto stamp = fs::last_write_time(Dir.File("t.ini"));
  const auto inode = [&] {
    struct stat st;
    stat(Dir.File("t.ini").c_str(), &st);
    return st.st_ino;
  };
  const auto before = inode();
  {
    TIniFile ini("t.ini");
    ini.WriteString("S", "K", "1");
    ini.EraseSection("missing");
  }
  {
    TIniFile ini("none.ini");  // erasing in a missing file makes no file
    ini.EraseSection("s");
  }
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(fs::last_write_time(Dir.File("t.ini")), stamp);
  EXPECT_FALSE(fs::exists(Dir.File("none.ini")));
}

// A commit skips reading the file it read or wrote itself; anything else that reached the file
// meanwhile is still read and kept, and the same bytes still write nothing.
TEST_F(IniDisk, CommitsAfterTheirOwnSeeWhatReachedTheFileMeanwhile) {
  const auto inode = [&] {
    struct stat st;
    stat(Dir.File("t.ini").c_str(), &st);
    return st.st_ino;
  };
  TIniFile ini("t.ini");
  ini.WriteString("mine", "k", "1");
  ini.UpdateFile();
  // An editor that writes the file in place (same inode) rather than replacing it.
  WriteAll(Dir.File("t.ini"), "[mine]\nk=1\n[edited]\nk=in place\n");
  ini.WriteString("mine", "k", "2");
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), "[mine]\nk=2\n[edited]\nk=in place\n");
  {
    TIniFile other("t.ini");  // replaces the file: another inode
    other.WriteString("other", "k", "1");
  }
  ini.WriteString("mine", "k", "3");
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), "[mine]\nk=3\n[edited]\nk=in place\n[other]\nk=1\n");

  // Emptied and written again to the very same bytes: the file stays as it is.
  const auto before = inode();
  ini.Clear();
  ini.WriteString("mine", "k", "3");
  ini.WriteString("edited", "k", "in place");
  ini.WriteString("other", "k", "1");
  ini.UpdateFile();
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), "[mine]\nk=3\n[edited]\nk=in place\n[other]\nk=1\n");
}

// An accessor kept from one operation to the next sees, after Refresh, what reached the file
// since: an edit in place, a replaced file, a file removed; its own pending changes stay.
TEST_F(IniDisk, RefreshSeesWhatReachedTheFileAndKeepsWhatIsPending) {
  TIniFile ini("r.ini");
  ini.WriteString("mine", "k", "1");
  ini.UpdateFile();
  ini.Refresh();  // still the file it wrote
  EXPECT_EQ(ini.ReadString("mine", "k", ""), "1");

  WriteAll(Dir.File("r.ini"), "[mine]\nk=edited in place\n");
  ini.Refresh();
  EXPECT_EQ(ini.ReadString("mine", "k", ""), "edited in place");
  {
    TIniFile other("r.ini");
    other.WriteString("other", "k", "2");
  }
  ini.Refresh();
  EXPECT_EQ(ini.ReadString("other", "k", ""), "2");

  // Pending changes are not dropped: their commit merges them with the file.
  ini.WriteString("mine", "k", "pending");
  {
    TIniFile other("r.ini");
    other.WriteString("other", "k", "3");
  }
  ini.Refresh();
  EXPECT_EQ(ini.ReadString("mine", "k", ""), "pending");
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(Dir.File("r.ini")), "[mine]\nk=pending\n[other]\nk=3\n");

  fs::remove(Dir.File("r.ini"));
  ini.Refresh();
  EXPECT_EQ(ini.ReadString("mine", "k", "gone"), "gone");
}

TEST_F(IniDisk, ConcurrentAccessorsKeepEachOthersSections) {
  const std::string start = "; top\n[a]\nx=1\n[b]\ny=1\n[c]\nz=1\n[d]\nw=1\n";
  WriteAll(Dir.File("t.ini"), start);
  TIniFile first("t.ini"), second("t.ini");
  EXPECT_EQ(first.ReadString("a", "x", ""), "1");
  EXPECT_EQ(second.ReadString("a", "x", ""), "1");
  first.WriteString("a", "x", "first");
  first.WriteString("new1", "k", "1");
  second.WriteString("b", "y", "second");
  second.EraseSection("c");
  second.WriteString("new2", "k", "2");
  second.WriteString("d", "w", "second");  // both change [d]: the last commit wins it whole
  first.WriteString("d", "v", "first");
  second.UpdateFile();
  first.UpdateFile();
  EXPECT_EQ(ReadAll(Dir.File("t.ini")),
            "; top\n[a]\nx=first\n[b]\ny=second\n[d]\nw=1\nv=first\n[new2]\nk=2\n[new1]\nk=1\n");
  // The committing accessor now holds the merged file, and goes on from it.
  EXPECT_EQ(first.ReadString("b", "y", ""), "second");
  {
    TIniFile third("t.ini");
    third.WriteString("a", "x", "third");
  }
  first.WriteString("new1", "k", "again");
  first.UpdateFile();
  EXPECT_EQ(
      ReadAll(Dir.File("t.ini")),
      "; top\n[a]\nx=third\n[b]\ny=second\n[d]\nw=1\nv=first\n[new2]\nk=2\n[new1]\nk=again\n");
  EXPECT_EQ(first.ReadString("a", "x", ""), "third");

  // Clear wins over everything written meanwhile.
  TIniFile clearing("t.ini"), other("t.ini");
  clearing.Clear();
  clearing.WriteString("only", "k", "v");
  other.WriteString("b", "y", "other");
  other.UpdateFile();
  clearing.UpdateFile();
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), "[only]\nk=v\n");
}

// Disk is for reading; an action that writes into it all the same leaves no text of the
// merged file behind in an accessor that is gone.
TEST_F(IniDisk, MergeActionThatWritesIntoDiskLeavesAWholeFile) {
  WriteAll(Dir.File("t.ini"), "[x]\nk=1\n");
  TIniFile mine("t.ini");
  EXPECT_EQ(mine.ReadString("x", "k", ""), "1");
  {
    TIniFile other("t.ini");
    other.WriteString("y", "k", "2");
  }
  const std::string long_value(200, 'z');
  mine.OnMerge([&](TIniFile& disk) { disk.WriteString("x", "k", long_value); });
  mine.WriteString("a", "k", "3");
  mine.UpdateFile();
  const std::string expected = "[x]\nk=" + long_value + "\n[y]\nk=2\n[a]\nk=3\n";
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), expected);
  // The accessor goes on from the merged text: a later commit writes it again.
  mine.WriteString("a", "k", "4");
  mine.UpdateFile();
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), "[x]\nk=" + long_value + "\n[y]\nk=2\n[a]\nk=4\n");
}

TEST_F(IniDisk, KeepsPermissionsAndSymbolicLinks) {
  const mode_t oldMask = umask(022);
  {
    TIniFile ini("new.ini");
    ini.WriteString("s", "k", "v");
  }
  EXPECT_EQ(fs::status(Dir.File("new.ini")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  umask(oldMask);

  WriteAll(Dir.File("t.ini"), "[s]\nk=1\n");
  chmod(Dir.File("t.ini").c_str(), 0640);
  {
    TIniFile ini("t.ini");
    ini.WriteString("s", "k", "2");
  }
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), "[s]\nk=2\n");
  EXPECT_EQ(fs::status(Dir.File("t.ini")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::create_directory(Dir.File("real"));
  WriteAll(Dir.File("real/target.ini"), "[s]\nk=1\n");
  fs::create_symlink("real/target.ini", Dir.File("link.ini"));
  {
    TIniFile ini("link.ini");
    ini.WriteString("s", "k", "linked");
  }
  EXPECT_TRUE(fs::is_symlink(Dir.File("link.ini")));
  EXPECT_EQ(ReadAll(Dir.File("real/target.ini")), "[s]\nk=linked\n");
}

TEST_F(IniDisk, UnwritablePathRaisesAtTheWriteAndLosesNothing) {
  WriteAll(Dir.File("file.txt"), "precious");
  fs::create_directory(Dir.File("dir.ini"));
  const std::string underFile = Dir.File("file.txt/sub/x.ini");
  struct Case {
    std::string name;  // as given to the accessor
  };
  const Case cases[] = {{underFile}, {Dir.File("dir.ini")}, {""}};
  CapturedErrors errors;
  for (const Case& c : cases) {
    TIniFile ini(c.name);
    EXPECT_EQ(ini.ReadString("s", "k", "default"), "default");
    const std::string expected = "Unable to write to " + c.name;
    const std::function<void()> writes[] = {
        [&] { ini.WriteString("s", "k", "v"); },
        [&] { ini.WriteInteger("s", "k", 1); },
        [&] { ini.WriteBool("s", "k", true); },
        [&] { ini.EraseSection("s"); },
        [&] { ini.Clear(); },
    };
    for (const auto& write : writes) {
      try {
        write();
        ADD_FAILURE() << "no error for " << c.name;
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), expected);
      }
    }
    EXPECT_EQ(ini.ReadString("s", "k", "default"), "default");
    ini.UpdateFile();  // nothing pending: no error
  }
  EXPECT_TRUE(errors.Messages.empty());
  EXPECT_EQ(ReadAll(Dir.File("file.txt")), "precious");
  EXPECT_TRUE(fs::is_empty(Dir.File("dir.ini")));
}

// A text beyond the limits would read back as a damaged file, empty to every reader: a value
// too long for any file is refused at its write, and a commit of too much text raises, each
// leaving what the file holds readable.
TEST_F(IniDisk, TextBeyondTheLimitsIsRefusedAndTheFileKeepsWhatItHolds) {
  const std::string file = Dir.File("limits.ini");
  {
    TIniFile ini(file);
    ini.WriteString("keep", "k", "precious");
    ini.UpdateFile();
  }
  const std::string saved = ReadAll(file);
  const std::string half(MaxIniFileBytes / 2 + 1, 'x');
  CapturedErrors errors;
  {
    TIniFile ini(file);
    try {
      ini.WriteString("s", "v", std::string(MaxIniFileBytes, 'x'));
      ADD_FAILURE() << "a value no file can hold was taken";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(e.Message(), "Unable to write to " + file);
    }
    EXPECT_EQ(ini.ReadString("s", "v", "none"), "none");
    ini.WriteString("s", "a", half);
    ini.WriteString("s", "b", half);
    try {
      ini.UpdateFile();
      ADD_FAILURE() << "a commit beyond the size limit went through";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(e.Message(), "Unable to write to " + file);
      EXPECT_EQ(ini.LastError(), EFBIG);
    }
    ini.Discard();
  }
  {
    // Lines: short ones, many more than any file read may hold.
    TIniFile ini(file);
    for (std::size_t i = 0; i <= MaxIniFileLines; ++i)
      ini.WriteString("many", std::to_string(i), "");
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    ini.Discard();
  }
  EXPECT_TRUE(errors.Messages.empty());
  EXPECT_EQ(ReadAll(file), saved);
  TIniFile reader(file);
  EXPECT_EQ(reader.ReadString("keep", "k", "lost"), "precious");
}

// An existing file in a folder that refuses changes, even to root: the write raises, the file
// stays as it was, and the accessor still reads it.
TEST_F(IniDisk, ImmutableFolderRaisesAtTheWriteAndLosesNothing) {
  fs::create_directory(Dir.File("locked"));
  const std::string file = Dir.File("locked/t.ini");
  WriteAll(file, "[s]\nk=1\n");
  ImmutableFolder locked(Dir.File("locked"));
  if (!locked.Made()) GTEST_SKIP() << "this file system or user cannot make a folder immutable";
  {
    TIniFile ini(file);
    try {
      ini.WriteString("s", "k", "2");
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Unable to write to " + file);
    }
    EXPECT_THROW(ini.EraseSection("s"), EIniFileException);
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
  }
  EXPECT_EQ(ReadAll(file), "[s]\nk=1\n");
}

TEST_F(IniDisk, PermissionsRefuseTheWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  WriteAll(Dir.File("ro.ini"), "[s]\nk=1\n");
  chmod(Dir.File("ro.ini").c_str(), 0444);
  fs::create_directory(Dir.File("rodir"));
  WriteAll(Dir.File("rodir/t.ini"), "[s]\nk=1\n");
  chmod(Dir.File("rodir").c_str(), 0555);
  WriteAll(Dir.File("unreadable.ini"), "[s]\nk=1\n");
  chmod(Dir.File("unreadable.ini").c_str(), 0200);
  for (const std::string name : {"ro.ini", "rodir/t.ini", "unreadable.ini"}) {
    TIniFile ini(Dir.File(name));
    EXPECT_THROW(ini.WriteString("s", "k", "2"), EIniFileException) << name;
  }
  chmod(Dir.File("unreadable.ini").c_str(), 0600);
  EXPECT_EQ(ReadAll(Dir.File("ro.ini")), "[s]\nk=1\n");
  EXPECT_EQ(ReadAll(Dir.File("rodir/t.ini")), "[s]\nk=1\n");
  EXPECT_EQ(ReadAll(Dir.File("unreadable.ini")), "[s]\nk=1\n");
}

// A commit that fails (here: the file would outgrow what the process may write, as on a full
// disk) raises from UpdateFile, leaves the old file whole and no temporary file, and can be
// retried; from a destructor it reaches the error handler instead.
TEST_F(IniDisk, FailingCommitRaisesFromUpdateFileAndIsReportedFromTheDestructor) {
  const std::string before = "[s]\nk=1\n";
  const std::string big(900, 'x');
  WriteAll(Dir.File("t.ini"), before);
  CapturedErrors errors;
  std::string message;
  {
    TIniFile ini("t.ini");
    ini.WriteString("s", "k", big);
    {
      FileSizeLimit full(100);
      try {
        ini.UpdateFile();
      } catch (const EIniFileException& e) {
        message = e.Message() + " / " + e.Reason();
      }
    }
    EXPECT_EQ(message, "Unable to write to t.ini / File too large");
    EXPECT_EQ(ReadAll(Dir.File("t.ini")), before);
    EXPECT_EQ(Listing(), std::vector<std::string>{"t.ini"});
    EXPECT_EQ(ini.ReadString("s", "k", ""), big);  // still pending
  }
  // The destructor retried with room to write; the raised error is not reported again.
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), "[s]\nk=" + big + "\n");
  EXPECT_TRUE(errors.Messages.empty());

  {
    auto ini = std::make_unique<TIniFile>("t.ini");
    ini->WriteString("s", "k", "short");
    ini->WriteString("s", "j", big + big);
    FileSizeLimit full(100);
    ini.reset();  // must not throw
  }
  EXPECT_EQ(errors.Messages, std::vector<std::string>{"Unable to write to t.ini"});
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), "[s]\nk=" + big + "\n");
}

// The bytes a writer commits for generation G: every value names G, so a file that mixes two
// generations or stops early is caught.
std::string GenerationBytes(int g) {
  std::string s = "[Meta]\nGEN=" + std::to_string(g) + "\n";
  for (int sec = 0; sec < 40; ++sec) {
    s += "[Form1\\Control" + std::to_string(sec) + "]\n";
    for (int k = 0; k < 20; ++k)
      s += "KEY" + std::to_string(k) + "=" + std::to_string(g) + std::string(40, '.') + "\n";
  }
  return s;
}

void WriteNextGeneration(const std::string& path) {
  TIniFile ini(path);
  const int g = ini.ReadInteger("Meta", "GEN", 0) + 1;
  ini.WriteInteger("Meta", "GEN", g);
  for (int sec = 0; sec < 40; ++sec)
    for (int k = 0; k < 20; ++k)
      ini.WriteString("Form1\\Control" + std::to_string(sec), "KEY" + std::to_string(k),
                      std::to_string(g) + std::string(40, '.'));
  ini.UpdateFile();
}

TEST_F(IniDisk, WriterKilledAtAnyInstantLeavesTheOldFileOrTheNew) {
  const std::string path = Dir.File("state.ini");
  WriteNextGeneration(path);
  // The longest pause before a kill follows the writer's pace: it grows while kills land before
  // a commit completes and shrinks while they land after, so that kills reach every phase
  // (reading, building, writing the temporary file, flushing, renaming) on any machine.
  long maxPauseUs = 2000;
  std::mt19937 random(20240611);
  int last = 1, changes = 0;
  for (int kill = 0; kill < 200; ++kill) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        for (;;) WriteNextGeneration(path);
      } catch (...) {
      }
      _exit(3);
    }
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, maxPauseUs)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    const int g = TIniFile(path).ReadInteger("Meta", "GEN", -1);
    ASSERT_GE(g, last) << "after kill " << kill;
    ASSERT_EQ(ReadAll(path), GenerationBytes(g)) << "after kill " << kill;
    if (g != last) ++changes;
    maxPauseUs =
        g != last ? std::max(maxPauseUs * 4 / 5, 500L) : std::min(maxPauseUs * 5 / 4, 200000L);
    last = g;
  }
  EXPECT_GT(changes, 10);
  EXPECT_LT(changes, 190);
  for (const auto& e : fs::directory_iterator(Dir.Path())) {
    const std::string name = e.path().filename();
    EXPECT_TRUE(name == "state.ini" || name == ".tenax-ini.tmp") << name;
  }
}

TEST_F(IniDisk, ProcessesWritingAtOnceKeepEachOthersSections) {
  const std::string path = Dir.File("shared.ini");
  constexpr int kWriters = 3, kCommits = 100;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int code = 0;
      try {
        for (int n = 1; n <= kCommits; ++n) {
          TIniFile ini(path);
          ini.WriteInteger("Writer" + std::to_string(w), "N", n);
          ini.WriteString("Writer" + std::to_string(w), "PAD", std::string(500, 'a' + w));
          ini.UpdateFile();
        }
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TIniFile ini(path);
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(ini.ReadInteger("Writer" + std::to_string(w), "N", 0), kCommits);
    EXPECT_EQ(ini.ReadString("Writer" + std::to_string(w), "PAD", ""), std::string(500, 'a' + w));
  }
}

}  // namespace
