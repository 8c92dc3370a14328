#pragma once
// A folder of kept state as tenax-state sees it: its master files of users, its state files
// (with the windows they keep and the side files they name) and the files of each user. Both
// faces write it: the Qt keeper ("<app>-users.ini", "<window>.ini", "<window>-<user>.INI") and
// the panel (a master file of any name, "TenaxAll.INI", a file per user).
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "state/Users.h"

namespace TenaxTool {

struct MasterFile {
  std::string path;     // full name
  std::string section;  // the owner whose users these are
  Tenax::state::TMasterRecord record;
};

struct StateFile {
  std::string path, name;
  std::uintmax_t size = 0;
  std::time_t modified = 0;
  std::vector<std::string> windows;    // the root sections holding a save
  std::vector<std::string> sideFiles;  // full names of the side files it names
  std::string problem;                 // why it cannot be read as the keeper reads it
};

// Which of a user's files a state file is, as an export records it: "main", "keeper:<window>"
// or "plain" (a file of no user).
struct UserFile {
  const StateFile* file = nullptr;
  std::string role;
};

// The folder does not exist, a user is not listed, ...: a message naming the cause.
struct BadInput {
  std::string message;
};

class StateFolder {
 public:
  // Reads the folder (BadInput when it is none).
  explicit StateFolder(std::string dir);

  const std::string& dir() const { return m_dir; }
  const std::vector<MasterFile>& masters() const { return m_masters; }
  const std::vector<StateFile>& stateFiles() const { return m_states; }

  // The current user of the first master file that has one; "" for none.
  std::string currentUser() const;
  // The user as listed (any case, any normal form), or BadInput; "" is no user.
  std::string userNamed(const std::string& name) const;
  // The state files of a user ("" for none: those of no listed user), with their roles.
  std::vector<UserFile> filesOf(const std::string& user) const;
  // Where a file of the given role goes for user (BadInput when it has no place).
  std::string targetFor(const std::string& user, const std::string& role,
                        const std::string& exportedName) const;
  // The user a state file belongs to ("" for none).
  std::string ownerOf(const StateFile& file) const;

 private:
  struct Listed {
    const MasterFile* master;
    std::size_t index;
  };
  std::optional<Listed> find(const std::string& user) const;
  std::string roleFor(const StateFile& file, const MasterFile& m, const std::string& listed) const;

  std::string m_dir;
  std::vector<MasterFile> m_masters;
  std::vector<StateFile> m_states;
};

// Files that are no state: side files, exports and copies kept aside.
bool skippedName(const std::string& name);

}  // namespace TenaxTool
