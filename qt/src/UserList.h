#pragma once
// The users of the keepers of one master file ("<application>-users.ini" by default, the panel's
// layout, section <application>): the names, the current user, and the state file each keeper
// has for each user. The master lists the files of the keeper named after it ("notes-Ann.INI");
// a keeper of another name has the same files under its own name ("settings-Ann.INI").
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "state/SaveProtocol.h"
#include "state/Users.h"

namespace Tenax::detail {

class UserList {
 public:
  // Dir: where state files live; Section: the master's name (and section); MasterPath: the master
  // file's full name.
  UserList(std::string dir, std::string section, std::string masterPath);
  // Reads the master file, the current user with it; a missing or unsaved one leaves no users.
  void load();
  // A list of a keeper that keeps nothing: it reads nothing, and every change fails with Why.
  void refuse(std::string why);
  // Keeper's state file for the current user ("<Keeper>.ini" without one, another name when that
  // is the master file), in Dir (empty: the list's); "" for a refused list.
  std::string stateFile(const std::string& keeper, const std::string& dir = {}) const;
  // Keeper's state file for every user listed, and for none.
  std::vector<std::string> allStateFiles(const std::string& keeper) const;
  const std::string& masterFile() const { return m_master; }
  // A master file made new takes this state file's permission bits (the first keeper's).
  std::string modeLike;
  const std::string& section() const { return m_section; }
  // The users as the master file lists them now: other processes add and delete them too.
  QStringList names();
  // This process's current user: another process switching users does not change it.
  QString current() const;
  // Keepers: the names of the keepers sharing the list, each of which has a file per user.
  bool add(const QString& name, QString* error, const std::vector<std::string>& keepers = {});
  // Whether Name is listed now, or current ("" for no user), in any case or normal form.
  bool has(const QString& name);
  bool isCurrent(const QString& name) const;
  bool remove(const QString& name, QString* error);
  // Wait: until when the master file may be held by another process before this fails.
  bool setCurrent(const QString& name, QString* error,
                  const Tenax::state::TDeadline& wait = Tenax::state::TDeadline());
  // A keeper of this list, counted for the longest keeper name the folder has had (recorded in
  // the master file at its next change): a later user's files must fit beside every keeper's.
  void noteKeeper(const std::string& keeper);
  // Why Keeper's files for a listed user would be too long for the folder, or "": the first
  // user (or Name's) for which they are.
  std::string tooLongFor(const std::string& keeper, const QString& name = {});

 private:
  using Change = std::function<std::string(Tenax::state::TMasterRecord&)>;
  // Reads the master file again under its lock, applies Change to what it holds and writes the
  // result, so that another process's changes made meanwhile stay; Change says why it cannot
  // apply ("" when it can). The list becomes the file's.
  bool store(const Change& change, QString* error,
             const Tenax::state::TDeadline& wait = Tenax::state::TDeadline());
  Tenax::state::TMasterRecord readList(TIniFile& ini) const;
  void writeList(TIniFile& ini, const Tenax::state::TMasterRecord& r);
  // The list as the master file holds it now; this process's current user stays.
  void refresh();
  int indexOf(const Tenax::state::TMasterRecord& r, const QString& name) const;
  // Whether File cannot be listed for a new user: the file of no user, one Listed already, or
  // (for the master's keeper or one of Keepers) the master file itself.
  bool unusable(const std::string& file, const std::vector<std::string>& keepers,
                const std::vector<std::string>& listed) const;
  // Suggested, or the first of Suggested2, Suggested3... that is not Unusable.
  std::string freeFileName(const std::string& suggested, const std::vector<std::string>& keepers,
                           const std::vector<std::string>& listed) const;
  std::string fileFor(const std::string& keeper, const std::string& listed,
                      const std::string& dir) const;
  std::string noUserFile(const std::string& keeper, const std::string& dir) const;
  std::string longestKeeper(const std::vector<std::string>& keepers) const;

  std::string m_dir, m_section, m_master;
  std::string m_refusal;
  Tenax::state::TMasterRecord m_record;      // the list as last read or written
  std::string m_currentName, m_currentFile;  // this process's user ("": none)
  std::string m_longest;  // the longest keeper name known: the file's and this process's
};

}  // namespace Tenax::detail
