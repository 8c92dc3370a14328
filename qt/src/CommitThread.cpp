#include "CommitThread.h"

#include <utility>

namespace Tenax::detail {

CommitThread::~CommitThread() {
  {
    std::lock_guard lock(m_mutex);
    m_quit = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CommitThread::start(std::function<void()> task, std::function<void()> done) {
  std::lock_guard lock(m_mutex);
  if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
  m_task = std::move(task);
  m_done = std::move(done);
  m_busy = true;
  m_changed.notify_all();
}

void CommitThread::wait() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return !m_busy; });
}

void CommitThread::loop() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_quit || m_task; });
    if (!m_task) return;
    std::function<void()> task = std::exchange(m_task, nullptr);
    std::function<void()> done = std::exchange(m_done, nullptr);
    lock.unlock();
    task();
    lock.lock();
    m_busy = false;
    m_changed.notify_all();
    lock.unlock();
    if (done) done();
    lock.lock();
  }
}

}  // namespace Tenax::detail
