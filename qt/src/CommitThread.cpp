#include "CommitThread.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "state/SaveProtocol.h"

namespace Tenax::detail {

// Shared with the thread, which may go on after the CommitThread is gone.
struct CommitThread::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::function<void()> task, done;
  bool busy = false;
  bool quit = false;
};

CommitThread::CommitThread() : m_shared(std::make_shared<Shared>()) {}

CommitThread::~CommitThread() {
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->quit = true;
    m_shared->done = nullptr;  // nobody left to tell
  }
  m_shared->changed.notify_all();
  if (!m_thread.joinable()) return;
  const Clock::time_point until =
      m_leaveBy == Clock::time_point() ? Clock::now() + Tenax::state::WaitBudget : m_leaveBy;
  if (wait(until))
    m_thread.join();
  else
    m_thread.detach();  // blocked in the kernel: it ends with its commit, or with the process
}

void CommitThread::start(std::function<void()> task, std::function<void()> done) {
  std::lock_guard lock(m_shared->mutex);
  if (!m_thread.joinable()) m_thread = std::thread(&CommitThread::loop, m_shared);
  m_shared->task = std::move(task);
  m_shared->done = std::move(done);
  m_shared->busy = true;
  m_shared->changed.notify_all();
}

bool CommitThread::wait(Clock::time_point until) {
  std::unique_lock lock(m_shared->mutex);
  return m_shared->changed.wait_until(lock, until, [this] { return !m_shared->busy; });
}

bool CommitThread::idle() const {
  std::lock_guard lock(m_shared->mutex);
  return !m_shared->busy;
}

void CommitThread::loop(const std::shared_ptr<Shared>& s) {
  std::unique_lock lock(s->mutex);
  for (;;) {
    s->changed.wait(lock, [&] { return s->quit || s->task; });
    if (!s->task) return;
    std::function<void()> task = std::exchange(s->task, nullptr);
    lock.unlock();
    task();
    task = nullptr;  // what the commit held goes here, not under the lock
    lock.lock();
    s->busy = false;
    s->changed.notify_all();
    // Told under the lock: the destructor, which takes it first, then tells nobody.
    if (std::function<void()> done = std::exchange(s->done, nullptr)) done();
  }
}

}  // namespace Tenax::detail
