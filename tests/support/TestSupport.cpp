/*
 * Gives test programs throwaway folders, a sandbox for the whole run, child runs of the same
 * program, and folders locked or made immutable for a while. EnterTestSandbox has to come first:
 * it points TMPDIR into the sandbox, and a TempDir made later takes its place from there. The
 * sandbox path is shared state, set on entry, read when a child is spawned and cleared on leaving.
 * An ImmutableFolder must be destroyed before the TempDir it acts on, which could not be emptied
 * otherwise.
 */
#include "TestSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tenax-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  FPath = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away write permission, without which the folder could not be emptied.
  // Errors go to ec because a destructor must not throw.
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(FPath, ec);
}

std::string TempDir::File(const std::string& name) const {
  return (FPath / name).string();
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

#include <fcntl.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path g_sandbox;  // empty outside a sandbox
// The folders that must be empty when the program ends.
const char* const kChecked[] = {"cwd", "tmp", "config"};

}  // namespace

fs::path EnterTestSandbox() {
  // The path is worked out before TMPDIR changes below, so the sandbox itself lies in the
  // temporary folder the program was started with.
  std::string tmpl = (fs::temp_directory_path() / "tenax-run-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  g_sandbox = tmpl;
  for (const char* sub : kChecked) fs::create_directory(g_sandbox / sub);
  fs::create_directory(g_sandbox / "children");
  fs::create_directory(g_sandbox / "runtime");
  fs::permissions(g_sandbox / "runtime", fs::perms::owner_all);  // Qt wants it private
  fs::current_path(g_sandbox / "cwd");
  setenv("TMPDIR", (g_sandbox / "tmp").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_sandbox / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (g_sandbox / "runtime").c_str(), 1);
  return g_sandbox;
}

int LeaveTestSandbox() {
  if (g_sandbox.empty()) return 0;
  int left = 0;
  std::error_code ec;
  // Folders count as well as files: a leftover folder with one file in it adds 2. "children" and
  // "runtime" are not in the list, so what a killed child leaves is removed without failing the
  // run.
  for (const char* sub : kChecked) {
    for (auto it = fs::recursive_directory_iterator(g_sandbox / sub, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (left++ == 0) std::cerr << "Files left behind outside the tests' own temporary folders:\n";
      std::cerr << "  " << sub << "/" << fs::relative(it->path(), g_sandbox / sub, ec).string()
                << "\n";
    }
  }
  // The process still stands in the sandbox's "cwd", so it moves out first to keep a valid current
  // folder.
  fs::current_path(g_sandbox.parent_path(), ec);
  fs::permissions(g_sandbox, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(g_sandbox, ec);
  g_sandbox.clear();
  return left;
}

int SpawnChildTest(const std::string& Filter, const std::string& Variable, const std::string& Value,
                   int ReportFd) {
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + Filter;
  // Only a failure is printed, and it goes to the parent's log: a child that dies says why.
  std::string brief = "--gtest_brief=1";
  std::vector<char*> argv{exe.data(), filter.data(), brief.data(), nullptr};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
  env.push_back(Variable + "=" + Value);
  if (!g_sandbox.empty()) env.push_back("TMPDIR=" + (g_sandbox / "children").string());
  std::vector<char*> envp;
  // Pointers are taken only once env is complete, since a push_back that reallocates would move
  // the strings and leave earlier pointers dangling.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (ReportFd >= 0) posix_spawn_file_actions_adddup2(&actions, ReportFd, 3);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number rather than -1. On success the caller has to wait for the
  // child.
  return failed ? -1 : pid;
}

int RunChildTest(const std::string& Filter, const std::string& Variable, const std::string& Value) {
  const pid_t pid = SpawnChildTest(Filter, Variable, Value);
  if (pid <= 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::string> SideFilesNotNamed(const std::filesystem::path& StateFile) {
  std::set<std::string> named;
  std::istringstream lines(ReadAll(StateFile));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("SAVEFILE=", 0) != 0) continue;
    const std::string value = line.substr(9);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole value is
    // taken as the name.
    named.insert(value.substr(value.find_last_of("/\\") + 1));
  }
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(StateFile.parent_path())) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".rtf" && !named.count(name)) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool ReadLines(int fd, size_t count, std::vector<std::string>& lines, std::string& partial) {
  for (;;) {
    // Lines already in partial are handed out before reading again, as one read may bring more
    // than was asked for. The count is the total in lines: with one line held, count 2 and partial
    // "b\nc", "b" is added, "c" stays, and no read takes place.
    for (size_t nl; lines.size() < count && (nl = partial.find('\n')) != std::string::npos;) {
      lines.push_back(partial.substr(0, nl));
      partial.erase(0, nl + 1);
    }
    if (lines.size() >= count) return true;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    partial.append(buffer, static_cast<size_t>(n));
  }
}

FolderHeldElsewhere::FolderHeldElsewhere(const std::filesystem::path& Folder) {
  int ready[2];
  if (pipe(ready) != 0 || pipe(FRelease) != 0) return;
  FChild = fork();
  if (FChild == 0) {
    // Only async-signal-safe calls here: the parent may have threads.
    close(ready[0]);
    // The child must drop its own copy of the write end, or its read below would never see the
    // pipe close.
    close(FRelease[1]);
    const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY);
    char c = 1;
    // There is no LOCK_NB, so if the folder is already locked the child waits here, and the
    // constructor waits with it.
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    if (write(ready[1], &c, 1) != 1) _exit(1);
    // Held until the parent closes its end (or dies).
    while (read(FRelease[0], &c, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  // With this copy open, the read below would block for good if the child exited without the lock.
  // Closed, it returns 0 and FHeld stays false.
  close(ready[1]);
  close(FRelease[0]);
  char c;
  ssize_t r;
  while ((r = read(ready[0], &c, 1)) < 0 && errno == EINTR) {
  }
  close(ready[0]);
  FHeld = r == 1;
}

int FolderHeldElsewhere::Release() {
  if (FChild <= 0) return -1;
  // Closing the pipe ends the child's read, and its exit frees the lock. Waiting for that exit
  // means the lock is gone on return.
  close(FRelease[1]);
  int status = 0;
  while (waitpid(FChild, &status, 0) < 0 && errno == EINTR) {
  }
  FChild = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ImmutableFolder::ImmutableFolder(const std::filesystem::path& Folder) {
  FFd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FFd < 0 || ioctl(FFd, FS_IOC_GETFLAGS, &FFlags) != 0) return;
  // The other flags are kept, and the destructor puts back the set read here, so a folder that was
  // immutable before stays so.
  int flags = FFlags | FS_IMMUTABLE_FL;
  FMade = ioctl(FFd, FS_IOC_SETFLAGS, &flags) == 0;
}

ImmutableFolder::~ImmutableFolder() {
  if (FMade) ioctl(FFd, FS_IOC_SETFLAGS, &FFlags);
  if (FFd >= 0) close(FFd);
}
