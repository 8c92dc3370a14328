#pragma once
// The thread that commits a keeper's saves: one commit at a time, handed over whole with the
// accessor it writes, so that the window goes on while the disk works.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Tenax::detail {

class CommitThread {
 public:
  CommitThread() = default;
  CommitThread(const CommitThread&) = delete;
  CommitThread& operator=(const CommitThread&) = delete;
  // A commit handed over is finished first.
  ~CommitThread();
  // Only when idle (wait()). Done runs on the thread once it is idle again, so that whoever it
  // tells finds wait() at once.
  void start(std::function<void()> task, std::function<void()> done);
  // Until the commit handed over, if any, has ended.
  void wait();

 private:
  void loop();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::function<void()> m_task, m_done;
  bool m_busy = false;
  bool m_quit = false;
  std::thread m_thread;
};

}  // namespace Tenax::detail
