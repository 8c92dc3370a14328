#pragma once
// The commands of tenax-state. Each prints what it did on standard output, its errors on standard
// error (naming the file and the cause), and returns the exit status.
#include <optional>
#include <string>

namespace TenaxTool {

// Exit statuses (the manual page lists them).
enum Exit : int {
  Ok = 0,
  ProblemsFound = 1,  // check: damaged files, orphans or stale claims, left as they are
  Usage = 2,          // unknown command or option, missing argument
  BadArgument = 3,    // no such folder or user; a damaged, foreign or newer export file
  Failed = 4,         // a file could not be read or written (held by another process past the
                      // wait, no permission, a full disk); nothing was changed
};

struct Options {
  std::string dir;
  std::optional<std::string> user;
  std::string window;
  std::string output;
  std::string file;
  bool layout = false;
  bool json = false;
  bool noGeometry = false;
  bool repair = false;
};

int list(const Options& o);
int show(const Options& o);
int reset(const Options& o);
int exportState(const Options& o);
int importState(const Options& o);
int check(const Options& o);

}  // namespace TenaxTool
