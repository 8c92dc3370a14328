#pragma once
// Helpers shared by the test programs.
#include <filesystem>
#include <string>
#include <vector>

// A fresh, empty folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  // Path() / name, as a string.
  std::string File(const std::string& name) const;

 private:
  std::filesystem::path FPath;
};

std::string ReadAll(const std::filesystem::path& file);
void WriteAll(const std::filesystem::path& file, const std::string& bytes);

// Reads whole lines from fd until Lines holds Count of them (true) or the pipe closes (false);
// Partial keeps the part of a line read so far. No time limit: the writer either writes or dies,
// and its death closes the pipe.
bool ReadLines(int fd, std::size_t count, std::vector<std::string>& lines, std::string& partial);

// The ".rtf" files beside StateFile that none of its SAVEFILE values names (by file name), sorted.
std::vector<std::string> SideFilesNotNamed(const std::filesystem::path& StateFile);

// The test main runs every test program in a sandbox of its own: a fresh, empty current folder,
// a temporary folder (TMPDIR, under which TempDir makes its folders) and a config folder
// (XDG_CONFIG_HOME, the panel's default folder). When the program ends, all three must be empty
// again: a test that leaves something behind, or writes where it should not, fails the program.
// Returns the folder of the sandbox.
std::filesystem::path EnterTestSandbox();
// Lists what was left behind on stderr, removes the sandbox with all of it (child processes'
// leftovers included) and returns the number of entries left behind.
int LeaveTestSandbox();

// Runs this test program again in a child process with only the test Filter and the given
// environment variable set to Value; returns the child's exit code (or -1 when it did not exit).
// The child test skips itself unless it finds the variable.
int RunChildTest(const std::string& Filter, const std::string& Variable, const std::string& Value);
// The same, without waiting: the child's process id, or -1. With ReportFd set, the child gets
// that descriptor as its descriptor 3. A child prints only its failures (--gtest_brief), on
// this program's standard error, so that a child that dies says why. A child's own
// temporary folders go to a folder of this program's sandbox that is removed when this
// program ends, so that a child killed before it cleaned up leaves nothing behind.
int SpawnChildTest(const std::string& Filter, const std::string& Variable, const std::string& Value,
                   int ReportFd = -1);

// Another process holding the lock of a folder (the one commits take) until this object goes.
class FolderHeldElsewhere {
 public:
  explicit FolderHeldElsewhere(const std::filesystem::path& Folder);
  ~FolderHeldElsewhere() { Release(); }
  FolderHeldElsewhere(const FolderHeldElsewhere&) = delete;
  FolderHeldElsewhere& operator=(const FolderHeldElsewhere&) = delete;
  bool Held() const { return FHeld; }
  // Lets go; the child's exit status (0 when it held the lock as it should), -1 once released.
  int Release();

 private:
  int FRelease[2] = {-1, -1};
  int FChild = -1;
  bool FHeld = false;
};

// A folder made immutable (nothing in it can be added, removed or replaced, even by root) until
// this object goes. Made() is false where the file system or the user cannot do it.
class ImmutableFolder {
 public:
  explicit ImmutableFolder(const std::filesystem::path& Folder);
  ~ImmutableFolder();
  ImmutableFolder(const ImmutableFolder&) = delete;
  ImmutableFolder& operator=(const ImmutableFolder&) = delete;
  bool Made() const { return FMade; }

 private:
  int FFd = -1, FFlags = 0;
  bool FMade = false;
};
