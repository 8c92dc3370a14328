#pragma once
// Rich-text side files of a state file, written once for the panel and the Qt keeper: how they
// are named, which of them a state file may read and remove, and the claim that makes a save
// one unit with its side files.
//
// A save names a side file that is not in use, creates it exclusively to claim it and records
// the claim (SAVED, PID) in the state file on disk before writing into it. The side file the
// state file named before, and claims of saves cut short (their process is gone), are removed
// only in the instant the state file that no longer names them is committed. A process killed
// at any moment therefore leaves its side files named by a record that the next save finds.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tenax/platform/ini/IniFiles.h"
#include "tenax/tenaxstate_export.h"

namespace Tenax::state {

// --- names ---

// The directory part of a file name: up to and including its last "\", ":" or "/".
TENAX_STATE_EXPORT std::string_view DirectoryPart(std::string_view Name);
TENAX_STATE_EXPORT std::string_view FileNamePart(std::string_view Name);
// The per-user folder (GetWindowsDirectory), ending in "/".
TENAX_STATE_EXPORT std::string PerUserFolder();

// The stem of a state file's side files: the first five characters of its file name, cut
// before the first "." among them.
TENAX_STATE_EXPORT std::string SideFileStem(const std::string& IniFileName);
// What side-file names of the state file IniFileName begin with: its directory part, or the
// per-user folder when it has none.
TENAX_STATE_EXPORT std::string SideFilePrefix(const std::string& IniFileName);
// The file a side-file name (a SAVEFILE value) stands for: a relative name counts from the
// per-user folder, as a relative state file name does, never from the current folder.
TENAX_STATE_EXPORT std::string SideFilePath(const std::string& SaveFile);
// The folder whose side files a state file may read and remove: the folder the state file
// itself is in (the link's, for a state file that is a symbolic link).
TENAX_STATE_EXPORT std::string SideFileFolder(const std::string& IniFileName);
// True when the side-file name SaveFile stands for a file right inside SideFileFolder(Ini).
TENAX_STATE_EXPORT bool InSideFileFolder(const std::string& SaveFile,
                                         const std::string& IniFileName);
// True when SaveFile is one of the names the state file IniFileName gives its side files
// (the prefix, the stem, a number, ".rtf").
TENAX_STATE_EXPORT bool IsSideFileName(const std::string& SaveFile, const std::string& IniFileName);
// The side file a SAVEFILE value names now. A folder moved or copied whole (a new home folder,
// a restored backup, a folder synced from another machine) leaves full names of the old folder
// in its state file: a name outside the state file's folder whose file name is one of the state
// file's own side-file names stands for the file of that name beside the state file. Anything
// else is returned as it is (and refused where it is read).
TENAX_STATE_EXPORT std::string LocalSideFileName(const std::string& SaveFile,
                                                 const std::string& IniFileName);
// SAVEFILE of Section, as LocalSideFileName gives it; "" when there is none.
TENAX_STATE_EXPORT std::string ReadSaveFile(TIniFile& Ini, const std::string& Section,
                                            const std::string& IniFileName);

// Side-file names of the rich text ControlName under root section Root: the prefix, the stem,
// a number and ".rtf", the number counting up from a base made of the first and last
// characters of both names. Empty names, or a "]" in any part, make no side file (Exception).
//
// The side file reserved in Ini (section Root\<name>, SAVED=1): the first of the 1000 names on
// which no reservation stands and no file lies, other than Previous (this control's own side
// file from before the save, which it may overwrite in place). Raises Exception when all are
// taken.
TENAX_STATE_EXPORT std::string MakeSideFileName(TIniFile& Ini, const std::string& IniFileName,
                                                const std::string& Root,
                                                const std::string& ControlName,
                                                const std::string& Previous);
// Releases the reservation of the side file Section names (before its section is rewritten),
// so that the control normally gets its old side file again.
TENAX_STATE_EXPORT void ReleaseSideFile(TIniFile& Ini, const std::string& Root,
                                        const std::string& Section);

// --- claims ---

// This process as a claim names it: its id and start time ("<pid>/<start>"; ids are reused).
TENAX_STATE_EXPORT const std::string& OwnMark();
// The mark of the process Pid.
TENAX_STATE_EXPORT std::string ProcessMark(long Pid);
// True when the process a mark names is no longer running.
TENAX_STATE_EXPORT bool ProcessGone(const std::string& Mark);
// Which file a path names now (inode and modification time), "" when there is none.
TENAX_STATE_EXPORT std::string FileIdentity(const std::string& Path);

// Within a save on Ini (the state file IniFileName): a name not in use (neither reserved, nor
// Previous, which the state file on disk still names, nor an existing file), created
// exclusively, its claim (SAVED, PID) committed to the state file at once (waiting at most
// LockWaitMs) and also written into Ini. Returns the name; the file SideFilePath(name) is
// noted as a claim under way until EndClaim. Raises EFCreateError, or Exception when no name
// is free.
TENAX_STATE_EXPORT std::string ClaimSideFile(TIniFile& Ini, const std::string& IniFileName,
                                             const std::string& Root,
                                             const std::string& ControlName,
                                             const std::string& Previous, int LockWaitMs);
// The save that claimed Path ended (committed or not).
TENAX_STATE_EXPORT void EndClaim(const std::string& Path);
// Once the side file Name is written: its record becomes the plain reservation of a name in use.
TENAX_STATE_EXPORT void RecordWrittenSideFile(TIniFile& Ini, const std::string& Root,
                                              const std::string& Name);
// A side file to remove once the save is committed: its name, and which file it was when that
// was decided (FileIdentity), so that a name another save has taken since is never removed.
struct TRemoval {
  std::string Name, Identity;
};
// Records the side file Previous as one to remove once the save is committed (a process killed
// between the commit and the removal leaves it to the next save), and adds it to Replaced.
// Nothing when Previous is no side file of IniFileName's, or is gone.
TENAX_STATE_EXPORT void RecordReplacedSideFile(TIniFile& Ini, const std::string& IniFileName,
                                               const std::string& Root, const std::string& Previous,
                                               std::vector<TRemoval>& Replaced);

// A claim of a save under way in another process, kept when the state file is emptied.
struct TClaimRecord {
  std::string Section, Pid, File;
};
// The records (claims and removals) a state file held when a save began: section -> what the
// record said (RecordText).
using TRecordsSeen = std::map<std::string, std::string>;

struct TAbandoned {
  std::vector<TClaimRecord> Kept;  // records of saves under way elsewhere
  std::vector<TRemoval> Replaced;  // side files to remove once the save is committed
  TRecordsSeen Seen;               // every record the state file held
};
// Before a save changes the state file Ini (IniFileName) under root Root: records of claims and
// removals whose process is gone are erased from Ini, and their files (only this state file's
// own, in its folder, and the very file recorded) noted for removal; so are claim files whose
// record never reached the state file. Records under other roots are other panels' to settle:
// they are kept.
TENAX_STATE_EXPORT TAbandoned FindAbandonedSideFiles(TIniFile& Ini, const std::string& IniFileName,
                                                     const std::string& Root);
// Writes the kept records back into an emptied state file.
TENAX_STATE_EXPORT void KeepClaims(TIniFile& Ini, const std::vector<TClaimRecord>& Kept);
// Removes the side files Replaced in the instant Ini's next commit replaces the state file, each
// only while it is still the very file recorded.
TENAX_STATE_EXPORT void RemoveOnCommit(TIniFile& Ini, const std::vector<TRemoval>& Replaced);

// Prepares the commit of a save on Ini (IniFileName, root Root) that wrote the side files Written
// (section -> file) and replaces the files Replaced (RemoveOnCommit). Should the commit find the
// state file changed by another process since the save began:
// - records of other processes made meanwhile (not as in Seen) are carried over, so that a
//   state file emptied by this save drops no claim of a save under way, and a record of this
//   save's for a file that is gone (its removal) never covers another's claim of the name;
// - a side file the other process's save gave a section this save wrote is superseded: it is
//   recorded for removal and removed with the rest, so that concurrent saves leave no side file
//   that no state file names.
TENAX_STATE_EXPORT void PrepareCommit(TIniFile& Ini, const std::string& IniFileName,
                                      const std::string& Root, const TRecordsSeen& Seen,
                                      const std::map<std::string, std::string>& Written,
                                      std::vector<TRemoval> Replaced);

// True when the state file Ini holds a side-file record: a SAVEFILE (a rich text's side file)
// or a PID (a claim or a removal under way). A file without any has nothing for
// FindAbandonedSideFiles to settle but claim files whose record never reached it, which only a
// save with rich texts can leave: an owner without rich texts may skip that walk.
TENAX_STATE_EXPORT bool HoldsSideFileRecords(TIniFile& Ini);

}  // namespace Tenax::state
