// A start that crashed twice starts clean. Each keeper marks its start in the state folder
// (".<name>.starts", one line per start: "start <process>") when it restores, and takes the mark
// away once the application has run for a while (TENAX_CRASH_GUARD_MS, 10 s by default), quits
// or lets the keeper go. Marks of processes that are gone are starts that ended abnormally that
// soon after the restore: with two of them, the state is kept aside and not restored.
#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Keeper_p.h"
#include "Logging.h"
#include "Strings.h"
#include "state/SideFiles.h"
#include "state/StateExport.h"
#include "state/StateReset.h"

namespace Tenax {

using detail::fromStd;
using detail::lcKeeper;

namespace {

constexpr int kDefaultGuardMs = 10000;
constexpr int kCrashesBeforeClean = 2;

// The marks of the file: processes that started and have not cleared their mark. A line that is
// no mark (a damaged file) is dropped.
std::vector<std::string> readMarks(const std::string& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word, mark, rest;
    if (words >> word >> mark && word == "start" && !(words >> rest) &&
        mark.find('/') != std::string::npos)
      out.push_back(mark);
  }
  return out;
}

void writeMarks(const std::string& file, const std::vector<std::string>& marks) {
  if (marks.empty()) {
    std::remove(file.c_str());
    return;
  }
  // Replaced whole, never half written; not flushed: a mark lost with the machine loses nothing.
  const std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const std::string& m : marks) out << "start " << m << "\n";
    if (!out.flush()) {
      std::remove(tmp.c_str());
      throw EFCreateError(file, errno);
    }
  }
  if (std::rename(tmp.c_str(), file.c_str()) != 0) {
    const int error = errno;
    std::remove(tmp.c_str());
    throw EFCreateError(file, error);
  }
}

int guardMs() {
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue("TENAX_CRASH_GUARD_MS", &ok);
  return ok && ms >= 0 ? ms : kDefaultGuardMs;
}

}  // namespace

std::string KeeperPrivate::startMarks() const {
  return dir + "." + name + ".starts";
}

std::string KeeperPrivate::suspectCopy() const {
  return ExpandIniFileName(stateFile()) + ".suspect";
}

bool KeeperPrivate::guardStart() {
  const std::string marks = startMarks();
  std::vector<std::string> kept;
  int crashed = 0;
  std::vector<std::string> running;
  for (const std::string& m : readMarks(marks)) {
    if (m == st::OwnMark()) continue;
    kept.push_back(m);
    if (st::ProcessGone(m))
      ++crashed;
    else
      running.push_back(m);  // another instance, running
  }
  bool restoreNow = true;
  if (crashed >= kCrashesBeforeClean) {
    restoreNow = false;
    kept = running;  // the crashes are dealt with
    const std::string file = ExpandIniFileName(stateFile());
    const std::string copy = suspectCopy();
    QString detail = QStringLiteral(
                         "The last %1 starts ended abnormally soon after restoring %2: it is "
                         "not restored, the window starts as the application built it")
                         .arg(crashed)
                         .arg(fromStd(file));
    try {
      st::WriteStateExport(
          copy, st::ExportStateFiles({{file, users->current().isEmpty() ? "plain" : "main"}},
                                     detail::toStd(users->current()), deadline().LeftMs()));
      TIniFile ini(file);
      st::ResetWhole(ini, file, name, deadline().LeftMs());
      detail += QStringLiteral(", and the state is kept as %1").arg(fromStd(copy));
    } catch (const Exception& e) {
      detail += QStringLiteral(" (%1)").arg(fromStd(e.Detail()));
    }
    Diagnostic d{QString(),
                 window ? QString::fromLatin1(window->metaObject()->className()) : QString(),
                 NotKept::Failed, detail};
    d.severity = severityOf(NotKept::Failed);
    recovered.push_back(d);
    qCWarning(lcKeeper).noquote() << fromStd(name) << detail;
    const QString keptAs = fromStd(copy);
    QTimer::singleShot(0, this, [this, keptAs] { Q_EMIT q->recoveredFromCrash(keptAs); });
  }
  // A folder not made yet holds no state to crash on: nothing to guard (and no warning on a
  // first start).
  std::error_code missing;
  if (!std::filesystem::is_directory(dir, missing)) return restoreNow;
  kept.push_back(st::OwnMark());
  try {
    writeMarks(marks, kept);
    marked = true;
  } catch (const Exception& e) {
    // No mark, no guard: the start goes on.
    qCWarning(lcKeeper).noquote() << fromStd(name) << fromStd(e.Detail());
  }
  QTimer::singleShot(guardMs(), this, [this] { clearStartMark(); });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { clearStartMark(); });
  return restoreNow;
}

void KeeperPrivate::clearStartMark() {
  if (!marked) return;
  marked = false;
  // A start that ran normally ends the count of crashes before it: only other instances'
  // marks stay.
  const std::string marks = startMarks();
  std::vector<std::string> kept;
  for (const std::string& m : readMarks(marks))
    if (m != st::OwnMark() && !st::ProcessGone(m)) kept.push_back(m);
  try {
    writeMarks(marks, kept);
  } catch (const Exception& e) {
    qCWarning(lcKeeper).noquote() << fromStd(name) << fromStd(e.Detail());
  }
}

}  // namespace Tenax
