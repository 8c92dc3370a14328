// A process that saves in a loop is killed at random moments, many times. After each kill the
// state file and the master file read back whole, holding the last completed save or the one
// that was under way, and the next process goes on from there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "StateForm.h"
#include "TestSupport.h"

extern char** environ;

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
  if (pipe(fds) != 0) return -1;
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=CrashSafetyChild.SaveInALoop";
  std::vector<char*> argv{exe.data(), filter.data(), nullptr};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kVar) + "=" + dir);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], kReportFd);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  *fd = fds[0];
  return pid;
}

// Reads whole lines from fd until one starts with Prefix (true) or the pipe closes or the time
// is up (false). Every line read is appended to Lines.
bool ReadUntil(int fd, const std::string& prefix, std::vector<std::string>& lines,
               std::string& partial, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    for (size_t nl; (nl = partial.find('\n')) != std::string::npos;) {
      lines.push_back(partial.substr(0, nl));
      partial.erase(0, nl + 1);
      if (!prefix.empty() && lines.back().rfind(prefix, 0) == 0) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    partial.append(buffer, static_cast<size_t>(n));
  }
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

TEST(CrashSafety, KilledWhileSavingLeavesTheLastSaveOrTheNextWhole) {
  TempDir dir;
  SetWindowsDirectory(dir.Path().string());
  std::mt19937 random(20240611);
  int kills = 0, last = 0;
  const auto start = std::chrono::steady_clock::now();
  // A few seconds: at least 12 kills, at most 40.
  while (kills < 40 && (kills < 12 || std::chrono::steady_clock::now() - start <
                                          std::chrono::seconds(6))) {
    int fd = -1;
    const pid_t pid = StartSaver(dir.Path().string(), &fd);
    ASSERT_GT(pid, 0);
    std::vector<std::string> lines;
    std::string partial;
    const bool ready = ReadUntil(fd, "ready", lines, partial, 20000);
    if (ready) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ReadUntil(fd, "", lines, partial, 2000);  // to the end: the child is gone
    close(fd);
    ASSERT_TRUE(ready) << "the saver did not start";
    ++kills;

    // The last save the child completed; the one under way, if any, is the next.
    int completed = std::stoi(lines.front().substr(6));
    EXPECT_EQ(completed, last) << "the child did not go on from the last state";
    if (lines.size() > 1) completed = std::stoi(lines.back());

    StateForm f;
    Prepare(f);
    f.Panel().LoadMaster();
    const int master = MasterGeneration(f);
    ASSERT_NO_THROW(f.Panel().LoadConfig()) << "kill " << kills;
    const int state = f.Generation();
    EXPECT_EQ(f.Panel().ErrorDetail(), state == 0 ? "Not SavedNo. Errors : 0.  " : "");
    // The master file is saved first, the rich edit's side file before the state file.
    EXPECT_TRUE(state == completed || state == completed + 1) << state << " after " << completed;
    EXPECT_TRUE(master == state || master == state + 1 || (completed == 0 && master == -1))
        << master << " with state " << state;
    if (state > 0) {
      EXPECT_TRUE(f.RichGeneration() == state || f.RichGeneration() == state + 1)
          << f.RichGeneration() << " with state " << state;
    }

    // Whole files: saving what was restored gives the same bytes again.
    if (state > 0 && master >= state) {
      const std::string stateBytes = ReadAll(dir.Path() / "TenaxAll.INI");
      const std::string masterBytes = ReadAll(dir.Path() / kMaster);
      f.SetGeneration(state);
      SetMasterGeneration(f, master);
      f.Panel().SaveMaster();
      f.Panel().SaveConfig();
      EXPECT_EQ(ReadAll(dir.Path() / "TenaxAll.INI"), stateBytes);
      EXPECT_EQ(ReadAll(dir.Path() / kMaster), masterBytes);
    }
    last = std::max(state, 0);
    // Nothing piles up: the files, and at most the one temporary file of a commit cut short.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
      (void)e;
      ++files;
    }
    EXPECT_LE(files, 4);
  }
  RecordProperty("kills", kills);
  RecordProperty("saves", last);
  // A save takes some milliseconds (several times that under the sanitizers or on a loaded
  // machine, where many kills land before a save completes); a quarter still says enough.
  EXPECT_GE(last * 4, kills) << "too few saves completed to say anything";
  SetWindowsDirectory("");
}
