#pragma once
// The keeper's users: the master file "<name>-users.ini" (the panel's layout, section <name>),
// the current user and the state file each user has.
#include <QString>
#include <QStringList>
#include <string>

#include "state/Users.h"

namespace Tenax::detail {

class UserList {
 public:
  // Master: the master file's name; empty: "<name>-users.ini". Without a folder, in Dir.
  UserList(std::string Dir, std::string Name, std::string Master = {});
  // Reads the master file; a missing or unsaved one leaves no users.
  void Load();
  // The current user's state file ("<name>.ini" without one), and the master file.
  std::string StateFile() const;
  std::string MasterFile() const;
  QStringList Names() const;
  QString Current() const;
  bool Add(const QString& Name, QString* Error);
  bool Delete(const QString& Name, QString* Error);
  bool SetCurrent(const QString& Name, QString* Error);

 private:
  bool Store(tenax::state::TMasterRecord Record, QString* Error);
  int IndexOf(const QString& Name) const;

  std::string FDir, FName, FMaster;
  tenax::state::TMasterRecord FRecord;
};

}  // namespace Tenax::detail
