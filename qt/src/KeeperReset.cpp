// Back to the window as the application built it: Keeper::reset and its undo, a reset of every
// keeper, and TENAX_RESET at start. The state replaced is kept aside as an export file beside the
// state file, which the keeper's undo and tenax-state import both read.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <mutex>
#include <set>

#include "KeeperRegistry.h"
#include "Keeper_p.h"
#include "Logging.h"
#include "Strings.h"
#include "state/StateExport.h"
#include "state/StateReset.h"
#include "state/StateRules.h"

namespace Tenax {

using detail::fromStd;
using detail::lcKeeper;
using detail::toStd;

namespace {

// The state file and its side files, as they are now, into Copy.
void keepAside(const std::string& file, const std::string& copy, const QString& user,
               const st::TDeadline& wait) {
  st::WriteStateExport(copy, st::ExportStateFiles({{file, user.isEmpty() ? "plain" : "main"}},
                                                  toStd(user), wait.LeftMs()));
}

}  // namespace

std::string KeeperPrivate::resetCopy() const {
  return ExpandIniFileName(stateFile()) + ".before-reset";
}

bool KeeperPrivate::reset(Keeper::ResetScope scope) {
  if (!window || untouched) return false;
  TIniFile* built = builtState();
  if (!built) {
    failed(Exception("Not reset: the window as the application built it was not kept"));
    log(lastSkipped);
    return false;
  }
  // The file holds what the window shows: that is what is kept aside.
  if (!save(SaveWhy::Explicit)) return false;
  const std::string file = ExpandIniFileName(stateFile());
  try {
    keepAside(file, resetCopy(), users->current(), deadline());
  } catch (const Exception& e) {
    failed(e);
    log(lastSkipped);
    return false;
  }
  if (scope == Keeper::ResetScope::Everything) {
    restoring = true;
    restoreDefaults(walkNow());
    restoring = false;
    return save(SaveWhy::Explicit);
  }
  try {
    TIniFile ini(file);
    ini.Open();
    st::ResetLayout(ini, name, built);
    ini.SetLockWait(deadline().LeftMs());
    try {
      ini.UpdateFile();
    } catch (...) {
      ini.Discard();
      throw;
    }
  } catch (const Exception& e) {
    failed(e);
    log(lastSkipped);
    return false;
  }
  const bool ok = restore();
  // The stored places are gone from the file: the windows go back where the application put them.
  restoring = true;
  applyWindowDefaults(walkNow());
  restoring = false;
  return ok;
}

bool KeeperPrivate::undoReset() {
  if (!window || untouched) return false;
  const std::string copy = resetCopy();
  QTemporaryDir dir;
  try {
    const st::TStateExport e = st::ReadStateExport(copy);
    std::string state;
    for (const st::TExportFile& f : e.Files)
      if (f.Role != "side") state = f.Name;
    if (state.empty() || !dir.isValid()) return false;
    const std::string folder = toStd(dir.path()) + "/";
    st::UnpackStateExport(e, folder);
    TIniFile ini(folder + state);
    ini.Open();
    restoring = true;
    detail::restoreWindow(ini, window, name, walkNow(), lastSkipped, looksKept());
    restoring = false;
    ini.Discard();
  } catch (const EFOpenError&) {
    return false;  // no reset to undo
  } catch (const Exception& e) {
    restoring = false;
    failed(e);
    log(lastSkipped);
    return false;
  }
  if (!save(SaveWhy::Explicit)) return false;
  QFile::remove(fromStd(copy));
  return true;
}

void KeeperPrivate::resetAtStart() {
  const QByteArray how = qgetenv("TENAX_RESET").trimmed().toLower();
  if (how.isEmpty()) return;
  if (how == "ignore") {
    untouched = true;
    qCInfo(lcKeeper).noquote() << fromStd(name)
                               << "TENAX_RESET=ignore: the window starts as the application "
                                  "built it; no file is read or written";
    return;
  }
  if (how != "layout" && how != "all") {
    qCWarning(lcKeeper).noquote() << "TENAX_RESET=" + QString::fromLatin1(how)
                                  << "is none of layout, all, ignore: nothing is reset";
    return;
  }
  // Once per state file and window in a process: a dialog made again later keeps what this run
  // gave it.
  static std::mutex mutex;
  static std::set<std::string> done;
  const std::string file = ExpandIniFileName(stateFile());
  {
    std::lock_guard lock(mutex);
    if (!done.insert(file + '\n' + name).second) return;
  }
  try {
    TIniFile probe(file);
    probe.Open();
    const bool saved = probe.ReadBool(name, st::SavedKey, false);
    probe.Discard();
    if (!saved) return;
    keepAside(file, resetCopy(), users->current(), deadline());
    TIniFile ini(file);
    ini.Open();
    if (how == "layout") {
      st::ResetLayout(ini, name, builtState());
      ini.SetLockWait(deadline().LeftMs());
      try {
        ini.UpdateFile();
      } catch (...) {
        ini.Discard();
        throw;
      }
    } else {
      st::ResetWhole(ini, file, name, deadline().LeftMs());
    }
    qCInfo(lcKeeper).noquote() << fromStd(name) << "TENAX_RESET=" + QString::fromLatin1(how)
                               << ": the state replaced is kept in" << fromStd(resetCopy());
  } catch (const Exception& e) {
    failed(e);
    log(lastSkipped);
  }
}

// --- the public API ---

bool Keeper::reset(ResetScope scope) {
  return d->reset(scope);
}

bool Keeper::undoReset() {
  return d->undoReset();
}

QString Keeper::resetCopyFile() const {
  return fromStd(d->resetCopy());
}

int Keeper::resetAll(ResetScope scope, const QString& directory) {
  QString dir = directory.isEmpty()
                    ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                    : directory;
  if (!dir.endsWith(u'/')) dir += u'/';
  const std::string folder = toStd(QDir::cleanPath(dir) + u'/');
  int n = 0;
  // A reset may delete windows (a handler of saved()): the list is taken first, and each keeper
  // asked again before it is reset.
  const std::vector<KeeperPrivate*> all = detail::KeeperRegistry::get().keepers();
  for (KeeperPrivate* k : all) {
    const auto& now = detail::KeeperRegistry::get().keepers();
    if (std::find(now.begin(), now.end(), k) == now.end()) continue;
    if (toStd(QDir::cleanPath(fromStd(k->dir)) + u'/') != folder) continue;
    if (k->reset(scope)) ++n;
  }
  return n;
}

}  // namespace Tenax
