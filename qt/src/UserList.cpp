#include "UserList.h"

#include <QFileInfo>
#include <algorithm>

#include "Strings.h"
#include "ini/IniFiles.h"
#include "sysutils/SysUtils.h"

namespace Tenax::detail {

namespace st = Tenax::state;

namespace {
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Beside the panel's keys of the master's section: the longest keeper name the folder has had.
constexpr const char* kLongestKeeperKey = "LONGESTKEEPER";
}  // namespace

UserList::UserList(std::string dir, std::string section, std::string masterPath)
    : m_dir(std::move(dir)), m_section(std::move(section)), m_master(std::move(masterPath)) {
  m_record.IniFileName = m_section + ".ini";
  m_record.UserIndex = -1;
}

void UserList::refuse(std::string why) {
  m_refusal = std::move(why);
}

st::TMasterRecord UserList::readList(TIniFile& ini) const {
  st::TMasterRecord r;
  r.IniFileName = m_section + ".ini";
  r.UserIndex = -1;
  if (!st::ReadMaster(ini, m_section, r)) return r;
  // Lists of unequal length (edited by hand) pair what they can.
  const size_t n = std::min(r.Names.size(), r.FileNames.size());
  r.Names.resize(n);
  r.FileNames.resize(n);
  // A file listed by hand that is the master file would lose the list at the user's first save:
  // such a user gets a file of its own (listed at the next change).
  for (std::string& f : r.FileNames)
    if (st::SameStateFile(fileFor(m_section, f, m_dir), m_master))
      f = freeFileName(f, {}, r.FileNames);
  if (r.UserIndex < 0 || r.UserIndex >= static_cast<int>(n)) {
    r.UserIndex = -1;
    r.IniFileName = m_section + ".ini";
  } else {
    r.IniFileName = r.FileNames[r.UserIndex];
  }
  return r;
}

void UserList::load() {
  if (!m_refusal.empty()) return;
  TIniFile ini(m_master);
  m_record = readList(ini);
  const std::string longest = ini.ReadString(m_section, kLongestKeeperKey, "");
  if (longest.size() > m_longest.size()) m_longest = longest;
  const int i = m_record.UserIndex;
  m_currentName = i < 0 ? std::string() : m_record.Names[i];
  m_currentFile = i < 0 ? std::string() : m_record.FileNames[i];
}

void UserList::refresh() {
  if (!m_refusal.empty()) return;
  try {
    TIniFile ini(m_master);
    m_record = readList(ini);
    const std::string longest = ini.ReadString(m_section, kLongestKeeperKey, "");
    if (longest.size() > m_longest.size()) m_longest = longest;
  } catch (const Exception&) {
    // Unreadable now: the list as last read.
  }
}

void UserList::writeList(TIniFile& ini, const st::TMasterRecord& r) {
  // Lines beyond the new counts are dropped with the sections, so a shorter list leaves none.
  ini.EraseSection(m_section + "\\USERINIFILENAMES");
  ini.EraseSection(m_section + "\\USERNAMES");
  st::WriteMaster(ini, m_section, r);
  if (!m_longest.empty()) ini.WriteString(m_section, kLongestKeeperKey, m_longest);
}

std::string UserList::fileFor(const std::string& keeper, const std::string& listed,
                              const std::string& dir) const {
  return st::KeeperStateFile(m_section, keeper, listed, dir);
}

std::string UserList::noUserFile(const std::string& keeper, const std::string& dir) const {
  // A keeper named like the master file ("<application>-users") must not write over the list.
  std::string file = dir + keeper + ".ini";
  for (int n = 2; !m_master.empty() && st::SameStateFile(file, m_master); ++n)
    file = dir + keeper + std::to_string(n) + ".ini";
  return file;
}

std::string UserList::stateFile(const std::string& keeper, const std::string& inDir) const {
  if (!m_refusal.empty()) return {};
  const std::string& dir = inDir.empty() ? m_dir : inDir;
  if (m_currentFile.empty()) return noUserFile(keeper, dir);
  return fileFor(keeper, m_currentFile, dir);
}

std::vector<std::string> UserList::allStateFiles(const std::string& keeper) const {
  std::vector<std::string> out{noUserFile(keeper, m_dir)};
  for (const std::string& f : m_record.FileNames) out.push_back(fileFor(keeper, f, m_dir));
  return out;
}

QStringList UserList::names() {
  refresh();
  QStringList out;
  for (const std::string& n : m_record.Names) out << fromStd(n);
  return out;
}

QString UserList::current() const {
  return fromStd(m_currentName);
}

int UserList::indexOf(const st::TMasterRecord& r, const QString& name) const {
  const std::string n = toStd(name);
  for (size_t i = 0; i < r.Names.size(); ++i)
    if (r.Names[i] == n) return static_cast<int>(i);
  // Typed in another normal form or case, it is still that user.
  for (size_t i = 0; i < r.Names.size(); ++i)
    if (st::SameUserName(r.Names[i], n)) return static_cast<int>(i);
  return -1;
}

bool UserList::has(const QString& name) {
  refresh();
  return indexOf(m_record, name) >= 0;
}

bool UserList::isCurrent(const QString& name) const {
  if (name.isEmpty() || m_currentName.empty()) return name.isEmpty() && m_currentName.empty();
  const std::string n = toStd(name);
  return n == m_currentName || st::SameUserName(n, m_currentName);
}

bool UserList::unusable(const std::string& file, const std::vector<std::string>& keepers,
                        const std::vector<std::string>& listed) const {
  const auto same = [](const std::string& a, const std::string& b) { return lower(a) == lower(b); };
  if (same(file, m_section + ".ini") ||
      std::any_of(listed.begin(), listed.end(),
                  [&](const std::string& g) { return same(g, file); }))
    return true;
  // No keeper's file for this user may be the master file.
  for (const std::string& keeper : keepers)
    if (st::SameStateFile(fileFor(keeper, file, m_dir), m_master)) return true;
  return st::SameStateFile(fileFor(m_section, file, m_dir), m_master);
}

bool UserList::store(const Change& change, QString* error, const st::TDeadline& wait) {
  if (!m_refusal.empty()) {
    if (error) *error = fromStd(m_refusal);
    return false;
  }
  st::TMasterRecord r;
  try {
    TIniFile ini(m_master);
    // A master file held by another process holds this up as long as a save, no longer.
    ini.SetLockWait(wait.LeftMs());
    // Made as private as the application's own state file.
    ini.SetModeLike(modeLike.empty() ? m_dir + m_section + ".ini" : modeLike);
    const auto apply = [&](TIniFile& from) {
      r = readList(from);
      const std::string longest = from.ReadString(m_section, kLongestKeeperKey, "");
      if (longest.size() > m_longest.size()) m_longest = longest;
      if (const std::string why = change(r); !why.empty()) throw Exception(why);
      writeList(ini, r);
    };
    apply(ini);
    // Another process that changed the list since it was read above: the change applies to
    // what it wrote, under the lock, so that its users stay and those it deleted go.
    ini.OnMerge([&](TIniFile& disk) { apply(disk); });
    try {
      ini.UpdateFile();
    } catch (...) {
      ini.Discard();
      throw;
    }
  } catch (const Exception& e) {
    if (error) *error = fromStd(e.Detail());
    return false;
  }
  m_record = std::move(r);
  return true;
}

std::string UserList::freeFileName(const std::string& suggested,
                                   const std::vector<std::string>& keepers,
                                   const std::vector<std::string>& listed) const {
  std::string file = suggested;
  for (int n = 2; unusable(file, keepers, listed); ++n) {
    const size_t dot = suggested.rfind('.');
    file = dot == std::string::npos
               ? suggested + std::to_string(n)
               : suggested.substr(0, dot) + std::to_string(n) + suggested.substr(dot);
  }
  return file;
}

void UserList::noteKeeper(const std::string& keeper) {
  if (keeper.size() <= m_longest.size()) return;
  m_longest = keeper;
  // Recorded at once where there are users (once per longer name): a user added later by a
  // process without this keeper must still fit it. Without a master file the first user records
  // it.
  if (m_refusal.empty() && QFileInfo::exists(fromStd(ExpandIniFileName(m_master))))
    store([](st::TMasterRecord&) { return std::string(); }, nullptr);
}

std::string UserList::longestKeeper(const std::vector<std::string>& keepers) const {
  std::string longest = m_longest;
  for (const std::string& k : keepers)
    if (k.size() > longest.size()) longest = k;
  return longest;
}

std::string UserList::tooLongFor(const std::string& keeper, const QString& name) {
  if (!m_refusal.empty()) return {};
  refresh();
  for (size_t i = 0; i < m_record.Names.size(); ++i) {
    if (!name.isEmpty() && indexOf(m_record, name) != static_cast<int>(i)) continue;
    if (std::string why = st::FileNameLengthProblem(fileFor(keeper, m_record.FileNames[i], m_dir));
        !why.empty())
      return "The files of user \"" + m_record.Names[i] + "\" are too long: " + why;
  }
  return {};
}

bool UserList::add(const QString& typed, QString* error, const std::vector<std::string>& keepers) {
  // One user however the name was typed: stored composed, compared without case.
  const std::string name = ::NormalizedNFC(toStd(typed.trimmed()));
  const std::string longest = longestKeeper(keepers);
  return store(
      [&](st::TMasterRecord& r) -> std::string {
        if (std::string why = st::UserNameProblem(name, r.Names); !why.empty()) return why;
        // Each user a file of their own, also when two names differ only in blanks or case, and
        // never the master file.
        const std::string file =
            freeFileName(m_section + "-" + st::SuggestedUserFileName(name), keepers, r.FileNames);
        // Every keeper's file for the user must be a name the folder takes, or every save
        // fails: those alive, the longest the folder has had and the master's own.
        for (const std::string& keeper : {longest, m_section})
          if (keeper.size() && !st::FileNameLengthProblem(fileFor(keeper, file, m_dir)).empty())
            return "The name is too long: " +
                   st::FileNameLengthProblem(fileFor(keeper, file, m_dir));
        st::AppendUser(r.Names, r.FileNames, name, file);
        return {};
      },
      error);
}

bool UserList::remove(const QString& name, QString* error) {
  if (isCurrent(name) && !name.isEmpty()) {
    if (error)
      *error = QStringLiteral("\"%1\" is the current user; choose another user first.").arg(name);
    return false;
  }
  return store(
      [&](st::TMasterRecord& r) -> std::string {
        const int i = indexOf(r, name);
        if (i < 0) return "There is no user \"" + toStd(name) + "\".";
        r.Names.erase(r.Names.begin() + i);
        r.FileNames.erase(r.FileNames.begin() + i);
        if (r.UserIndex == i) {
          r.UserIndex = -1;
          r.IniFileName = m_section + ".ini";
        } else if (r.UserIndex > i) {
          --r.UserIndex;
        }
        return {};
      },
      error);
}

bool UserList::setCurrent(const QString& name, QString* error, const st::TDeadline& wait) {
  std::string chosenName, chosenFile;
  const bool ok = store(
      [&](st::TMasterRecord& r) -> std::string {
        if (name.isEmpty()) {
          r.UserIndex = -1;
          r.IniFileName = m_section + ".ini";
          chosenName.clear();
          chosenFile.clear();
          return {};
        }
        const int i = indexOf(r, name);
        if (i < 0) return "There is no user \"" + toStd(name) + "\".";
        r.UserIndex = i;
        r.IniFileName = r.FileNames[i];
        chosenName = r.Names[i];
        chosenFile = r.FileNames[i];
        return {};
      },
      error, wait);
  if (!ok) return false;
  m_currentName = chosenName;
  m_currentFile = chosenFile;
  return true;
}

}  // namespace Tenax::detail
