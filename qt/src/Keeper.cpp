#include "tenax/Keeper.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <algorithm>

#include "KeeperNames.h"
#include "KeeperRegistry.h"
#include "Keeper_p.h"
#include "Kinds.h"
#include "Logging.h"
#include "SignalBridge.h"
#include "Strings.h"
#include "TakeOver.h"
#include "Upgrade.h"
#include "state/StateRules.h"

namespace Tenax {

using detail::fromStd;
using detail::isUnder;
using detail::lcKeeper;
using detail::toStd;

namespace {

// Under steady editing a save on change runs at the latest this many delays after the first
// change it saves: a killed process loses at most that much.
constexpr int MaxChangeDelays = 3;

// The part of a walk under top.
detail::Walk under(detail::Walk w, const QObject* top) {
  detail::Walk out;
  for (detail::Kept& k : w.kept)
    if (isUnder(k.object, top)) out.kept.push_back(std::move(k));
  for (auto& x : w.windows)
    if (isUnder(x.first, top)) out.windows.push_back(std::move(x));
  return out;
}

}  // namespace

// --- the keeper's own object ---

KeeperPrivate::KeeperPrivate(Keeper* keeper, QWidget* w, const QString& n, const KeeperOptions& o)
    : q(keeper),
      window(w),
      name(toStd(n.isEmpty() ? QCoreApplication::applicationName() : n)),
      options(o) {
  QString why;
  dir = toStd(detail::keeperDirectory(options.directory, &why));
  if (dir.empty())
    refusal = why;
  else
    refusal = detail::keeperNameProblem(fromStd(name), dir);
  if (const QString bad = detail::checkRenamed(options.renamed); !bad.isEmpty()) {
    options.renamed.clear();  // nothing moved
    refused.push_back({QString(), QString(), NotKept::Refused, bad});
    qCWarning(detail::lcKeeper).noquote() << fromStd(name) << bad;
  }
  changeTimer.setSingleShot(true);
  connect(&changeTimer, &QTimer::timeout, this, [this] { save(SaveWhy::Change); });
}

KeeperPrivate::~KeeperPrivate() = default;

std::string KeeperPrivate::masterPath() const {
  const std::string m = toStd(options.masterFile);
  if (m.empty()) return dir + toStd(QCoreApplication::applicationName()) + "-users.ini";
  if (m.find('/') != std::string::npos) return m;
  return dir + m;
}

std::string KeeperPrivate::masterSection() const {
  return options.masterFile.isEmpty() ? toStd(QCoreApplication::applicationName()) : name;
}

std::string KeeperPrivate::stateFile() const {
  return users->stateFile(name, dir);
}

QDialog* KeeperPrivate::dialog() const {
  return qobject_cast<QDialog*>(window.data());
}

// --- diagnostics ---

void KeeperPrivate::log(const QList<Diagnostic>& ds) {
  for (const Diagnostic& d : ds) {
    const Diagnostic::Severity s = severityOf(d.reason);
    if (s == Diagnostic::Severity::Info) continue;
    const QString line = toString(d.reason) + QStringLiteral(": ") +
                         (d.path.isEmpty() ? d.className : d.path) +
                         (d.detail.isEmpty() ? QString() : QStringLiteral(" (") + d.detail + u')');
    // Said once: every save walks again. A value waiting for parts of its widget made later
    // (a tab built on demand) is no loss: it is applied when they come.
    if (logged.contains(line) || d.detail.endsWith(QLatin1String(detail::kPartsToCome))) continue;
    logged.insert(line);
    if (s == Diagnostic::Severity::Error)
      qCCritical(lcKeeper).noquote() << fromStd(name) << line;
    else
      qCWarning(lcKeeper).noquote() << fromStd(name) << line;
  }
}

void KeeperPrivate::refuse(QWidget* w, const QString& key, NotKept why, const QString& detail) {
  Diagnostic d{key, w ? QString::fromLatin1(w->metaObject()->className()) : QString(), why,
               QStringLiteral("keep(): ") + detail};
  d.severity = severityOf(why);
  refused.push_back(d);
  log({d});
}

void KeeperPrivate::failed(const Exception& e) {
  lastSkipped.push_back({QString(), QString::fromLatin1(window->metaObject()->className()),
                         NotKept::Failed, fromStd(e.Detail())});
}

void KeeperPrivate::holdSkipped(const detail::Walk& w, qsizetype from) {
  for (qsizetype i = from; i < lastSkipped.size(); ++i) {
    const Diagnostic& d = lastSkipped[i];
    const bool whole = d.reason == NotKept::KindChanged ||
                       (d.reason == NotKept::Unparsable &&
                        !d.detail.endsWith(QLatin1String(detail::kPartsToCome)) &&
                        !d.detail.endsWith(QLatin1String(detail::kRestApplied)));
    if (!whole || d.path.isEmpty()) continue;
    const std::string section = name + '\\' + toStd(d.path);
    for (const detail::Kept& k : w.kept)
      if (k.section == section && k.kind->watch && held.insert(section).second)
        k.kind->watch(k.object, this, [this, section] { held.erase(section); });
  }
}

QList<Diagnostic> KeeperPrivate::carriedDiagnostics() const {
  QList<Diagnostic> out;
  for (const std::string& section : carried) {
    if (held.count(section)) continue;  // its widget is there, its value did not read
    const std::string_view path = std::string_view(section).substr(name.size() + 1);
    out.push_back({fromStd(path), QString(), NotKept::NoWidget,
                   QStringLiteral("stored state that no widget took: carried over unchanged")});
  }
  return out;
}

void KeeperPrivate::logCarried() {
  for (const std::string& section : carried)
    if (loggedCarried.insert(section).second)
      qCInfo(lcKeeper).noquote() << fromStd(name) << "carries over"
                                 << fromStd(std::string_view(section).substr(name.size() + 1))
                                 << ": stored state that no widget took";
}

void KeeperPrivate::dropFailures() {
  lastSkipped.erase(std::remove_if(lastSkipped.begin(), lastSkipped.end(),
                                   [](const Diagnostic& d) { return d.reason == NotKept::Failed; }),
                    lastSkipped.end());
}

// --- the walk ---

detail::Looks KeeperPrivate::looksKept() const {
  return {options.keepCaptions, options.keepVisibility, options.keepEnabled, options.keepColors,
          options.keepFonts};
}

template <class F>
auto KeeperPrivate::withExtras(F f) const {
  std::vector<std::pair<const QObject*, QString>> keys;
  for (const Keyed& k : keyed)
    if (k.widget) keys.emplace_back(k.widget.data(), k.key);
  detail::WalkExtras extras;
  extras.keys = &keys;
  extras.itemKeyRole = options.itemKeyRole;
  extras.stateVersion = options.stateVersion;
  extras.columnKeyRole = options.columnKeyRole;
  extras.keptElsewhere = [this](const QWidget* w) {
    for (KeeperPrivate* k : detail::KeeperRegistry::get().keepers())
      if (k != this && k->window == w) return true;
    return false;
  };
  return f(extras);
}

detail::Walk KeeperPrivate::walkNow() const {
  return withExtras([this](const detail::WalkExtras& x) {
    return detail::walkTree(window, name, options.excludedNames, looksKept().any(), x);
  });
}

detail::Walk KeeperPrivate::walkBelow(QObject* top) const {
  return withExtras([&](const detail::WalkExtras& x) {
    return detail::walkBelow(window, name, top, options.excludedNames, looksKept().any(), x);
  });
}

// --- saving ---

bool KeeperPrivate::windowIsClosed() const {
  return savedAtClose && window && !window->isVisible();
}

st::TDeadline KeeperPrivate::deadline() const {
  return callDeadline ? *callDeadline : st::TDeadline();
}

bool KeeperPrivate::save(SaveWhy why) {
  changeTimer.stop();
  changeDue.reset();
  if (!window) return false;
  if (untouched) return true;  // TENAX_RESET=ignore
  const bool later = why == SaveWhy::Change;
  if (later && inFlight) {
    // Superseded before it began: the window is read again once the commit under way ends.
    again = true;
    return true;
  }
  // Saved already (before the commit under way is waited for: a save skipped waits for nothing).
  switch (why) {
    case SaveWhy::Close:
      if (savedForQuit) return true;  // Qt closes the windows after the quit saved them
      break;
    case SaveWhy::Quit:
    case SaveWhy::Signal:
    case SaveWhy::AboutToQuit:
      if (savedForQuit || windowIsClosed()) return true;
      break;
    case SaveWhy::Change:
      if (windowIsClosed()) return true;
      break;
    default:
      break;
  }
  // One bound for the whole call: the commit under way, then this save's own.
  struct CallBound {
    QPointer<KeeperPrivate> k;
    bool own;
    explicit CallBound(KeeperPrivate* p, bool later) : k(p), own(!later && !p->callDeadline) {
      if (own) k->callDeadline = st::TDeadline();
    }
    ~CallBound() {
      if (own && k) k->callDeadline.reset();
    }
  } bound(this, later);
  // Nothing changed since the commit under way read the window: that commit is this save.
  bool unchanged = false;
  if (!later && inFlight) {
    // What is waited for waits for every commit before it, and reads the window after them.
    unchanged = !readStale && !again && watching && !looksKept().any();
    again = false;
    const QPointer<Keeper> alive(q);
    const bool ended = collect(detail::waitUntil(deadline()));
    if (ended && !lastCommitOk) unchanged = false;  // that commit failed: this one tries again
    if (!ended) {
      // The disk does not answer: nothing more is handed over, and what changed is saved once
      // the commit under way ends, if the application is still there.
      again = !unchanged;
      notAnswered();
      // As far as the close or the quit goes, this was its save.
      if (why == SaveWhy::Close) savedAtClose = true;
      if (why == SaveWhy::Quit || why == SaveWhy::Signal) {
        savedForQuit = true;
        QTimer::singleShot(0, this, [this] { savedForQuit = false; });
      }
      tell(false);
      return false;
    }
    if (!alive || !window) return false;
  }
  if (!later) again = false;
  bool ok;
  // A dialog keeps its values when accepted; its geometry however it ends.
  if (dialog() && options.dialogValues == KeeperOptions::DialogValues::OnAccept &&
      why != SaveWhy::Explicit && why != SaveWhy::DialogAccepted)
    ok = saveGeometryOnly();
  else if (unchanged)
    ok = lastCommitOk;
  else if (saveWhole(later))
    return true;  // committed on the commit thread, and told then (committed())
  else
    ok = lastCommitOk;
  if (why == SaveWhy::Close) savedAtClose = true;
  if (why == SaveWhy::Quit || why == SaveWhy::Signal) {
    savedForQuit = true;
    // The quit may be refused (a window that will not close): saves go on as before.
    QTimer::singleShot(0, this, [this] { savedForQuit = false; });
  }
  tell(ok);
  return ok;
}

void KeeperPrivate::tell(bool ok) {
  const QPointer<Keeper> alive(q);
  if (savedHandler) savedHandler(ok);
  if (alive) Q_EMIT alive->saved(ok);
}

bool KeeperPrivate::collect(const st::TDeadline& until) {
  if (!inFlight) return true;
  if (!commits.wait(until.Until())) return false;
  const std::shared_ptr<detail::SaveJob> job = std::move(inFlight);
  inFlightCopy.reset();
  finish(*job);
  tell(job->ok);
  return true;
}

void KeeperPrivate::committed() {
  // Told late: a commit handed over since is under way, and tells of itself when it ends.
  if (inFlight && !commits.idle()) return;
  const QPointer<Keeper> alive(q);
  collect(st::TDeadline());
  if (!alive || !again) return;
  again = false;
  save(SaveWhy::Change);
}

void KeeperPrivate::notAnswered() {
  const QString why = detail::diskDidNotAnswer(stateFile());
  lastSkipped.push_back(
      {QString(), QString::fromLatin1(window ? window->metaObject()->className() : "QWidget"),
       NotKept::Failed, why});
  lastCommitOk = false;
  // A warning each time: a developer sees every call that gave up.
  qCWarning(lcKeeper).noquote() << fromStd(name) << why;
}

void KeeperPrivate::finish(const detail::SaveJob& job) {
  if (!job.committed) savedIni.reset();  // given up: the next save starts from the file
  recordsFree = job.committed && job.mayBeFree && savedIni && !savedIni->MergedOnCommit();
  lastSkipped += job.report;
  lastCommitOk = job.ok;
  log(lastSkipped);
  if (!job.ok) {
    QStringList causes;
    for (const Diagnostic& d : job.report) causes << d.detail;
    qCInfo(lcKeeper).noquote() << fromStd(name) << "could not save"
                               << fromStd(job.protocol.StateFile()) << causes.join(u"; ");
  } else {
    qCDebug(lcKeeper).noquote() << fromStd(name) << "saved" << fromStd(job.protocol.StateFile());
  }
  if (!job.damagedCopy.empty())
    qCWarning(lcKeeper).noquote() << fromStd(name) << fromStd(savedFile) << "was damaged: kept as"
                                  << fromStd(job.damagedCopy);
}

bool KeeperPrivate::saveWhole(bool later) {
  dropFailures();
  detail::Walk w = walkNow();
  w.held = &held;
  const std::string file = stateFile();
  std::unique_ptr<detail::SaveJob> job;
  try {
    if (savedIni && savedFile == file) {
      // Written by another since: what it holds is known no more.
      if (recordsFree && savedIni->ChangedOnDisk()) recordsFree = false;
      savedIni->Refresh();
    } else {
      savedIni = std::make_unique<TIniFile>(file);
      savedFile = file;
      recordsFree = false;
    }
    TIniFile& ini = *savedIni;
    try {
      ini.Open();
    } catch (const EIniFileDamaged&) {
      // Too large to be ours: replaced whole below.
    }
    prepareSave(ini);
    job = std::make_unique<detail::SaveJob>(ini.FileName(), name);
    job->className = QString::fromLatin1(window->metaObject()->className());
    job->keepPrevious = missedSideFiles;
    job->ok = detail::saveWindow(ini, window, name, w, *job, lastSkipped, looksKept(), recordsFree);
    carried = job->carried;
    logCarried();
    qCDebug(lcKeeper).noquote() << fromStd(name) << "saving" << w.kept.size() << "widgets and"
                                << w.windows.size() << "windows into" << fromStd(ini.FileName())
                                << "carrying over" << carried.size() << "sections no widget took";
    readStale = false;
    rootKept = std::any_of(w.kept.begin(), w.kept.end(),
                           [&](const detail::Kept& k) { return k.object == window; });
  } catch (const Exception& e) {
    if (savedIni) savedIni->Discard();
    savedIni.reset();  // half read or given up: the next save starts from the file
    failed(e);
    log(w.notKept);
    log(lastSkipped);
    lastCommitOk = false;
    return false;
  }
  log(w.notKept);
  log(lastSkipped);
  return handOver(std::move(job), savedIni, later, &detail::commitSave);
}

bool KeeperPrivate::handOver(std::shared_ptr<detail::SaveJob> job, std::shared_ptr<TIniFile> ini,
                             bool later, CommitFn commit) {
  // Every commit runs on the commit thread, which holds what it uses: the GUI thread waits for
  // it no longer than the call's bound, whatever the disk does.
  inFlight = std::move(job);
  inFlightCopy = later ? std::make_shared<detail::SaveCopy>() : nullptr;
  const st::TDeadline wait = deadline();
  commits.start(
      [job = inFlight, ini = std::move(ini), copy = inFlightCopy, wait, later, commit] {
        if (copy) copy->make(*ini);
        // A save on change has its own budget for waiting on other processes, from when it
        // begins; any other the call's.
        commit(*ini, *job, later ? st::TDeadline() : wait);
      },
      [this] {
        QMetaObject::invokeMethod(
            this, [this] { committed(); }, Qt::QueuedConnection);
      });
  if (later) return true;
  if (!commits.wait(detail::waitUntil(wait).Until())) {
    notAnswered();  // under way still: told by committed() if it ever ends
    return false;
  }
  const std::shared_ptr<detail::SaveJob> done = std::move(inFlight);
  finish(*done);
  return false;
}

bool KeeperPrivate::saveGeometryOnly() {
  dropFailures();
  const detail::Walk w = walkNow();
  savedIni.reset();  // written here through another accessor
  const auto ini = std::make_shared<TIniFile>(stateFile());
  try {
    try {
      ini->Open();
    } catch (const EIniFileDamaged& e) {
      throw Exception(e.Message());  // replaced only by a whole save
    }
    prepareSave(*ini);
    ini->WriteString(name, st::SavedKey, "1");
    detail::saveGeometries(*ini, window, name, w);
  } catch (const Exception& e) {
    ini->Discard();
    failed(e);
    log(lastSkipped);
    return false;
  }
  auto job = std::make_shared<detail::SaveJob>(ini->FileName(), name);
  job->className = QString::fromLatin1(window->metaObject()->className());
  handOver(job, ini, false, [](TIniFile& ini, detail::SaveJob& job, const st::TDeadline& wait) {
    try {
      ini.SetLockWait(wait.LeftMs());
      ini.UpdateFile();
      job.committed = true;
    } catch (const Exception& e) {
      ini.Discard();
      job.ok = false;
      job.report.push_back({QString(), job.className, NotKept::Failed, fromStd(e.Detail())});
    }
  });
  return lastCommitOk;
}

// --- restoring ---

void KeeperPrivate::readSaved(const std::function<void(TIniFile&)>& read) {
  if (untouched) return;
  // Never a wait for the commit under way: the file as the last commit left it, then what a save
  // on change under way commits, as it was handed over (widgets it read win; widgets added since
  // are in the file only).
  const std::shared_ptr<detail::SaveCopy> copy =
      inFlight && inFlightCopy && !commits.idle() ? inFlightCopy : nullptr;
  try {
    TIniFile ini(stateFile());
    ini.Open();
    detail::applyRenamed(ini, name, options.renamed);
    if (usable(stateFile()) && ini.ReadBool(name, st::SavedKey, false)) read(ini);
    ini.Discard();
  } catch (const Exception& e) {
    failed(e);
  }
  if (!copy) return;
  if (TIniFile* ini = copy->get(st::TDeadline().Until())) try {
      if (ini->ReadBool(name, st::SavedKey, false)) read(*ini);
    } catch (const Exception& e) {
      failed(e);
    }
}

bool KeeperPrivate::restore(bool atStart, bool valuesOnly) {
  if (!window) return false;
  // The application acts on the window (a user switch, a restore): its set-up is over.
  if (!atStart) setUpDone();
  // The file as the last save left it.
  if (!collect(detail::waitUntil(deadline()))) {
    notAnswered();
    log(lastSkipped);
    Q_EMIT q->restored(false);
    return false;
  }
  readStale = true;
  migrateStored();
  detail::Walk w = walkNow();
  if (valuesOnly) w.windows.clear();
  rootKept = std::any_of(w.kept.begin(), w.kept.end(),
                         [&](const detail::Kept& k) { return k.object == window; });
  restoring = true;
  bool ok = true;
  const std::string file = stateFile();
  std::set<std::string> missed;
  bool fromFile = false;
  try {
    // Every widget comes from one save: an attempt overtaken by another process's save starts
    // again, with what it reported dropped.
    ok = st::RestoreFromOneSave(file, deadline(), [&](st::TRestoreAttempt& attempt) {
      lastSkipped.clear();
      missed.clear();
      TIniFile ini(file);
      try {
        ini.Open();
      } catch (const EIniFileDamaged& e) {
        throw Exception(e.Message());
      }
      bool read = true;
      detail::applyRenamed(ini, name, options.renamed);
      fromFile = usable(file) && ini.ReadBool(name, st::SavedKey, false);
      if (fromFile) {
        candidates = detail::leafCandidates(ini, name, w);
        read = detail::restoreWindow(ini, valuesOnly ? nullptr : window.data(), name, w,
                                     lastSkipped, looksKept(), &attempt, &missed);
        attempt.CheckCurrent(ini);
      } else if (!atStart) {
        read = restoreDefaults(w, !valuesOnly);
      }
      ini.Discard();
      return read;
    });
  } catch (const Exception& e) {
    ok = false;
    failed(e);
  }
  missedSideFiles = std::move(missed);
  held.clear();
  if (fromFile) holdSkipped(w, 0);
  restoring = false;
  log(w.notKept);
  log(lastSkipped);
  const QString user = users->current();
  qCInfo(lcKeeper).noquote() << fromStd(name) << (fromFile ? "restored from" : "found no state in")
                             << fromStd(ExpandIniFileName(file))
                             << (user.isEmpty() ? QStringLiteral("(no user)")
                                                : QStringLiteral("for user \"%1\"").arg(user))
                             << (fromFile  ? QString()
                                 : atStart ? QStringLiteral(": the window as built")
                                           : QStringLiteral(": back to the window as built"))
                             << (ok ? QString() : QStringLiteral("with values skipped"));
  if (atStart)
    firstRestore = ok;  // told once the window's set-up is over, when a slot can hear it
  else
    Q_EMIT q->restored(ok);
  return ok;
}

void KeeperPrivate::restoreLate(QObject* top) {
  if (!window) return;
  // Most widgets added are Qt's own parts: the walk below the one added says whether anything
  // is kept there before the whole window is walked.
  const detail::Walk below = walkBelow(top);
  if (below.kept.empty() && below.windows.empty()) return;
  // Walked whole, so that a widget under a path another holds already is not given its value.
  detail::Walk full = walkNow();
  detail::Walk w = under(full, top);
  if (w.kept.empty() && w.windows.empty()) return;
  rememberDefaults(w, false);
  // Before the window's set-up is over (keep() in its constructor), what is restored now is not
  // restored again when it is.
  if (!built) {
    for (const detail::Kept& k : w.kept) early.insert(k.object);
    for (const auto& x : w.windows) early.insert(x.first);
  }
  // A container whose value could not be applied before this arrived (the page of a tab
  // widget whose tab is built on demand) gets it now.
  for (detail::Kept& k : full.kept) {
    if (k.object == top || !isUnder(top, k.object)) continue;
    const QString path = fromStd(k.path());
    const auto skipped = std::find_if(
        lastSkipped.begin(), lastSkipped.end(),
        [&](const Diagnostic& x) { return x.reason == NotKept::Unparsable && x.path == path; });
    if (skipped == lastSkipped.end()) continue;
    lastSkipped.erase(skipped);
    w.kept.push_back(std::move(k));
  }
  restoring = true;
  readStale = true;
  const qsizetype before = lastSkipped.size();
  readSaved([&](TIniFile& ini) {
    detail::restoreWindow(ini, nullptr, name, w, lastSkipped, looksKept());
  });
  holdSkipped(w, before);
  restoring = false;
  log(lastSkipped);
  if (watching) detail::watchKept(w, this, [this] { changed(); });
  // A window not yet shown is sized by its first show unless it was sized before it; it gets
  // its geometry again then, before it is on the screen.
  for (const auto& [widget, section] : w.windows)
    if (!widget->isVisible()) geometryAtShow(widget, section);
}

void KeeperPrivate::geometryAtShow(QWidget* widget, const std::string& section) {
  struct AtShow : QObject {
    QPointer<KeeperPrivate> keeper;  // may go before the window is shown
    std::string section;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() != QEvent::Show) return false;
      o->removeEventFilter(this);
      if (keeper)
        keeper->readSaved([&](TIniFile& ini) {
          detail::restoreWindowGeometry(static_cast<QWidget*>(o), ini, section,
                                        keeper->lastSkipped);
        });
      deleteLater();
      return false;
    }
  };
  auto* f = new AtShow;
  f->setParent(widget);
  f->keeper = this;
  f->section = section;
  widget->installEventFilter(f);
}

void KeeperPrivate::added(QObject* child) {
  pending.insert(child, child);
  if (flushing) return;
  flushing = true;
  QTimer::singleShot(0, this, [this] {
    flushing = false;
    if (built)
      flush();
    else
      setUpDone();
  });
}

void KeeperPrivate::windowShown(QWidget* w) {
  if (!built && window && isUnder(w, window)) setUpDone();
}

void KeeperPrivate::setUpDone() {
  if (built || !window) return;
  built = true;
  if (grown) {
    // What came after the keeper, and the window itself (its docks, its geometry): the set-up
    // gave them their designed values since, which are the defaults; then the stored ones.
    detail::Walk all = walkNow();
    detail::Walk w;
    for (detail::Kept& k : all.kept) {
      const QString path = fromStd(k.path());
      // A value that could not be applied before what it needs arrived (a page made later).
      const auto skipped = std::find_if(
          lastSkipped.begin(), lastSkipped.end(),
          [&](const Diagnostic& x) { return x.reason == NotKept::Unparsable && x.path == path; });
      const bool again = skipped != lastSkipped.end();
      if (again) lastSkipped.erase(skipped);
      if (k.object == window || !early.contains(k.object) || again) w.kept.push_back(std::move(k));
    }
    for (auto& x : all.windows)
      if (!early.contains(x.first)) w.windows.push_back(std::move(x));
    pending.clear();
    rememberDefaults(w, true, true);
    restoring = true;
    bool ok = true;
    const qsizetype before = lastSkipped.size();
    readSaved([&](TIniFile& ini) {
      ok = detail::restoreWindow(ini, window, name, w, lastSkipped, looksKept());
    });
    holdSkipped(w, before);
    restoring = false;
    log(lastSkipped);
    if (watching) detail::watchKept(w, this, [this] { changed(); });
    for (const auto& [widget, section] : w.windows)
      if (!widget->isVisible()) geometryAtShow(widget, section);
    if (firstRestore) firstRestore = *firstRestore && ok;
  }
  early.clear();
  if (firstRestore) {
    const bool ok = *firstRestore;
    firstRestore.reset();
    Q_EMIT q->restored(ok);
  }
}

void KeeperPrivate::dropPendingUnder(const QObject* top) {
  for (auto it = pending.begin(); it != pending.end();)
    it = !it.value() || isUnder(it.value(), top) ? pending.erase(it) : std::next(it);
}

void KeeperPrivate::polished(QObject* o) {
  // During the window's set-up (uic polishes as it goes), its designed values are still to come.
  if (!built) return;
  const auto it = pending.find(o);
  if (it == pending.end()) return;
  const bool alive = !it.value().isNull();
  pending.erase(it);
  if (!alive) return;
  dropPendingUnder(o);
  restoreLate(o);
}

void KeeperPrivate::flush() {
  while (!pending.isEmpty()) {
    QPointer<QObject> p = pending.begin().value();
    pending.erase(pending.begin());
    if (!p) continue;
    QObject* top = p;
    for (QObject* a = p->parent(); a; a = a->parent())
      if (const auto x = pending.find(a); x != pending.end() && x.value()) top = a;
    pending.remove(top);
    dropPendingUnder(top);
    restoreLate(top);
  }
}

// --- events ---

bool KeeperPrivate::eventFilter(QObject* o, QEvent* e) {
  // A root that is no window (a panel) saves when its window closes.
  if (o == closing && o != window && e->type() == QEvent::Close) save(SaveWhy::Close);
  if (o == window) {
    switch (e->type()) {
      case QEvent::Close:
        // A dialog saves when it finishes, however it finishes.
        if (!dialog()) save(SaveWhy::Close);
        break;
      case QEvent::Show:
        setUpDone();
        shown = firstShow();
        savedAtClose = false;
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
        changed();
        break;
      default:
        break;
    }
  }
  return false;
}

bool KeeperPrivate::firstShow() {
  if (shown && dialog()) {
    // A dialog shown again shows what was kept, not what was cancelled.
    restore();
  }
  return true;
}

void KeeperPrivate::changed() {
  readStale = true;
  if (restoring || options.saveOnChangeDelayMs < 0) return;
  // Each change puts the save off by the delay, but never past MaxChangeDelays delays from the
  // first change not yet saved.
  using namespace std::chrono;
  const auto now = steady_clock::now();
  const milliseconds delay(options.saveOnChangeDelayMs);
  if (!changeDue) changeDue = now + delay * MaxChangeDelays;
  const auto left = duration_cast<milliseconds>(*changeDue - now);
  changeTimer.start(std::max(milliseconds(0), std::min(delay, left)));
}

void KeeperPrivate::watch() {
  if (watching || !window) return;
  watching = true;
  detail::watchKept(walkNow(), this, [this] { changed(); });
}

void KeeperPrivate::commitPending() {
  const bool pending = changeTimer.isActive() || again;
  changeTimer.stop();
  again = false;
  if (!pending || !window || !options.autoSave) return;
  // Nobody is told: the keeper or its window is going, and with it maybe what a handler uses.
  const std::function<void(bool)> handler = std::exchange(savedHandler, nullptr);
  const QSignalBlocker quiet(q);
  save(SaveWhy::Explicit);
  savedHandler = handler;
}

void KeeperPrivate::windowGoes() {
  if (!window || !(changeTimer.isActive() || again)) return;
  // Under ~QWidget the window is a plain QWidget already: when its own state (a main window's
  // docks) would go missing from the save, or it was a dialog (whose values are saved as it
  // finishes), the last save is kept instead.
  if (dialogWindow) {
    changeTimer.stop();
    again = false;
    return;
  }
  if (rootKept) {
    const detail::Walk w = walkNow();
    if (std::none_of(w.kept.begin(), w.kept.end(),
                     [&](const detail::Kept& k) { return k.object == window; })) {
      changeTimer.stop();
      again = false;
      return;
    }
  }
  commitPending();
}

void KeeperPrivate::leave() {
  clearStartMark();
  // One bound for all of it: the pending save, then the commit under way, waited for at most
  // until then (at exit, the exit's) and left to end alone after: the thread holds what it uses.
  if (!callDeadline) callDeadline = st::TDeadline();
  commitPending();
  commits.setLeaveBy(detail::waitUntil(deadline()).Until());
  if (!commits.wait(commits.leaveBy())) notAnswered();
  again = false;
  if (signalsOn) detail::SignalBridge::get().remove(this);
  detail::KeeperRegistry::get().remove(this);
  if (window) window->removeEventFilter(this);
  if (closing) closing->removeEventFilter(this);
}

QList<KeeperPrivate*> KeeperPrivate::sharing() const {
  QList<KeeperPrivate*> out;
  for (KeeperPrivate* k : detail::KeeperRegistry::get().keepers())
    if (k->users == users) out.push_back(k);
  return out;
}

// --- the public API ---

Keeper::Keeper(QWidget* window, const QString& name, const KeeperOptions& options)
    : QObject(window), d(std::make_unique<KeeperPrivate>(this, window, name, options)) {
  if (!d->refusal.isEmpty()) {
    d->refuseAll();
    return;
  }
  const std::string master = d->masterPath();
  if (options.directory.isEmpty() && window) {
    // Files of an earlier version become this folder's before anything reads it.
    detail::UserList probe(d->dir, d->masterSection(), master);
    detail::takeOver(d->name, d->dir, probe);
  }
  d->users = detail::KeeperRegistry::get().users(d->dir, d->masterSection(), master);
  if (d->users->modeLike.empty()) d->users->modeLike = d->dir + d->name + ".ini";
  if (!window) return;
  d->checkUserFiles();
  detail::KeeperRegistry::get().add(d.get());
  if (!options.autoSave) return;
  {
    const detail::Walk w = d->walkNow();
    d->rememberDefaults(w, true);
    for (const detail::Kept& k : w.kept) d->early.insert(k.object);
    for (const auto& x : w.windows) d->early.insert(x.first);
  }
  d->resetAtStart();
  if (!d->untouched && d->guardStart()) d->restore(true);
  d->noteApplied();
  d->shown = window->isVisible();
  // A keeper made before setupUi, or in the window's constructor, sees the rest come later.
  QTimer::singleShot(0, d.get(), [p = d.get()] { p->setUpDone(); });
  window->installEventFilter(d.get());
  d->closing = window->window();
  if (d->closing != window) d->closing->installEventFilter(d.get());
  d->dialogWindow = d->dialog();
  if (auto* dialog = qobject_cast<QDialog*>(window)) {
    // Cancelled (values on accept): its widgets show again what was accepted last, before the
    // application hears of it, and its place is saved as the user left it.
    const auto cancelled = [this] {
      if (d->window && d->options.dialogValues == KeeperOptions::DialogValues::OnAccept)
        d->restore(false, true);
    };
    QObject::connect(dialog, &QDialog::rejected, d.get(), cancelled);
    QObject::connect(dialog, &QDialog::finished, d.get(), [this, cancelled](int result) {
      const bool accepted = result == QDialog::Accepted;
      const QPointer<Keeper> alive(this);
      d->save(accepted ? SaveWhy::DialogAccepted : SaveWhy::DialogOther);
      // An end of the application's own (done() with a code of its own) is no acceptance either.
      if (alive && !accepted && result != QDialog::Rejected) cancelled();
    });
  }
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, d.get(), [this] {
    detail::beginExit();
    d->save(SaveWhy::AboutToQuit);
  });
  // The window may go before the keeper: a pending save is committed while what it holds is
  // still there.
  QObject::connect(window, &QObject::destroyed, d.get(), [this] { d->windowGoes(); });
  if (options.saveOnChangeDelayMs >= 0) d->watch();
  if (options.handleSignals) {
    detail::SignalBridge::get().add(d.get());
    d->signalsOn = true;
  }
}

Keeper::~Keeper() {
  d->leave();
}

void Keeper::keep(QWidget* widget, const QString& key) {
  if (!widget) {
    d->refuse(nullptr, key, NotKept::Refused, tr("no widget"));
    return;
  }
  const QString trimmed = key.trimmed();
  if (key.isEmpty() || trimmed.isEmpty()) {
    d->refuse(widget, key, NotKept::Refused, tr("an empty key"));
    return;
  }
  if (trimmed != key || key.contains(u']') || key.startsWith(u'\\') || key.endsWith(u'\\') ||
      std::any_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x20; })) {
    d->refuse(widget, key, NotKept::Refused,
              tr("a key cannot hold \"]\" or a control character, nor begin or end with a blank "
                 "or \"\\\""));
    return;
  }
  if (!d->window || widget == d->window || !isUnder(widget, d->window)) {
    d->refuse(widget, key, NotKept::Refused, tr("the widget is not under the kept window"));
    return;
  }
  for (const KeeperPrivate::Keyed& k : d->keyed) {
    if (!k.widget) continue;
    if (k.key.compare(key, Qt::CaseInsensitive) == 0) {
      d->refuse(widget, key, NotKept::DuplicateName, tr("the key is kept already"));
      return;
    }
    if (k.widget == widget) {
      d->refuse(widget, key, NotKept::DuplicateName,
                tr("the widget is kept already, under \"%1\"").arg(k.key));
      return;
    }
  }
  d->keyed.push_back({widget, key});
  // Kept from now on: its state comes back at once, as the others' did, and not again when it
  // is first shown.
  if (d->options.autoSave) {
    d->pending.remove(widget);
    d->dropPendingUnder(widget);
    d->restoreLate(widget);
  }
}

bool Keeper::save() {
  return d->save(SaveWhy::Explicit);
}

bool Keeper::restore() {
  return d->restore();
}

QList<Diagnostic> Keeper::diagnostics() const {
  QList<Diagnostic> out;
  if (d->window) out = d->walkNow().notKept;
  out += d->lastSkipped;
  out += d->refused;
  out += d->carriedDiagnostics();
  out += d->recovered;
  out += d->upgradeReport;
  out += d->candidates;
  for (Diagnostic& x : out) x.severity = severityOf(x.reason);
  return out;
}

void Keeper::forget(const QString& path) {
  d->forgotten.push_back(path);
}

QString Keeper::stateFile() const {
  const std::string file = d->users->stateFile(d->name);
  return file.empty() ? QString() : fromStd(ExpandIniFileName(file));
}

QString Keeper::masterFile() const {
  const std::string file = d->users->masterFile();
  return file.empty() ? QString() : fromStd(ExpandIniFileName(file));
}

void Keeper::setSaveOnChange(int delayMs) {
  d->options.saveOnChangeDelayMs = delayMs;
  if (delayMs >= 0)
    d->watch();
  else
    d->changeTimer.stop();
}

int Keeper::saveOnChangeDelay() const {
  return d->options.saveOnChangeDelayMs;
}

void Keeper::setSavedHandler(std::function<void(bool)> handler) {
  d->savedHandler = std::move(handler);
}

}  // namespace Tenax
