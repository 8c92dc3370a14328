#pragma once
// Helpers shared by the test programs.
#include <filesystem>
#include <string>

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

// Runs this test program again in a child process with only the test Filter and the given
// environment variable set to Value; returns the child's exit code (or -1 when it did not exit).
// The child test skips itself unless it finds the variable.
int RunChildTest(const std::string& Filter, const std::string& Variable, const std::string& Value);
// The same, without waiting: the child's process id, or -1.
int SpawnChildTest(const std::string& Filter, const std::string& Variable,
                   const std::string& Value);

// What every test program's main does first: Qt's offscreen platform unless told otherwise,
// and a private runtime folder for Qt where the machine has none (CI machines often do not).
void PrepareTestProcess();
