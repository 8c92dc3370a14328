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
  // Keepers: the names of the keepers sharing the list, each of which has a file per user.
  bool Add(const QString& Name, QString* Error, const std::vector<std::string>& Keepers = {});
  // Whether Name is listed, or current ("" for no user), in any case or normal form.
  bool Has(const QString& Name) const;
  bool IsCurrent(const QString& Name) const;
  bool Delete(const QString& Name, QString* Error);
  // Wait: until when the master file may be held by another process before this fails.
  bool SetCurrent(const QString& Name, QString* Error,
                  const tenax::state::TDeadline& Wait = tenax::state::TDeadline());

 private:
  bool Store(tenax::state::TMasterRecord Record, QString* Error,
             const tenax::state::TDeadline& Wait = tenax::state::TDeadline());
  int IndexOf(const QString& Name) const;
  // Whether File cannot be listed for a new user: the file of no user, one Listed already, or
  // (for the master's keeper or one of Keepers) the master file itself.
  bool Unusable(const std::string& File, const std::vector<std::string>& Keepers,
                const std::vector<std::string>& Listed) const;
  // Suggested, or the first of Suggested2, Suggested3... that is not Unusable.
  std::string FreeFileName(const std::string& Suggested, const std::vector<std::string>& Keepers,
                           const std::vector<std::string>& Listed) const;
  std::string FileFor(const std::string& Keeper, const std::string& Listed,
                      const std::string& Dir) const;

  std::string FDir, FSection, FMaster;
  tenax::state::TMasterRecord FRecord;
};

}  // namespace Tenax::detail
