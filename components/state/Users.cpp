#include "state/Users.h"

#include <algorithm>

#include "state/StateRules.h"

namespace tenax::state {

void WriteMaster(TIniFile& Ini, const std::string& P, const TMasterRecord& Record) {
  Ini.WriteString(P, "SAVED", "1");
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
  if (Ini.ReadInteger(P, "SAVED", 0) == 0) return false;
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
      for (int k = 1; k <= count; ++k)
        list.push_back(Ini.ReadString(section, LineKey(k), fallback));
    }
  };
  readList(P + "\\USERINIFILENAMES", Record.FileNames, "TenaxAll.Ini");
  readList(P + "\\USERNAMES", Record.Names, "Was Blank");
  return true;
}

void AppendUser(std::vector<std::string>& Names, std::vector<std::string>& FileNames,
                const std::string& Name, const std::string& FileName) {
  while (Names.size() > FileNames.size()) FileNames.push_back("TenaxAll.INI");
  while (FileNames.size() > Names.size()) Names.push_back("Fill");
  Names.push_back(Name);
  FileNames.push_back(FileName);
}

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

}  // namespace tenax::state

namespace tenax::state {

namespace {
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Where a character of an entry would break a file: a line break or other control character
// (the master file keeps one line per value), or "]" (it ends a section name).
const char* BadCharacter(std::string_view s) {
  for (char c : s) {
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
  if (std::string problem = UserEntryProblem(Name, {}); !problem.empty()) return problem;
  for (const std::string& n : Names)
    if (SameIgnoringCase(n, Name)) return "There is a user \"" + n + "\" already.";
  return {};
}

}  // namespace tenax::state
