#pragma once
// How long the keeper waits for its commit thread, and what it tells when the disk does not
// answer. A public call waits about two seconds (the budget it shares with other processes'
// locks); the exit a few seconds more, counted once from when the application begins to quit.
// A commit not ended by then is reported and left to end alone: the last whole save on disk
// stays whole (a commit replaces the file by a rename), and what the commit would have written
// is lost only if it never ends.
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "ini/IniFiles.h"
#include "state/SaveProtocol.h"

namespace Tenax::detail {

namespace st = Tenax::state;

// The exit's whole wait for commits under way, from when the application begins to quit.
inline constexpr std::chrono::milliseconds ExitWait{3000};

// The application begins to quit (its quit event, aboutToQuit, a signal): every wait from now
// on ends by one deadline, ExitWait after the first call, until the event loop turns again.
void beginExit();
// The event loop turned again: the quit was refused (a window would not close), and waits are
// a call's again.
void exitRefused();
bool exiting();
// The deadline of a wait: the call's, or at exit the exit's (one for every keeper, so that
// several keepers never add up their waits).
st::TDeadline waitUntil(const st::TDeadline& call);

// The failure a call reports when the commit it waited for did not end in time.
QString diskDidNotAnswer(const std::string& stateFile);

// A copy of a save's state file as it was handed to the commit thread, made there before the
// commit writes anything: widgets added while the commit waits for the disk read it, never the
// disk.
class SaveCopy {
 public:
  // On the commit thread.
  void make(TIniFile& ini);
  // The copy once made (a moment of work, never the disk's), or null when not made by Until.
  TIniFile* get(std::chrono::steady_clock::time_point until);

 private:
  std::mutex m_mutex;
  std::condition_variable m_made;
  std::unique_ptr<TIniFile> m_copy;
  bool m_done = false;
};

}  // namespace Tenax::detail
