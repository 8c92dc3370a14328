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

std::string WithoutBlanks(std::string_view Name) {
  std::string out(Name);
  out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
  return out;
}

std::string WithIniExtension(std::string_view FileName) {
  std::string out(FileName);
  if (out.find('.') == std::string::npos) out += ".INI";
  return out;
}

std::string SuggestedUserFileName(std::string_view Name) {
  return WithIniExtension(WithoutBlanks(Name));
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
}  // namespace

std::string UserNameProblem(std::string_view Name, const std::vector<std::string>& Names) {
  if (Name.find_first_not_of(" \t") == std::string_view::npos) return "A user needs a name.";
  for (const char c : Name) {
    if (c == '/' || c == '\\' || c == ':') return "A user name cannot hold \"/\", \"\\\" or \":\".";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return "A user name cannot hold a control character.";
  }
  for (const std::string& n : Names)
    if (SameIgnoringCase(n, Name)) return "There is a user \"" + n + "\" already.";
  return {};
}

}  // namespace tenax::state
