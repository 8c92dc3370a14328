#pragma once
// The users of the keepers of one master file ("<application>-users.ini" by default, the panel's
// layout, section <application>): the names, the current user, and the state file each keeper
// has for each user. The master lists the files of the keeper named after it ("notes-Ann.INI");
// a keeper of another name has the same files under its own name ("settings-Ann.INI").
#include <QString>
#include <QStringList>
#include <string>

#include "state/SaveProtocol.h"
#include "state/Users.h"

namespace Tenax::detail {

class UserList {
 public:
  // Dir: where state files live; Section: the master's name (and section); MasterPath: the master
  // file's full name.
  UserList(std::string dir, std::string section, std::string masterPath);
  // Reads the master file; a missing or unsaved one leaves no users.
  void load();
  // Keeper's state file for the current user ("<Keeper>.ini" without one), in Dir (empty: the
  // list's).
  std::string stateFile(const std::string& keeper, const std::string& dir = {}) const;
  // Keeper's state file for every user listed, and for none.
  std::vector<std::string> allStateFiles(const std::string& keeper) const;
  const std::string& masterFile() const { return m_master; }
  // A master file made new takes this state file's permission bits (the first keeper's).
  std::string modeLike;
  const std::string& section() const { return m_section; }
  QStringList names() const;
  QString current() const;
  // Keepers: the names of the keepers sharing the list, each of which has a file per user.
  bool add(const QString& name, QString* error, const std::vector<std::string>& keepers = {});
  // Whether Name is listed, or current ("" for no user), in any case or normal form.
  bool has(const QString& name) const;
  bool isCurrent(const QString& name) const;
  bool remove(const QString& name, QString* error);
  // Wait: until when the master file may be held by another process before this fails.
  bool setCurrent(const QString& name, QString* error,
                  const Tenax::state::TDeadline& wait = Tenax::state::TDeadline());

 private:
  bool store(Tenax::state::TMasterRecord record, QString* error,
             const Tenax::state::TDeadline& wait = Tenax::state::TDeadline());
  int indexOf(const QString& name) const;
  // Whether File cannot be listed for a new user: the file of no user, one Listed already, or
  // (for the master's keeper or one of Keepers) the master file itself.
  bool unusable(const std::string& file, const std::vector<std::string>& keepers,
                const std::vector<std::string>& listed) const;
  // Suggested, or the first of Suggested2, Suggested3... that is not Unusable.
  std::string freeFileName(const std::string& suggested, const std::vector<std::string>& keepers,
                           const std::vector<std::string>& listed) const;
  std::string fileFor(const std::string& keeper, const std::string& listed,
                      const std::string& dir) const;

  std::string m_dir, m_section, m_master;
  Tenax::state::TMasterRecord m_record;
};

}  // namespace Tenax::detail
