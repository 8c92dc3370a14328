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
