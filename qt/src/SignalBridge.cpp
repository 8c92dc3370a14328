/*
 * Carries a termination signal from the handler, where hardly anything may be called, to the event
 * loop, which saves through the keepers and quits. The first keeper added puts the handlers in
 * place and the last one removed takes them away, while the pipe and its notifier, once made, stay
 * for the next.
 */
#include "SignalBridge.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>

#include "Keeper_p.h"

namespace Tenax::detail {

SignalBridge& SignalBridge::get() {
  // Never deleted, so it is still there for keepers that end during the exit.
  static SignalBridge* bridge = new SignalBridge;
  return *bridge;
}

void SignalBridge::add(KeeperPrivate* keeper) {
  if (m_keepers.empty()) install();
  m_keepers.push_back(keeper);
}

void SignalBridge::remove(KeeperPrivate* keeper) {
  std::erase(m_keepers, keeper);
  if (m_keepers.empty()) uninstall();
}

void SignalBridge::onSignal(int) {
  // The handler may interrupt code about to look at errno, which write() can change.
  const int saved = errno;
  const char c = 1;
  [[maybe_unused]] auto n = ::write(s_pipe[1], &c, 1);
  errno = saved;
}

void SignalBridge::install() {
  if (s_pipe[0] < 0) {
    // Non-blocking, so that a full pipe cannot hang the handler and the draining loop below ends.
    // Without a pipe no handler is installed.
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
      char buf[64];
      while (::read(s_pipe[0], buf, sizeof buf) > 0) {
      }
      fire();
    });
  }
  for (int sig : {SIGTERM, SIGINT}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // An application that ignores or handles the signal itself keeps it.
    if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
    struct sigaction sa {};
    sa.sa_handler = &SignalBridge::onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
    m_installed.push_back(sig);
  }
}

void SignalBridge::uninstall() {
  for (int sig : m_installed) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  m_installed.clear();
}

void SignalBridge::fire() {
  beginExit();  // the saves and the keepers' ends share the exit's wait
  // A keeper may go with a window that another's saved handler deletes.
  for (KeeperPrivate* k : std::vector<KeeperPrivate*>(m_keepers))
    if (std::find(m_keepers.begin(), m_keepers.end(), k) != m_keepers.end())
      k->save(SaveWhy::Signal);
  QCoreApplication::quit();
}

}  // namespace Tenax::detail
