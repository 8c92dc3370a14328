#pragma once
// The folder a fuzz target writes its files in, removed when the target exits. It lies under
// $TMPDIR when that is set (scripts/fuzz points it to a folder that it removes however the
// target ends, a crash included), else in memory where there is some: a target writes a file
// per input, and there the writes cost nothing.
#include <stdlib.h>

#include <filesystem>
#include <string>

inline std::string MakeFuzzDir(const std::string& Name) {
  static std::string dir;
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string tmpl = base + "/tenax-fuzz-" + Name + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) abort();
  dir = tmpl;
  atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  return dir;
}
