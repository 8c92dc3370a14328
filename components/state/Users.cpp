/*
 * Stores and loads the master record through the INI accessor, and vets and derives the names that
 * go into it. The record's two lists are parallel: entry k of the names belongs to entry k of the
 * file names, and both the reading defaults and the padding in AppendUser serve to keep those
 * positions. AppendUser checks nothing itself, so a caller has to run the problem functions before
 * it; they return an empty string for an acceptable entry and a sentence to show otherwise.
 */
#include "state/Users.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "state/SideFiles.h"
#include "state/StateRules.h"
#include "sysutils/SysUtils.h"

namespace Tenax::state {

// Line keys count from 1, list entries from 0. A list shorter than the stored one leaves its old
// LINE keys behind, and the new COUNT is what keeps ReadMaster from taking them up.
void WriteMaster(TIniFile& Ini, const std::string& P, const TMasterRecord& Record) {
  Ini.WriteString(P, SavedKey, "1");
  Ini.WriteString(P, "INIFILENAME", Record.IniFileName);
  Ini.WriteInteger(P, "USERINDEX", Record.UserIndex);
  auto writeList = [&](const std::string& section, const std::vector<std::string>& list) {
    Ini.WriteInteger(section, CountKey, static_cast<int>(list.size()));
    for (size_t k = 1; k <= list.size(); ++k)
      Ini.WriteString(section, LineKey(static_cast<int>(k)), list[k - 1]);
  };
  writeList(P + "\\USERINIFILENAMES", Record.FileNames);
  writeList(P + "\\USERNAMES", Record.Names);
}

bool ReadMaster(TIniFile& Ini, const std::string& P, TMasterRecord& Record) {
  if (Ini.ReadInteger(P, SavedKey, 0) == 0) return false;
  Record.IniFileName = Ini.ReadString(P, "INIFILENAME", "TenaxAll.INI");
  Record.UserIndex = Ini.ReadInteger(P, "USERINDEX", 0);
  auto readList = [&](const std::string& section, std::vector<std::string>& list,
                      const std::string& fallback) {
    const int count = Ini.ReadInteger(section, CountKey, 0);
    list.clear();
    if (DamagedCount(count)) {
      // No master file holds that many lines: the lines that are there are the list.
      for (int k = 1; Ini.ValueExists(section, LineKey(k)); ++k)
        list.push_back(Ini.ReadString(section, LineKey(k), fallback));
    } else {
      // A missing line still takes its place with the fallback, so later entries keep their index:
      // COUNT 3 without LINE2 gives three names, the second "Was Blank".
      for (int k = 1; k <= count; ++k)
        list.push_back(Ini.ReadString(section, LineKey(k), fallback));
    }
  };
  readList(P + "\\USERINIFILENAMES", Record.FileNames, "TenaxAll.Ini");
  readList(P + "\\USERNAMES", Record.Names, "Was Blank");
  return true;
}

// Padding comes first so that the new name and file name land at the same index: with two names
// and one file name, one file name is added and the new user becomes entry 2 in both lists.
void AppendUser(std::vector<std::string>& Names, std::vector<std::string>& FileNames,
                const std::string& Name, const std::string& FileName) {
  while (Names.size() > FileNames.size()) FileNames.push_back("TenaxAll.INI");
  while (FileNames.size() > Names.size()) Names.push_back("Fill");
  Names.push_back(Name);
  FileNames.push_back(FileName);
}

// Characters are dropped before the dots are looked at, because dropping can bring dots together:
// ". ." becomes "..", then ".". Each pass removes one dot, so a run of any length shrinks to a
// single one.
std::string FileNameFromUserName(std::string_view Name) {
  std::string file;
  for (char c : Name)
    if (c != ' ' && c != '/' && c != '\\' && c != ':') file += c;
  // ".." would climb out of the folder; a single "." is part of a name.
  for (size_t at; (at = file.find("..")) != std::string::npos;) file.erase(at, 1);
  return file;
}

std::string WithIniExtension(std::string_view FileName) {
  std::string out(FileName);
  if (out.find('.') == std::string::npos) out += ".INI";
  return out;
}

std::string SuggestedUserFileName(std::string_view Name) {
  return WithIniExtension(FileNameFromUserName(Name));
}

}  // namespace Tenax::state

namespace Tenax::state {

namespace {

// Where a character of an entry would break a file: a line break or other control character
// (the master file keeps one line per value), or "]" (it ends a section name).
const char* BadCharacter(std::string_view s) {
  for (char c : s) {
    // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass for control
    // characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r') return "a line break";
    if (u < 0x20 || u == 0x7F) return "a control character";
    if (c == ']') return "\"]\"";
  }
  return nullptr;
}
}  // namespace

std::string UserEntryProblem(std::string_view Name, std::string_view FileName) {
  if (const char* why = BadCharacter(Name))
    return "A user name cannot hold " + std::string(why) + ".";
  if (const char* why = BadCharacter(FileName))
    return "A user's file name cannot hold " + std::string(why) + ".";
  return {};
}

std::string UserNameProblem(std::string_view Name, const std::vector<std::string>& Names) {
  if (Name.find_first_not_of(" \t") == std::string_view::npos) return "A user needs a name.";
  for (const char c : Name)
    if (c == '/' || c == '\\' || c == ':') return "A user name cannot hold \"/\", \"\\\" or \":\".";
  // Only the name is judged here, so the file name is passed empty, which has no bad character.
  if (std::string problem = UserEntryProblem(Name, {}); !problem.empty()) return problem;
  for (const std::string& n : Names)
    if (SameUserName(n, std::string(Name))) return "There is a user \"" + n + "\" already.";
  return {};
}

bool SameUserName(const std::string& A, const std::string& B) {
  return A == B || NameKey(A) == NameKey(B);
}

// Both names are expanded before the comparison, so a bare name can match the full path it stands
// for.
bool SameStateFile(const std::string& A, const std::string& B) {
  return LowerCase(ExpandIniFileName(A)) == LowerCase(ExpandIniFileName(B));
}

std::string FileNameLengthProblem(const std::string& FileName) {
  // A commit that finds the file damaged keeps it aside as "<name>.damaged.tmp" first.
  constexpr std::size_t kAdded = sizeof(".damaged.tmp") - 1;
  const std::string path = ExpandIniFileName(FileName);
  const std::string name(FileNamePart(path));
  // The nearest folder that exists answers for the file system (a new folder is made later).
  long max = -1;
  // Climbs one folder at a time while the answer is ENOENT: "/a/b/" loses its slash, then its last
  // part, and becomes "/a/". errno is cleared first because pathconf also returns -1, with errno
  // untouched, when there is no limit; that case and other errors fall back to NAME_MAX.
  for (std::string folder(DirectoryPart(path)); max < 0 && !folder.empty();) {
    errno = 0;
    max = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (max >= 0 || errno != ENOENT || folder == "/") break;
    folder.pop_back();
    folder.erase(folder.find_last_of('/') + 1);
  }
  if (max < 0) max = NAME_MAX;
  // PATH_MAX counts the terminating null and the name limit does not, hence "<" for one and "<="
  // for the other. With a limit of 255 a name may have 243 bytes, as the suffix takes 12.
  if (name.size() + kAdded <= static_cast<std::size_t>(max) && path.size() + kAdded < PATH_MAX)
    return {};
  return "The file name \"" + name + "\" is too long for its folder (" + strerror(ENAMETOOLONG) +
         ").";
}

// Dir is used only when Listed has no folder, and is joined as it stands, so it must end in a
// separator. For Section "notes" and Keeper "settings", "/x/notes-Ann.INI" gives
// "/x/settings-Ann.INI", and "Ann.INI", which has no "notes-" to replace, gives Dir +
// "settings-Ann.INI".
std::string KeeperStateFile(const std::string& Section, const std::string& Keeper,
                            const std::string& Listed, const std::string& Dir) {
  const size_t slash = Listed.find_last_of("/\\:");
  const std::string folder = slash == std::string::npos ? Dir : Listed.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? Listed : Listed.substr(slash + 1);
  if (Keeper == Section) return folder + file;
  const std::string own = Section + "-";
  if (file.compare(0, own.size(), own) == 0) return folder + Keeper + "-" + file.substr(own.size());
  return folder + Keeper + "-" + file;
}

}  // namespace Tenax::state
