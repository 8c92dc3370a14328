#include "UserList.h"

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
}  // namespace

UserList::UserList(std::string dir, std::string section, std::string masterPath)
    : m_dir(std::move(dir)), m_section(std::move(section)), m_master(std::move(masterPath)) {
  m_record.IniFileName = m_section + ".ini";
  m_record.UserIndex = -1;
}

void UserList::load() {
  TIniFile ini(m_master);
  st::TMasterRecord r;
  if (!st::ReadMaster(ini, m_section, r)) return;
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
  m_record = std::move(r);
}

std::string UserList::fileFor(const std::string& keeper, const std::string& listed,
                              const std::string& dir) const {
  return st::KeeperStateFile(m_section, keeper, listed, dir);
}

std::string UserList::stateFile(const std::string& keeper, const std::string& inDir) const {
  const std::string& dir = inDir.empty() ? m_dir : inDir;
  const int i = m_record.UserIndex;
  if (i < 0 || i >= static_cast<int>(m_record.FileNames.size())) return dir + keeper + ".ini";
  return fileFor(keeper, m_record.FileNames[i], dir);
}

std::vector<std::string> UserList::allStateFiles(const std::string& keeper) const {
  std::vector<std::string> out{m_dir + keeper + ".ini"};
  for (const std::string& f : m_record.FileNames) out.push_back(fileFor(keeper, f, m_dir));
  return out;
}

QStringList UserList::names() const {
  QStringList out;
  for (const std::string& n : m_record.Names) out << fromStd(n);
  return out;
}

QString UserList::current() const {
  const int i = m_record.UserIndex;
  return i >= 0 && i < static_cast<int>(m_record.Names.size()) ? fromStd(m_record.Names[i])
                                                               : QString();
}

int UserList::indexOf(const QString& name) const {
  const std::string n = toStd(name);
  for (size_t i = 0; i < m_record.Names.size(); ++i)
    if (m_record.Names[i] == n) return static_cast<int>(i);
  // Typed in another normal form or case, it is still that user.
  for (size_t i = 0; i < m_record.Names.size(); ++i)
    if (st::SameUserName(m_record.Names[i], n)) return static_cast<int>(i);
  return -1;
}

bool UserList::has(const QString& name) const {
  return indexOf(name) >= 0;
}

bool UserList::isCurrent(const QString& name) const {
  const int i = indexOf(name);
  return name.isEmpty() ? m_record.UserIndex < 0 : i >= 0 && i == m_record.UserIndex;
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

bool UserList::store(st::TMasterRecord record, QString* error, const st::TDeadline& wait) {
  try {
    TIniFile ini(m_master);
    // A master file held by another process holds this up as long as a save, no longer.
    ini.SetLockWait(wait.LeftMs());
    // Made as private as the application's own state file.
    ini.SetModeLike(modeLike.empty() ? m_dir + m_section + ".ini" : modeLike);
    // Lines beyond the new counts are dropped with the sections, so a shorter list leaves none.
    ini.EraseSection(m_section + "\\USERINIFILENAMES");
    ini.EraseSection(m_section + "\\USERNAMES");
    st::WriteMaster(ini, m_section, record);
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
  m_record = std::move(record);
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

bool UserList::add(const QString& typed, QString* error, const std::vector<std::string>& keepers) {
  // One user however the name was typed: stored composed, compared without case.
  const std::string name = ::NormalizedNFC(toStd(typed.trimmed()));
  const auto refuse = [&](const std::string& why) {
    if (error) *error = fromStd(why);
    return false;
  };
  if (const std::string why = st::UserNameProblem(name, m_record.Names); !why.empty())
    return refuse(why);
  // Each user a file of their own, also when two names differ only in blanks or case, and never
  // the master file.
  const std::string file =
      freeFileName(m_section + "-" + st::SuggestedUserFileName(name), keepers, m_record.FileNames);
  // Every keeper's file for the user must be a name the folder takes, or every save fails.
  for (const std::string& keeper : keepers)
    if (const std::string why = st::FileNameLengthProblem(fileFor(keeper, file, m_dir));
        !why.empty())
      return refuse("The name is too long: " + why);
  if (const std::string why = st::FileNameLengthProblem(fileFor(m_section, file, m_dir));
      !why.empty())
    return refuse("The name is too long: " + why);
  st::TMasterRecord r = m_record;
  st::AppendUser(r.Names, r.FileNames, name, file);
  return store(std::move(r), error);
}

bool UserList::remove(const QString& name, QString* error) {
  const int i = indexOf(name);
  if (i < 0) {
    if (error) *error = QStringLiteral("There is no user \"%1\".").arg(name);
    return false;
  }
  if (i == m_record.UserIndex) {
    if (error)
      *error = QStringLiteral("\"%1\" is the current user; choose another user first.").arg(name);
    return false;
  }
  st::TMasterRecord r = m_record;
  r.Names.erase(r.Names.begin() + i);
  r.FileNames.erase(r.FileNames.begin() + i);
  if (r.UserIndex > i) --r.UserIndex;
  return store(std::move(r), error);
}

bool UserList::setCurrent(const QString& name, QString* error, const st::TDeadline& wait) {
  st::TMasterRecord r = m_record;
  if (name.isEmpty()) {
    r.UserIndex = -1;
    r.IniFileName = m_section + ".ini";
  } else {
    const int i = indexOf(name);
    if (i < 0) {
      if (error) *error = QStringLiteral("There is no user \"%1\".").arg(name);
      return false;
    }
    r.UserIndex = i;
    r.IniFileName = r.FileNames[i];
  }
  return store(std::move(r), error, wait);
}

}  // namespace Tenax::detail
