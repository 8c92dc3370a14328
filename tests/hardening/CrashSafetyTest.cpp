// A process that saves in a loop is killed at random moments, many times. After each kill the
// state file and the master file read back whole, holding the last completed save or the one
// that was under way, and the next process goes on from there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "StateForm.h"
#include "TestSupport.h"

namespace {

constexpr const char* kVar = "TENAX_CRASH_DIR";
constexpr int kReportFd = 3;  // the child reports each completed save here
constexpr const char* kMaster = "Master.INI";

void Prepare(StateForm& f) {
  f.Panel().SetMasterFileName(kMaster);
  f.Panel().SetraiseExceptions(true);
}

// The generation the master file names: its only user is "user <g>".
int MasterGeneration(StateForm& f) {
  if (f.Panel().UserNames().Count() != 1) return -1;
  const std::string name = f.Panel().UserNames().Get(0);
  return name.rfind("user ", 0) == 0 ? std::stoi(name.substr(5)) : -1;
}

void SetMasterGeneration(StateForm& f, int g) {
  TStringList names({"user " + std::to_string(g)}), files({"TenaxAll.INI"});
  f.Panel().SetUserNames(names);
  f.Panel().SetUserINIFileNames(files);
  f.Panel().SetUserIndex(0);
}

// Starts this test program as a child that saves in a loop in Dir; its reports come on *Fd.
pid_t StartSaver(const std::string& dir, int* fd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = SpawnChildTest("CrashSafetyChild.SaveInALoop", kVar, dir, fds[1]);
  close(fds[1]);
  *fd = fds[0];
  return pid;
}

}  // namespace

// The child: restores what the last process left, then saves generation after generation,
// reporting each one that completed, until it is killed.
TEST(CrashSafetyChild, SaveInALoop) {
  const char* dir = getenv(kVar);
  if (!dir) GTEST_SKIP();
  SetWindowsDirectory(dir);
  StateForm f;
  Prepare(f);
  f.Panel().LoadMaster();
  f.Panel().LoadConfig();
  int g = std::max(f.Generation(), 0);
  dprintf(kReportFd, "ready %d\n", g);
  for (int n = 0; n < 100000; ++n) {
    ++g;
    f.SetGeneration(g);
    SetMasterGeneration(f, g);
    f.Panel().SaveMaster();
    f.Panel().SaveConfig();
    dprintf(kReportFd, "%d\n", g);
  }
}

// The child: one save of generation <g> into <dir> ("<g>:<dir>"); exits 0 when it was saved,
// 3 when it was not.
TEST(CrashSafetyChild, SaveOnce) {
  const char* value = getenv("TENAX_SAVE_ONCE");
  if (!value) GTEST_SKIP();
  const std::string spec = value;
  const size_t colon = spec.find(':');
  SetWindowsDirectory(spec.substr(colon + 1));
  StateForm f;
  Prepare(f);
  f.Panel().SetraiseExceptions(false);
  f.SetGeneration(std::stoi(spec.substr(0, colon)));
  exit(f.Panel().SaveConfig() && f.Panel().ErrorDetail().empty() ? 0 : 3);
}

// A restore that another process's save overtakes between the state file and the rich edit's
// side file (which that save supersedes and removes) starts again and restores one save whole,
// with exceptions raised. When every attempt is overtaken, the last one holds off commits in
// the folder while it reads: that other save waits, fails, and the state stays whole.
TEST(CrashSafety, RestoreOvertakenByAnotherProcessesSaveStartsAgain) {
  struct Case {
    int overtaken;      // how many restore attempts another save overtakes
    int restored;       // the generation restored
    int lastChildExit;  // the last of those saves: 0 saved, 3 held off
  };
  for (const Case c : {Case{1, 2, 0}, Case{3, 3, 3}}) {
    TempDir dir;
    SetWindowsDirectory(dir.Path().string());
    {
      StateForm f;
      Prepare(f);
      f.SetGeneration(1);
      ASSERT_TRUE(f.Panel().SaveConfig());
    }
    StateForm f;
    Prepare(f);
    // The edit is restored before the rich edit: each attempt's change of its text is where
    // the other process saves the next generation.
    int saves = 0, lastExit = -1;
    f.Edit->OnChange = [&](TObject*) {
      if (saves == c.overtaken) return;
      ++saves;
      lastExit = RunChildTest("CrashSafetyChild.SaveOnce", "TENAX_SAVE_ONCE",
                              std::to_string(saves + 1) + ":" + dir.Path().string());
    };
    ASSERT_NO_THROW(f.Panel().LoadConfig()) << "overtaken " << c.overtaken;
    EXPECT_EQ(saves, c.overtaken);
    EXPECT_EQ(lastExit, c.lastChildExit) << "overtaken " << c.overtaken;
    EXPECT_EQ(f.Generation(), c.restored) << "overtaken " << c.overtaken;
    EXPECT_EQ(f.RichGeneration(), c.restored) << "overtaken " << c.overtaken;
    EXPECT_EQ(f.Panel().ErrorDetail(), "");
  }
  SetWindowsDirectory("");
}

TEST(CrashSafety, KilledWhileSavingLeavesTheLastSaveOrTheNextWhole) {
  TempDir dir;
  SetWindowsDirectory(dir.Path().string());
  std::mt19937 random(20240611);
  constexpr int kKills = 16;
  int last = 0;
  for (int kills = 1; kills <= kKills; ++kills) {
    int fd = -1;
    const pid_t pid = StartSaver(dir.Path().string(), &fd);
    ASSERT_GT(pid, 0);
    // The kill waits for the child's reports, never for time: it lands after "ready" and one to
    // three completed saves, then a random moment into the next save (the pause only chooses
    // where the kill lands; whatever it lands on, the checks below hold).
    std::vector<std::string> lines;
    std::string partial;
    const bool reported = ReadLines(fd, 2 + random() % 3, lines, partial);
    // Up to 60 ms: a save that holds rich text commits twice (its claim, then the state).
    if (reported) std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ReadLines(fd, static_cast<size_t>(-1), lines, partial);  // to the end: the child is gone
    close(fd);
    ASSERT_TRUE(reported) << "the saver ended before it reported its saves";

    // The last save the child completed; the one under way, if any, is the next.
    ASSERT_EQ(lines.front().rfind("ready ", 0), 0u) << lines.front();
    EXPECT_EQ(std::stoi(lines.front().substr(6)), last)
        << "the child did not go on from the last state";
    const int completed = std::stoi(lines.back());
    EXPECT_GT(completed, last);

    StateForm f;
    Prepare(f);
    f.Panel().LoadMaster();
    const int master = MasterGeneration(f);
    ASSERT_NO_THROW(f.Panel().LoadConfig()) << "kill " << kills;
    const int state = f.Generation();
    EXPECT_EQ(f.Panel().ErrorDetail(), state == 0 ? "Not SavedNo. Errors : 0.  " : "");
    // The master file is saved first; the rich text always comes from the same save as the rest.
    EXPECT_TRUE(state == completed || state == completed + 1) << state << " after " << completed;
    EXPECT_TRUE(master == state || master == state + 1 || (completed == 0 && master == -1))
        << master << " with state " << state;
    if (state > 0) {
      EXPECT_EQ(f.RichGeneration(), state) << "kill " << kills;
    }

    // Whole files: saving what was restored gives the same bytes again.
    if (state > 0 && master >= state) {
      const std::string stateBytes = ReadAll(dir.Path() / "TenaxAll.INI");
      const std::string masterBytes = ReadAll(dir.Path() / kMaster);
      f.SetGeneration(state);
      SetMasterGeneration(f, master);
      f.Panel().SaveMaster();
      f.Panel().SaveConfig();
      // Each save writes its rich text under a name not in use: the names differ.
      EXPECT_EQ(WithoutSideFileNames(ReadAll(dir.Path() / "TenaxAll.INI"), true),
                WithoutSideFileNames(stateBytes, true));
      EXPECT_EQ(ReadAll(dir.Path() / kMaster), masterBytes);
    }
    last = std::max(state, 0);
    // Nothing piles up: the files, and at most the one temporary file of a commit cut short.
    int files = 0;
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
      names += e.path().filename().string() + " ";
      ++files;
    }
    EXPECT_LE(files, 4) << names;
  }
  // One clean save after the last kill: every side file left is the one the state file names.
  StateForm f;
  Prepare(f);
  ASSERT_NO_THROW(f.Panel().LoadConfig());
  ASSERT_NO_THROW(f.Panel().SaveConfig());
  EXPECT_EQ(SideFilesNotNamed(dir.Path() / "TenaxAll.INI"), std::vector<std::string>{});
  RecordProperty("saves", last);
  SetWindowsDirectory("");
}

// Two processes saving the same state file at once: every restore in between, and the one after
// both were killed, gets one save whole, its rich text included.
TEST(CrashSafety, TwoProcessesSavingAtOnceNeverMixTheirSaves) {
  TempDir dir;
  SetWindowsDirectory(dir.Path().string());
  int fd[2] = {-1, -1};
  pid_t pid[2];
  std::vector<std::string> lines[2];
  std::string partial[2];
  for (int c = 0; c < 2; ++c) {
    pid[c] = StartSaver(dir.Path().string(), &fd[c]);
    ASSERT_GT(pid[c], 0);
  }
  int whole = 0;
  for (int round = 0; round < 20; ++round) {
    // Each child has completed one more save since the last restore (its reports say so).
    bool reported = true;
    for (int c = 0; c < 2; ++c)
      reported = reported && ReadLines(fd[c], lines[c].size() + 1, lines[c], partial[c]);
    if (!reported) break;
    StateForm f;
    Prepare(f);
    f.Panel().SetraiseExceptions(false);
    // A restore that meets a save replacing the file may fail (recorded); one that reports
    // nothing wrong has one save whole.
    if (!f.Panel().LoadConfig() || !f.Panel().ErrorDetail().empty()) continue;
    const int state = f.Generation();
    EXPECT_GT(state, 0) << "round " << round;
    EXPECT_EQ(f.RichGeneration(), state) << "round " << round;
    ++whole;
  }
  // Two hundred saves each at least, at once, before they are killed in the middle of the next.
  for (int c = 0; c < 2; ++c) ReadLines(fd[c], 201, lines[c], partial[c]);
  for (int c = 0; c < 2; ++c) {
    kill(pid[c], SIGKILL);
    int status = 0;
    waitpid(pid[c], &status, 0);
    close(fd[c]);
    EXPECT_GE(lines[c].size(), 201u) << "a saver ended before it reported its saves";
  }
  EXPECT_GT(whole, 0) << "no restore got through";
  StateForm f;
  Prepare(f);
  ASSERT_NO_THROW(f.Panel().LoadConfig());
  const int state = f.Generation();
  EXPECT_GT(state, 0);
  EXPECT_EQ(f.RichGeneration(), state);
  // Whatever the two left behind, killed in the middle of their saves, one clean save settles:
  // every side file in the folder is one the state file names.
  ASSERT_NO_THROW(f.Panel().SaveConfig());
  EXPECT_EQ(SideFilesNotNamed(dir.Path() / "TenaxAll.INI"), std::vector<std::string>{});
  SetWindowsDirectory("");
}
