#pragma once
// The users of the keepers of one master file ("<application>-users.ini" by default, the panel's
// layout, section <application>): the names, the current user, and the state file each keeper
// has for each user. The master lists the files of the keeper named after it ("notes-Ann.INI");
// a keeper of another name has the same files under its own name ("settings-Ann.INI").
#include <QString>
#include <QStringList>
#include <string>

#include "state/Users.h"

namespace Tenax::detail {

class UserList {
 public:
  // Dir: where state files live; Section: the master's name (and section); MasterPath: the master
  // file's full name.
  UserList(std::string Dir, std::string Section, std::string MasterPath);
  // Reads the master file; a missing or unsaved one leaves no users.
  void Load();
  // Keeper's state file for the current user ("<Keeper>.ini" without one), in Dir (empty: the
  // list's).
  std::string StateFile(const std::string& Keeper, const std::string& Dir = {}) const;
  // Keeper's state file for every user listed, and for none.
  std::vector<std::string> AllStateFiles(const std::string& Keeper) const;
  const std::string& MasterFile() const { return FMaster; }
  const std::string& Section() const { return FSection; }
  QStringList Names() const;
  QString Current() const;
  bool Add(const QString& Name, QString* Error);
  bool Delete(const QString& Name, QString* Error);
  bool SetCurrent(const QString& Name, QString* Error);

 private:
  bool Store(tenax::state::TMasterRecord Record, QString* Error);
  int IndexOf(const QString& Name) const;
  std::string FileFor(const std::string& Keeper, const std::string& Listed,
                      const std::string& Dir) const;

  std::string FDir, FSection, FMaster;
  tenax::state::TMasterRecord FRecord;
};

}  // namespace Tenax::detail
