#pragma once
// The thread that commits a keeper's saves: one commit at a time, handed over whole with what it
// writes, so that the window goes on while the disk works. Nobody waits for it past a deadline:
// a disk that does not answer (a hung network home folder) holds neither the window nor the
// exit. What a commit uses is shared with the thread, which may outlive its keeper.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace Tenax::detail {

class CommitThread {
 public:
  using Clock = std::chrono::steady_clock;

  CommitThread();
  CommitThread(const CommitThread&) = delete;
  CommitThread& operator=(const CommitThread&) = delete;
  // Waits for the commit handed over until leaveBy(); a commit still under way then is left to
  // end alone (the thread detached), holding what it uses.
  ~CommitThread();
  // Only when idle. Done runs on the thread once it is idle again, so that whoever it tells
  // finds it idle; never once the CommitThread is gone.
  void start(std::function<void()> task, std::function<void()> done);
  // Until the commit handed over, if any, has ended, or Until has passed: true when idle.
  bool wait(Clock::time_point until);
  bool idle() const;
  // How long the destructor waits for a commit under way.
  void setLeaveBy(Clock::time_point until) { m_leaveBy = until; }
  Clock::time_point leaveBy() const { return m_leaveBy; }

 private:
  struct Shared;
  static void loop(const std::shared_ptr<Shared>& s);

  std::shared_ptr<Shared> m_shared;
  std::thread m_thread;
  Clock::time_point m_leaveBy;
};

}  // namespace Tenax::detail
