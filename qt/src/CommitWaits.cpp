#include "CommitWaits.h"

#include <QCoreApplication>
#include <QTimer>
#include <optional>

#include "Strings.h"
#include "state/SideFiles.h"

namespace Tenax::detail {

namespace {
// On the GUI thread only.
std::optional<st::TDeadline> exitBy;
}  // namespace

void beginExit() {
  if (exitBy) return;
  exitBy = st::TDeadline(st::TDeadline::TClock::now() + ExitWait);
  // The event loop turning again means the application did not quit after all (a window
  // refused to close): waits are a call's again.
  if (QCoreApplication::instance())
    QTimer::singleShot(0, QCoreApplication::instance(), &exitRefused);
}

void exitRefused() {
  exitBy.reset();
}

bool exiting() {
  return exitBy.has_value();
}

st::TDeadline waitUntil(const st::TDeadline& call) {
  return exitBy ? *exitBy : call;
}

QString diskDidNotAnswer(const std::string& stateFile) {
  return QStringLiteral(
             "%1: the disk did not answer; the save under way was left to finish, "
             "and the last whole save stays on disk")
      .arg(fromStd(std::string(st::DirectoryPart(stateFile))));
}

void SaveCopy::make(TIniFile& ini) {
  std::unique_ptr<TIniFile> copy;
  try {
    copy = ini.Copy();
  } catch (...) {
    // No copy: late widgets read the disk instead.
  }
  std::lock_guard lock(m_mutex);
  m_copy = std::move(copy);
  m_done = true;
  m_made.notify_all();
}

TIniFile* SaveCopy::get(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(m_mutex);
  if (!m_made.wait_until(lock, until, [this] { return m_done; })) return nullptr;
  return m_copy.get();
}

}  // namespace Tenax::detail
