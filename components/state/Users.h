#pragma once
// Users and the master file, written once for the panel and the Qt keeper: the master file's
// three sections of one owner P (P, P\USERINIFILENAMES, P\USERNAMES), the padding rule of adding
// a user, and the state file name a user name gives.
#include <string>
#include <string_view>
#include <vector>

#include "ini/IniFiles.h"

namespace tenax::state {

struct TMasterRecord {
  std::string IniFileName;
  int UserIndex = 0;
  std::vector<std::string> FileNames;  // one state file per user
  std::vector<std::string> Names;      // the names shown
};

// SAVED, INIFILENAME, USERINDEX in P; COUNT and LINE1.. in the two list sections; nothing is
// erased first.
void WriteMaster(TIniFile& Ini, const std::string& P, const TMasterRecord& Record);
// False, and Record unchanged, when P is not saved; otherwise the record, with the readers'
// defaults for what is missing. A COUNT beyond what any file holds reads the lines present.
bool ReadMaster(TIniFile& Ini, const std::string& P, TMasterRecord& Record);

// Appends a user, first padding the shorter list ("TenaxAll.INI" file names, "Fill" names).
void AppendUser(std::vector<std::string>& Names, std::vector<std::string>& FileNames,
                const std::string& Name, const std::string& FileName);
// The state file a new user's name suggests: the name without blanks, with ".INI" when it
// holds no "." (the two steps are WithoutBlanks and WithIniExtension).
std::string SuggestedUserFileName(std::string_view Name);
std::string WithoutBlanks(std::string_view Name);
std::string WithIniExtension(std::string_view FileName);

}  // namespace tenax::state

namespace tenax::state {

// Why a name cannot be a new user's ("" when it can): empty or blank, listed already (ASCII case
// ignored), or holding "/", "\", ":" or a control character, which a file name cannot carry.
std::string UserNameProblem(std::string_view Name, const std::vector<std::string>& Names);

}  // namespace tenax::state
