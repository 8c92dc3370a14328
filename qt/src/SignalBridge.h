#pragma once
// SIGTERM and SIGINT reach the event loop through a pipe: the handler only writes a byte, and
// the keepers save and the application quits when the loop reads it. An application that
// ignores or handles a signal itself keeps it.
#include <QObject>
#include <vector>

class QSocketNotifier;

namespace Tenax {
class KeeperPrivate;
}

namespace Tenax::detail {

class SignalBridge : public QObject {
 public:
  static SignalBridge& get();
  // The handlers are in place while a keeper is added.
  void add(KeeperPrivate* keeper);
  void remove(KeeperPrivate* keeper);

 private:
  static void onSignal(int);
  void install();
  void uninstall();
  // Each keeper saves, then the application quits.
  void fire();

  static inline int s_pipe[2] = {-1, -1};
  std::vector<KeeperPrivate*> m_keepers;
  std::vector<int> m_installed;
  QSocketNotifier* m_notifier = nullptr;
};

}  // namespace Tenax::detail
