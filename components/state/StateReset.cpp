#include "state/StateReset.h"

#include <array>
#include <map>

#include "state/SideFiles.h"
#include "state/StateRules.h"

namespace Tenax::state {

namespace {

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The key of a line "KEY=value" as ReadSectionValues gives it, and its raw value.
std::pair<std::string, std::string> SplitLine(const std::string& line) {
  const std::size_t eq = line.find('=');
  return {line.substr(0, eq), eq == std::string::npos ? std::string() : line.substr(eq + 1)};
}

std::vector<std::string> SectionsUnder(TIniFile& Ini, const std::string& Root) {
  TStringList all;
  Ini.ReadSections(all);
  std::vector<std::string> out;
  for (int i = 0; i < all.Count(); ++i)
    if (UnderRoot(all.Get(i), Root)) out.push_back(all.Get(i));
  return out;
}

// The sections of a window (records of saves left out) with their lines.
using TWindowSections = std::map<std::string, std::vector<std::string>>;
TWindowSections WindowSections(TIniFile& Ini, const std::string& Root) {
  TWindowSections out;
  for (const std::string& section : SectionsUnder(Ini, Root)) {
    if (Ini.ValueExists(section, PidKey)) continue;
    TStringList lines;
    Ini.ReadSectionValues(section, lines);
    out[section] = lines.ToVector();
  }
  return out;
}

}  // namespace

bool IsLayoutKey(std::string_view Key) {
  static constexpr std::array<std::string_view, 12> kLayout = {
      "GEOMETRY",  "WINDOWSTATE", "SCREEN",   "FRAME",     "MAINWINDOWSTATE", "SIZES",
      "PAGEINDEX", "COLWIDTHS",   "COLORDER", "COLHIDDEN", "SORTCOLUMN",      "SORTORDER"};
  if (const std::size_t hash = Key.find('#'); hash != std::string_view::npos)
    Key = Key.substr(0, hash);
  for (std::string_view k : kLayout)
    if (SameAscii(k, Key)) return true;
  return false;
}

bool IsGeometryKey(std::string_view Key) {
  if (const std::size_t hash = Key.find('#'); hash != std::string_view::npos)
    Key = Key.substr(0, hash);
  return SameAscii(Key, "GEOMETRY") || SameAscii(Key, "WINDOWSTATE") || SameAscii(Key, "SCREEN") ||
         SameAscii(Key, "FRAME");
}

void DropGeometry(TIniFile& Ini) {
  TStringList all;
  Ini.ReadSections(all);
  for (int i = 0; i < all.Count(); ++i) {
    const std::string section = all.Get(i);
    TStringList lines;
    Ini.ReadSectionValues(section, lines);
    std::vector<std::pair<std::string, std::string>> kept;
    for (int k = 0; k < lines.Count(); ++k) {
      auto line = SplitLine(lines.Get(k));
      if (!IsGeometryKey(line.first)) kept.push_back(std::move(line));
    }
    if (kept.size() == static_cast<std::size_t>(lines.Count())) continue;
    Ini.EraseSection(section);
    for (const auto& [key, value] : kept) Ini.WriteString(section, key, value);
  }
}

bool UnderRoot(std::string_view Section, std::string_view Root) {
  if (Section.size() < Root.size() || !SameAscii(Section.substr(0, Root.size()), Root))
    return false;
  return Section.size() == Root.size() || Section[Root.size()] == '\\';
}

std::vector<std::string> SavedRoots(TIniFile& Ini) {
  TStringList all;
  Ini.ReadSections(all);
  std::vector<std::string> out;
  for (int i = 0; i < all.Count(); ++i) {
    const std::string s = all.Get(i);
    if (s.find('\\') == std::string::npos && Ini.ReadBool(s, SavedKey, false)) out.push_back(s);
  }
  return out;
}

void ResetLayout(TIniFile& Ini, const std::string& Root, TIniFile* Defaults) {
  std::vector<std::string> sections = SectionsUnder(Ini, Root);
  if (Defaults)
    for (const std::string& s : SectionsUnder(*Defaults, Root))
      if (!Ini.SectionExists(s)) sections.push_back(s);
  for (const std::string& section : sections) {
    TStringList mine, theirs;
    Ini.ReadSectionValues(section, mine);
    if (Defaults) Defaults->ReadSectionValues(section, theirs);
    std::vector<std::pair<std::string, std::string>> kept;
    bool changed = false, more = false;
    for (int i = 0; i < mine.Count(); ++i) {
      auto line = SplitLine(mine.Get(i));
      if (IsLayoutKey(line.first)) {
        changed = true;
        continue;
      }
      if (!SameAscii(line.first, "KIND")) more = true;
      kept.push_back(std::move(line));
    }
    for (int i = 0; i < theirs.Count(); ++i) {
      auto line = SplitLine(theirs.Get(i));
      if (!IsLayoutKey(line.first)) continue;
      changed = more = true;
      // The application's kind of the widget, for a section the file did not have.
      if (kept.empty()) {
        const std::string kind = Defaults->ReadString(section, "KIND", "");
        if (!kind.empty()) kept.emplace_back("KIND", kind);
      }
      kept.push_back(std::move(line));
    }
    if (!changed) continue;
    // A section is replaced whole: a commit merges sections, never single keys.
    Ini.EraseSection(section);
    if (!more && section != Root) continue;
    for (const auto& [key, value] : kept) Ini.WriteString(section, key, value);
  }
}

void ResetWhole(TIniFile& Ini, const std::string& IniFileName, const std::string& Root,
                int LockWaitMs) {
  std::vector<std::string> files, erased;
  const TWindowSections seen = WindowSections(Ini, Root);
  for (const std::string& section : SectionsUnder(Ini, Root)) {
    if (Ini.ValueExists(section, PidKey)) continue;  // a save's record: not this reset's
    if (std::string file = ReadSaveFile(Ini, section, IniFileName); !file.empty())
      files.push_back(std::move(file));
    Ini.EraseSection(section);
    erased.push_back(section);
  }
  // Recorded once the sections are gone, a side file's reservation among them.
  std::vector<TRemoval> replaced;
  for (const std::string& file : files)
    RecordReplacedSideFile(Ini, IniFileName, Root, file, replaced);
  if (erased.empty()) return;
  RemoveOnCommit(Ini, replaced);
  // A save of the window by another process since it was read: what it wrote would outlive the
  // reset in part (sections are merged one by one). The reset fails whole instead, and is tried
  // again on the file as it is now.
  Ini.OnMerge([seen, Root, name = Ini.FileName()](TIniFile& Disk) {
    if (WindowSections(Disk, Root) != seen)
      throw EStateChanged(name + " changed while it was reset: another process saved " + Root);
  });
  Ini.SetLockWait(LockWaitMs);
  try {
    Ini.UpdateFile();
  } catch (...) {
    Ini.Discard();
    throw;
  }
  Ini.OnReplaced(nullptr);
  Ini.OnMerge(nullptr);
  // The files are gone: their records go too (a later save would settle them otherwise).
  bool left = false;
  for (const TRemoval& r : replaced) {
    Ini.EraseSection(Root + "\\" + r.Name);
    left = true;
  }
  if (!left) return;
  try {
    Ini.UpdateFile();
  } catch (const Exception&) {
    Ini.Discard();  // the records stay for the next save to settle
  }
}

}  // namespace Tenax::state
