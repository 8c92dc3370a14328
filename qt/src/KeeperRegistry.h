#pragma once
// Every keeper of the process: the users each master file's keepers share, and one filter on
// the application that sees the quit before Qt closes the windows, widgets added under kept
// windows and their first polish (the moment before they are first shown).
#include <QObject>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tenax {
class KeeperPrivate;
}

namespace Tenax::detail {

class UserList;

class KeeperRegistry : public QObject {
 public:
  static KeeperRegistry& get();
  void add(KeeperPrivate* keeper);
  void remove(KeeperPrivate* keeper);
  const std::vector<KeeperPrivate*>& keepers() const { return m_keepers; }
  // The users of the master file master (section section), shared by its keepers and read once.
  std::shared_ptr<UserList> users(const std::string& dir, const std::string& section,
                                  const std::string& master);

  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // Whether keeper is still registered (a saved handler may delete another's window).
  bool has(const KeeperPrivate* keeper) const;

  std::vector<KeeperPrivate*> m_keepers;
  std::map<std::string, std::weak_ptr<UserList>> m_users;
};

}  // namespace Tenax::detail
