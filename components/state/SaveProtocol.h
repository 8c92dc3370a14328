#pragma once
// The save and restore protocol of a state file, written once for the panel and the Qt keeper.
// Each face decides only which controls it keeps and how their values are read and written; the
// order of a save, the side files of rich texts and the attempts of a restore are here.
//
// A save (TStateSave), in this order:
//   1. RememberPrevious: the side file each rich text's section names before anything changes;
//   2. SettleAbandoned: side files of saves cut short go with this save, claims of saves under
//      way elsewhere stay (Clear keeps them when the state file is emptied);
//   3. the sections; a rich text's WriteSideFile claims a new name, writes the text there and
//      names it, or keeps the side file it had when the new one cannot be written;
//   4. Commit: the state file is merged with what other processes wrote meanwhile and replaces
//      the old one, and the side files it no longer names go in the same instant;
//   5. End (also when the save failed): a save cut short leaves its claims recorded in the
//      state file, and the next save removes them.
// A restore (RestoreFromOneSave) reads every control from one save: an attempt that meets a side
// file another process's save superseded starts again, and the last one holds off commits in the
// folder while it reads.
// Every wait for other processes' locks of one save, restore or public call comes out of one
// budget (TDeadline), so that a folder held elsewhere holds the window up about two seconds.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tenax/platform/ini/IniFiles.h"
#include "tenax/state/SideFiles.h"
#include "tenax/tenaxstate_export.h"

namespace Tenax::state {

// --- the wait budget ---

// What one save, restore or public call may spend waiting for files other processes hold.
inline constexpr std::chrono::milliseconds WaitBudget{2000};

// The end of a wait budget.
class TENAX_STATE_EXPORT TDeadline {
 public:
  using TClock = std::chrono::steady_clock;
  // WaitBudget from now.
  TDeadline() : FUntil(TClock::now() + WaitBudget) {}
  explicit TDeadline(TClock::time_point Until) : FUntil(Until) {}
  TClock::time_point Until() const { return FUntil; }
  // Milliseconds left; 0 once it has passed.
  int LeftMs() const;

 private:
  TClock::time_point FUntil;
};

// --- a save ---

// What a save that replaces the file whole carries over from it: the sections under its root
// that it does not write, i.e. the state of controls that were not there this time (a tab built
// on demand, a window not opened, a control of a newer version). A section is carried for
// CarriedDays after the first save that did not write it, and at most MaxCarriedSections are
// (the most recently seen), so that a file never grows without bound.
inline constexpr int CarriedDays = 180;
inline constexpr std::size_t MaxCarriedSections = 10000;

struct TENAX_STATE_EXPORT TCarryOver {
  // True for a section this save writes (names matched as the file matches them: ASCII case
  // ignored).
  std::function<bool(std::string_view Section)> Writes;
  // Today, in days since 1970-01-01 (Today() unless a test says otherwise).
  long Today = 0;
  static long TodayNow();
};

// What a save carried over, and what it let go.
struct TCarried {
  std::vector<std::string> Sections;  // carried over, in file order
  std::vector<std::string> Dropped;   // not seen for too long, or beyond the bound
};

class TENAX_STATE_EXPORT TStateSave {
 public:
  // A save of the state file StateFile (its name as its owner gives it; its folder holds the
  // side files) under the root section Root.
  TStateSave(std::string StateFile, std::string Root);
  // A save dropped unfinished ends as one cut short (End).
  ~TStateSave();
  TStateSave(const TStateSave&) = delete;
  TStateSave& operator=(const TStateSave&) = delete;

  const std::string& StateFile() const { return FStateFile; }
  const std::string& Root() const { return FRoot; }

  // Before the state file changes: Section's rich text named the side file File ("" for none).
  void RememberPrevious(const std::string& Section, std::string File);
  // The side file Section named before the save; "" when none.
  std::string Previous(const std::string& Section) const;

  // Before the state file changes: records of saves cut short are erased from Ini and their
  // files noted for removal with this commit; claims of saves under way elsewhere are kept. A
  // state file without side-file records has none of these but claim files whose record never
  // reached it, which only an owner with rich texts can leave: RichTexts false skips the walk
  // over such a file.
  void SettleAbandoned(TIniFile& Ini, bool RichTexts);
  // Nothing abandoned was found: no claim of another save kept, no file to remove.
  bool NothingSettled() const { return FKept.empty() && FReplaced.empty(); }
  // Empties Ini for a save that replaces the file whole, keeping the claims of saves under way
  // elsewhere.
  void Clear(TIniFile& Ini) const;
  // The same, carrying over what Carry says (see TCarryOver), with the side files the sections
  // carried name; the side file of a section dropped goes with the commit.
  TCarried Clear(TIniFile& Ini, const TCarryOver& Carry);

  // Within a save: a side-file name for the rich text ControlName of Section, not in use,
  // created and its claim recorded in the state file on disk (waiting until Wait). Raises
  // EFCreateError, or Exception when no name is free.
  std::string ClaimSideFile(TIniFile& Ini, const std::string& Section,
                            const std::string& ControlName, const TDeadline& Wait);
  // The side file of the rich text ControlName in Section: a new file under a claimed name,
  // filled by Write (given its path), named by SAVEFILE, and the one Section named before goes
  // once the state file is committed. When it fails, Section keeps the side file it had, named
  // as before and not removed, and the failure is raised.
  void WriteSideFile(TIniFile& Ini, const std::string& Section, const std::string& ControlName,
                     const std::function<void(const std::string& Path)>& Write,
                     const TDeadline& Wait);
  // Section keeps the side file it named before the save (its text was not read back, and
  // nothing replaced it since).
  void KeepSideFile(TIniFile& Ini, const std::string& Section);

  // Commits Ini (waiting until Wait): what other processes recorded meanwhile is carried over,
  // and the side files this save replaced go in the instant the new state file takes the old
  // one's place. A failure discards what Ini holds (the accessor must not try again as it goes)
  // and is raised.
  void Commit(TIniFile& Ini, const TDeadline& Wait);
  // The save ended, committed or not: its claims end.
  void End();

  // Section -> the side file this save wrote for it.
  const std::map<std::string, std::string>& Written() const { return FWritten; }

 private:
  std::string FStateFile, FRoot;
  std::map<std::string, std::string> FPrevious;  // section -> side file before the save
  std::vector<std::string> FClaimed;             // side files this save created (paths)
  std::vector<TRemoval> FReplaced;               // side files to remove once committed
  std::map<std::string, std::string> FWritten;   // section -> side file this save wrote
  std::vector<TClaimRecord> FKept;               // claims of saves under way elsewhere
  TRecordsSeen FSeen;  // the records the state file held when the save began
};

// --- a restore ---

// Thrown (no Exception: no guard records it) when an attempt of a restore finds that another
// process's save replaced the state file while it read; the restore starts again.
struct TENAX_STATE_EXPORT TStateReplaced {};

// One attempt of a restore.
class TENAX_STATE_EXPORT TRestoreAttempt {
 public:
  explicit TRestoreAttempt(bool Last) : FLast(Last) {}
  bool Last() const { return FLast; }
  // The side file a section names is gone: superseded by another process's save since the
  // state file was read. An attempt that is not the last starts again (TStateReplaced).
  void SideFileGone() const;
  void SideFileRead() { FSideFileRead = true; }
  // Once every control is read: a side file read while another process replaced the state file
  // may already hold a later save's text. An attempt that is not the last starts again; the
  // last raises Exception rather than restore a mix of two saves.
  void CheckCurrent(TIniFile& Ini) const;

 private:
  bool FLast;
  bool FSideFileRead = false;
};

inline constexpr int RestoreAttempts = 3;

// Runs Once until it reads one save whole, at most RestoreAttempts times: an attempt that raises
// TStateReplaced starts again, and the last holds a read lock on StateFile's folder (waiting
// until Wait), so that no commit replaces the state file or removes a side file while it reads.
TENAX_STATE_EXPORT bool RestoreFromOneSave(
    const std::string& StateFile, const TDeadline& Wait,
    const std::function<bool(TRestoreAttempt& Attempt)>& Once);

// The side file Section names, as the file to read; "" when it names none. A state file names
// side files in its own folder only (or, with AlsoFolderOf, that file's): any other file (an
// edited state file naming /etc/passwd or ../x) is refused with EStateValue.
TENAX_STATE_EXPORT std::string SideFileToRead(TIniFile& Ini, const std::string& Section,
                                              const std::string& AlsoFolderOf = {});
// Reads the side file Path with Read: one gone (EFOpenError) ends an attempt that is not the
// last (SideFileGone), and is raised on the last.
TENAX_STATE_EXPORT void ReadSideFile(const std::string& Path, TRestoreAttempt* Attempt,
                                     const std::function<void(const std::string& Path)>& Read);

}  // namespace Tenax::state
