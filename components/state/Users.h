#pragma once
// Users and the master file, written once for the panel and the Qt keeper: the master file's
// three sections of one owner P (P, P\USERINIFILENAMES, P\USERNAMES), the padding rule of adding
// a user, and the state file name a user name gives.
#include <string>
#include <string_view>
#include <vector>

#include "tenax/platform/ini/IniFiles.h"
#include "tenax/tenaxstate_export.h"

namespace Tenax::state {

struct TMasterRecord {
  std::string IniFileName;
  int UserIndex = 0;
  std::vector<std::string> FileNames;  // one state file per user
  std::vector<std::string> Names;      // the names shown
};

// SAVED, INIFILENAME, USERINDEX in P; COUNT and LINE1.. in the two list sections; nothing is
// erased first.
TENAX_STATE_EXPORT void WriteMaster(TIniFile& Ini, const std::string& P,
                                    const TMasterRecord& Record);
// False, and Record unchanged, when P is not saved; otherwise the record, with the readers'
// defaults for what is missing. A COUNT beyond what any file holds reads the lines present.
TENAX_STATE_EXPORT bool ReadMaster(TIniFile& Ini, const std::string& P, TMasterRecord& Record);

// Appends a user, first padding the shorter list ("TenaxAll.INI" file names, "Fill" names).
TENAX_STATE_EXPORT void AppendUser(std::vector<std::string>& Names,
                                   std::vector<std::string>& FileNames, const std::string& Name,
                                   const std::string& FileName);
// The state file a new user's name suggests: FileNameFromUserName, with ".INI" when it holds
// no "." (WithIniExtension).
TENAX_STATE_EXPORT std::string SuggestedUserFileName(std::string_view Name);
// The state file name offered for a user name: the name without blanks, path separators or
// "..", so that it names a file in the per-user folder.
TENAX_STATE_EXPORT std::string FileNameFromUserName(std::string_view Name);
TENAX_STATE_EXPORT std::string WithIniExtension(std::string_view FileName);
// The state file keeper Keeper has for the user whose file the master file of section Section
// lists as Listed, in Dir: the master's own keeper uses Listed as it stands (a name with a folder
// in it too), any other puts its name before the last part ("notes-Ann.INI" -> "settings-Ann.INI").
TENAX_STATE_EXPORT std::string KeeperStateFile(const std::string& Section,
                                               const std::string& Keeper, const std::string& Listed,
                                               const std::string& Dir);

}  // namespace Tenax::state

namespace Tenax::state {

// Why Name and FileName cannot be stored as a user, or "" when they can: a line break, another
// control character or "]" would not read back from the master file or could never name a
// side file.
TENAX_STATE_EXPORT std::string UserEntryProblem(std::string_view Name, std::string_view FileName);
// Why a name cannot be a new user's ("" when it can): empty or blank, listed already (in any
// case or Unicode normal form: NameKey), holding "/", "\" or ":", which a file name cannot
// carry, or what UserEntryProblem refuses.
TENAX_STATE_EXPORT std::string UserNameProblem(std::string_view Name,
                                               const std::vector<std::string>& Names);
// True when two names are one user's: they differ only in case or Unicode normal form.
TENAX_STATE_EXPORT bool SameUserName(const std::string& A, const std::string& B);

// True when the state file names A and B (as ExpandIniFileName takes them) are one file, ASCII
// case ignored: a folder may be moved to a file system that ignores case. A user's state file
// must never be the master file, or another user's in the keeper.
TENAX_STATE_EXPORT bool SameStateFile(const std::string& A, const std::string& B);
// Why FileName is too long a name for the file system of its folder, counting what a commit
// adds to it beside it (a damaged file kept aside), with the system's reason ("File name too
// long"); "" when it fits.
TENAX_STATE_EXPORT std::string FileNameLengthProblem(const std::string& FileName);

}  // namespace Tenax::state
