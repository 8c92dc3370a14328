/*
 * Holds the registered keepers and passes application events on to them. The filter goes on with
 * the first keeper and off with the last. Quit, show and polish walk a copy of the list and ask
 * has() before touching a keeper, because the calls they make may unregister one.
 */
#include "KeeperRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

#include "Keeper_p.h"

namespace Tenax::detail {

KeeperRegistry& KeeperRegistry::get() {
  // Never deleted, so a keeper destroyed during static destruction can still call remove().
  static KeeperRegistry* registry = new KeeperRegistry;
  return *registry;
}

void KeeperRegistry::add(KeeperPrivate* keeper) {
  if (m_keepers.empty() && qApp) qApp->installEventFilter(this);
  m_keepers.push_back(keeper);
}

void KeeperRegistry::remove(KeeperPrivate* keeper) {
  std::erase(m_keepers, keeper);
  if (m_keepers.empty() && qApp) qApp->removeEventFilter(this);
}

bool KeeperRegistry::has(const KeeperPrivate* keeper) const {
  return std::find(m_keepers.begin(), m_keepers.end(), keeper) != m_keepers.end();
}

std::shared_ptr<UserList> KeeperRegistry::users(const std::string& dir, const std::string& section,
                                                const std::string& master) {
  // The newline keeps "a" with "bc" apart from "ab" with "c". The folder is not part of the key:
  // while a list lives, the dir it was made with stays.
  std::weak_ptr<UserList>& slot = m_users[master + '\n' + section];
  if (auto shared = slot.lock()) return shared;
  auto made = std::make_shared<UserList>(dir, section, master);
  made->load();
  // Held weakly: once the last keeper lets go, the next request loads a new list.
  slot = made;
  return made;
}

bool KeeperRegistry::eventFilter(QObject* o, QEvent* e) {
  switch (e->type()) {
    case QEvent::Quit:
      // Before Qt closes the windows: what is saved is what the user saw.
      if (o == qApp) {
        // Every keeper's waits end by one deadline.
        beginExit();
        for (KeeperPrivate* k : std::vector<KeeperPrivate*>(m_keepers))
          if (has(k) && k->options.autoSave) k->save(SaveWhy::Quit);
      }
      break;
    case QEvent::ChildAdded: {
      QObject* child = static_cast<QChildEvent*>(e)->child();
      // The child may still be under construction, so only its QWidget part is asked. One already
      // polished gets no first polish to wait for.
      if (!child->isWidgetType() ||
          static_cast<QWidget*>(child)->testAttribute(Qt::WA_WState_Polished))
        break;
      for (KeeperPrivate* k : m_keepers)
        if (k->options.autoSave && k->window && isUnder(o, k->window)) {
          k->added(child);
          if (!k->shown) k->grown = true;
        }
      break;
    }
    case QEvent::Show:
      // A window shown ends its keeper's wait for the window's set-up.
      if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
        for (KeeperPrivate* k : std::vector<KeeperPrivate*>(m_keepers))
          if (has(k) && !k->built) k->windowShown(static_cast<QWidget*>(o));
      break;
    case QEvent::Polish:
      for (KeeperPrivate* k : std::vector<KeeperPrivate*>(m_keepers))
        if (has(k) && !k->pending.isEmpty()) k->polished(o);
      break;
    default:
      break;
  }
  // The event still goes on to its receiver.
  return false;
}

}  // namespace Tenax::detail
