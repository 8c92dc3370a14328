/*
 * Scans one folder in the constructor and sorts its INI files into masters, which list users and
 * their file names, and state files, which hold saved windows. The queries then answer from those
 * two vectors without listing the folder again. Ownership is not stored but worked out: roleFor
 * builds the path a listed user's file would have and compares it with the state file's own path.
 * ownerOf and filesOf rest on that test, and targetFor uses the same path mapping to choose where
 * a file should go.
 */
#include "StateFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "ini/IniFiles.h"
#include "state/SideFiles.h"
#include "state/StateReset.h"
#include "state/StateRules.h"

namespace TenaxTool {

namespace st = Tenax::state;
namespace fs = std::filesystem;

namespace {

// Lowers the ASCII letters of s but not of tail, so tail has to be given in lower case:
// "NOTES.RTF" ends with ".rtf", while a tail of ".RTF" would match nothing.
bool endsWith(const std::string& s, const std::string& tail) {
  // Without this the unsigned subtraction in the loop would wrap for a name shorter than the tail.
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char a = s[s.size() - tail.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != tail[i]) return false;
  }
  return true;
}

}  // namespace

bool skippedName(const std::string& name) {
  // The endings match in any case; ".before-" and ".tmp" match in this exact case but anywhere in
  // the name, so "a.ini.before-reset" is skipped whatever follows the mark.
  return name.empty() || name[0] == '.' || endsWith(name, ".rtf") || endsWith(name, ".damaged") ||
         endsWith(name, ".tenax") || name.find(".before-") != std::string::npos ||
         name.find(".tmp") != std::string::npos;
}

StateFolder::StateFolder(std::string dir) : m_dir(std::move(dir)) {
  std::error_code ec;
  // Full names: the accessor takes a name without a folder for one in the per-user folder.
  m_dir = fs::absolute(m_dir.empty() ? std::string(".") : m_dir, ec).lexically_normal().string();
  // File names are appended to m_dir directly, here and in targetFor, so it has to end in a slash.
  if (m_dir.empty() || m_dir.back() != '/') m_dir += '/';
  if (!fs::is_directory(m_dir, ec)) throw BadInput{"the state folder " + m_dir + " does not exist"};
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(m_dir, ec))
    if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
  if (ec) throw BadInput{"the state folder " + m_dir + " cannot be read: " + ec.message()};
  // Directory order is unspecified; sorting makes the first master, and with it the first match in
  // find and currentUser, the same on each run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (skippedName(name)) continue;
    const std::string path = m_dir + name;
    TIniFile ini(path);
    std::string problem;
    try {
      ini.Open();
      // A problem does not end the scan of this file: its sections are still read and the text is
      // kept for the StateFile.
      if (!ini.DamagedCopy().empty()) problem = "holds no INI text (a NUL byte)";
    } catch (const Exception& e) {
      problem = e.Detail();
    }
    TStringList sections;
    ini.ReadSections(sections);
    bool master = false;
    for (int i = 0; i < sections.Count(); ++i) {
      const std::string s = sections.Get(i);
      // One file can yield several masters, one for each section that has a user list below it.
      if (!ini.SectionExists(s + "\\USERNAMES") && !ini.SectionExists(s + "\\USERINIFILENAMES"))
        continue;
      MasterFile m{path, s, {}};
      if (st::ReadMaster(ini, s, m.record)) {
        // Names and file names are parallel lists, and later code uses one index for both. With 3
        // names and 2 file names, 2 users remain.
        const std::size_t n = std::min(m.record.Names.size(), m.record.FileNames.size());
        m.record.Names.resize(n);
        m.record.FileNames.resize(n);
        m_masters.push_back(std::move(m));
        master = true;
      }
    }
    // A file that gave a master record is not listed as a state file as well.
    if (master) continue;
    StateFile f;
    f.path = path;
    f.name = name;
    f.problem = problem;
    struct stat info {};
    // When stat fails, size and time stay 0 and the file is still listed.
    if (stat(path.c_str(), &info) == 0) {
      f.size = static_cast<std::uintmax_t>(info.st_size);
      f.modified = info.st_mtime;
    }
    f.windows = st::SavedRoots(ini);
    if (f.windows.empty() && problem.empty()) continue;  // no state file: nothing saved in it
    for (int i = 0; i < sections.Count(); ++i) {
      const std::string side = st::ReadSaveFile(ini, sections.Get(i), path);
      if (!side.empty()) f.sideFiles.push_back(st::SideFilePath(side));
    }
    m_states.push_back(std::move(f));
  }
}

std::string StateFolder::currentUser() const {
  for (const MasterFile& m : m_masters) {
    // The index is checked against the trimmed list: index 2 with two names left passes on to the
    // next master.
    const int i = m.record.UserIndex;
    if (i >= 0 && i < static_cast<int>(m.record.Names.size())) return m.record.Names[i];
  }
  return {};
}

// The first match in master order wins. The pointer returned leads into m_masters, which no method
// changes after construction.
std::optional<StateFolder::Listed> StateFolder::find(const std::string& user) const {
  for (const MasterFile& m : m_masters)
    for (std::size_t i = 0; i < m.record.Names.size(); ++i)
      if (m.record.Names[i] == user || st::SameUserName(m.record.Names[i], user))
        return Listed{&m, i};
  return std::nullopt;
}

std::string StateFolder::userNamed(const std::string& name) const {
  if (name.empty()) return {};
  if (auto l = find(name)) return l->master->record.Names[l->index];
  if (m_masters.empty())
    throw BadInput{"no user \"" + name + "\": " + m_dir + " holds no master file of users"};
  throw BadInput{"no user \"" + name + "\" in " + m_masters.front().path};
}

std::string StateFolder::roleFor(const StateFile& f, const MasterFile& m,
                                 const std::string& listed) const {
  // Tested before the windows, so a file at the main path is "main" even if it also keeps a window
  // that maps to the same path.
  if (st::SameStateFile(f.path, st::KeeperStateFile(m.section, m.section, listed, m_dir)))
    return "main";
  for (const std::string& w : f.windows)
    if (st::SameStateFile(f.path, st::KeeperStateFile(m.section, w, listed, m_dir)))
      return "keeper:" + w;
  return {};
}

std::string StateFolder::ownerOf(const StateFile& f) const {
  for (const MasterFile& m : m_masters)
    for (std::size_t i = 0; i < m.record.Names.size(); ++i)
      if (!roleFor(f, m, m.record.FileNames[i]).empty()) return m.record.Names[i];
  return {};
}

std::vector<UserFile> StateFolder::filesOf(const std::string& user) const {
  std::vector<UserFile> out;
  if (user.empty()) {
    for (const StateFile& f : m_states)
      if (ownerOf(f).empty()) out.push_back({&f, "plain"});
    return out;
  }
  const auto l = find(user);
  // An unlisted user gives an empty list here, not BadInput; userNamed is the call that throws.
  if (!l) return out;
  for (const StateFile& f : m_states) {
    std::string role = roleFor(f, *l->master, l->master->record.FileNames[l->index]);
    if (!role.empty()) out.push_back({&f, std::move(role)});
  }
  return out;
}

std::string StateFolder::targetFor(const std::string& user, const std::string& role,
                                   const std::string& exportedName) const {
  // A keeper's file of no user is "<window>.ini".
  const std::string keeper = role.rfind("keeper:", 0) == 0 ? role.substr(7) : std::string();
  if (user.empty()) {
    if (!keeper.empty()) return m_dir + keeper + ".ini";
    // A section name with a backslash is a nested one and makes no plain file name, so such a
    // master falls through to the exported name.
    if (role == "main" && !m_masters.empty() &&
        m_masters.front().section.find('\\') == std::string::npos)
      return m_dir + m_masters.front().section + ".ini";
    return m_dir + exportedName;
  }
  const auto l = find(user);
  if (!l) throw BadInput{"no user \"" + user + "\" in " + m_dir};
  const MasterFile& m = *l->master;
  const std::string& listed = m.record.FileNames[l->index];
  if (role == "main") return st::KeeperStateFile(m.section, m.section, listed, m_dir);
  if (!keeper.empty()) return st::KeeperStateFile(m.section, keeper, listed, m_dir);
  // A file of no user given to a user: the keeper's "<window>.ini" becomes that window's file of
  // the user.
  const std::size_t dot = exportedName.rfind('.');
  // Cuts at the last dot: "a.b.ini" gives the window "a.b". Without a dot, npos makes substr take
  // the whole name.
  return st::KeeperStateFile(m.section, exportedName.substr(0, dot), listed, m_dir);
}

}  // namespace TenaxTool
