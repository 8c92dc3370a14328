#include "tenax/Keeper.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "UserList.h"
#include "WidgetState.h"
#include "state/SideFiles.h"
#include "state/StateRules.h"
#include "tenax/UserDialog.h"

Q_LOGGING_CATEGORY(lcKeeper, "tenax.keeper", QtWarningMsg)

namespace Tenax {

QString toString(NotKept Reason) {
  switch (Reason) {
    case NotKept::NoName:
      return QStringLiteral("no name");
    case NotKept::DuplicateName:
      return QStringLiteral("duplicate name");
    case NotKept::Excluded:
      return QStringLiteral("excluded");
    case NotKept::UnknownKind:
      return QStringLiteral("unknown kind");
    case NotKept::KindChanged:
      return QStringLiteral("kind changed");
    case NotKept::Unparsable:
      return QStringLiteral("unparsable");
    case NotKept::Failed:
      return QStringLiteral("failed");
    case NotKept::DuplicateKey:
      return QStringLiteral("duplicate key");
    case NotKept::Refused:
      return QStringLiteral("refused");
  }
  return {};
}

Diagnostic::Severity severityOf(NotKept reason) {
  switch (reason) {
    case NotKept::UnknownKind:  // nothing of value: labels, plain buttons, containers walked
    case NotKept::Excluded:     // the developer's choice
      return Diagnostic::Severity::Info;
    case NotKept::Failed:
      return Diagnostic::Severity::Error;
    default:
      return Diagnostic::Severity::Warning;
  }
}

namespace {

// Milliseconds from now until When, none when it has passed.
int msUntil(std::chrono::steady_clock::time_point When) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      When - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

namespace st = tenax::state;

// Why an automatic save runs: those after the window closed or the application began to quit
// write nothing unless something changed since, so that what is saved is what the user saw and
// not the windows Qt hides on the way out.
enum class SaveWhy {
  Explicit,
  Close,
  Quit,
  Signal,
  AboutToQuit,
  Change,
  DialogAccepted,
  DialogOther
};

// SIGTERM and SIGINT reach the event loop through a pipe: the handler only writes a byte, and
// the keepers save and the application quits when the loop reads it.
class SignalBridge : public QObject {
 public:
  static SignalBridge& get() {
    static SignalBridge* bridge = new SignalBridge;
    return *bridge;
  }
  void add(Keeper::Impl* k) {
    if (m_keepers.empty()) install();
    m_keepers.push_back(k);
  }
  void remove(Keeper::Impl* k) {
    std::erase(m_keepers, k);
    if (m_keepers.empty()) uninstall();
  }

 private:
  static inline int s_pipe[2] = {-1, -1};

  static void onSignal(int) {
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] auto n = ::write(s_pipe[1], &c, 1);
    errno = saved;
  }

  void install() {
    if (s_pipe[0] < 0) {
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

  void uninstall() {
    for (int sig : m_installed) {
      struct sigaction sa {};
      sa.sa_handler = SIG_DFL;
      sigemptyset(&sa.sa_mask);
      sigaction(sig, &sa, nullptr);
    }
    m_installed.clear();
  }

  void fire();

  std::vector<Keeper::Impl*> m_keepers;
  std::vector<int> m_installed;
  QSocketNotifier* m_notifier = nullptr;
};

// Every keeper of the process: the users each master file's keepers share, and one filter on
// the application that sees the quit before Qt closes the windows, widgets added under kept
// windows and their first polish (the moment before they are first shown).
class Registry : public QObject {
 public:
  static Registry& get() {
    static Registry* registry = new Registry;
    return *registry;
  }
  void add(Keeper::Impl* k) {
    if (m_keepers.empty() && qApp) qApp->installEventFilter(this);
    m_keepers.push_back(k);
  }
  void remove(Keeper::Impl* k) {
    std::erase(m_keepers, k);
    if (m_keepers.empty() && qApp) qApp->removeEventFilter(this);
  }
  const std::vector<Keeper::Impl*>& keepers() const { return m_keepers; }

  std::shared_ptr<detail::UserList> users(const std::string& dir, const std::string& section,
                                          const std::string& master) {
    std::weak_ptr<detail::UserList>& slot = m_users[master + '\n' + section];
    if (auto shared = slot.lock()) return shared;
    auto made = std::make_shared<detail::UserList>(dir, section, master);
    made->Load();
    slot = made;
    return made;
  }

  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  std::vector<Keeper::Impl*> m_keepers;
  std::map<std::string, std::weak_ptr<detail::UserList>> m_users;
};

// The thread that commits a keeper's saves: one commit at a time, handed over whole with the
// accessor it writes, so that the window goes on while the disk works.
class CommitThread {
 public:
  CommitThread() = default;
  CommitThread(const CommitThread&) = delete;
  CommitThread& operator=(const CommitThread&) = delete;
  // A commit handed over is finished first.
  ~CommitThread() {
    {
      std::lock_guard lock(m_mutex);
      m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }
  // Only when idle (wait()). Done runs on the thread once it is idle again, so that whoever it
  // tells finds wait() at once.
  void start(std::function<void()> task, std::function<void()> done) {
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
    m_task = std::move(task);
    m_done = std::move(done);
    m_busy = true;
    m_changed.notify_all();
  }
  void wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
  }

 private:
  void loop() {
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

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::function<void()> m_task, m_done;
  bool m_busy = false;
  bool m_quit = false;
  std::thread m_thread;
};

// Whether o is top or under it, across windows.
bool isUnder(const QObject* o, const QObject* top) {
  for (; o; o = o->parent())
    if (o == top) return true;
  return false;
}

std::string withSlash(QString dir) {
  if (!dir.endsWith(u'/')) dir += u'/';
  return dir.toStdString();
}

// Moves a file, across file systems too; false, and the file where it was, when it cannot.
bool moveFile(const QString& from, const QString& to) {
  if (QFile::rename(from, to)) return true;
  if (!QFile::copy(from, to)) return false;
  QFile::remove(from);
  return true;
}

}  // namespace

struct TENAX_QT_NO_EXPORT Keeper::Impl : QObject {
  Keeper* q;
  QPointer<QWidget> window;
  QPointer<QWidget> closing;  // the window whose close saves
  std::string name;
  std::string dir;
  KeeperOptions options;
  std::shared_ptr<detail::UserList> users;
  QTimer changeTimer;
  bool restoring = false;
  // Rich texts whose last restore missed their side file (see SaveContext::keepPrevious).
  std::set<std::string> missedSideFiles;
  bool watching = false;
  bool signalsOn = false;
  bool shown = false;           // the window has been shown once
  bool grown = false;           // widgets were added under it before its first show
  bool savedAtClose = false;    // saved when it closed, hidden since
  bool savedForQuit = false;    // saved as the application began to quit
  bool switchNotSaved = false;  // the last switchUser was refused: the state could not be saved
  // The end of the wait for other processes' locks of the public call under way, when it makes
  // several commits (a user switch: every keeper's save, then the master file).
  std::optional<std::chrono::steady_clock::time_point> callWaitUntil;
  QList<Diagnostic> lastSkipped;
  QList<Diagnostic> refused;  // keep() calls
  QSet<QString> logged;
  std::function<void(bool)> savedHandler;
  bool lastCommitOk = true;  // how the last save committed here went
  // The state file as the last save left it, kept for the next save, which then reads it again
  // only if something else changed it meanwhile. While a commit is under way it is the commit
  // thread's.
  std::unique_ptr<TIniFile> savedIni;
  std::string savedFile;
  // savedIni holds no side-file record (no rich text, no claim, no removal): a save of a window
  // without rich texts has nothing of them to settle.
  bool recordsFree = false;
  // The window as the application built it, for a user without a state: never another user's.
  std::unique_ptr<QTemporaryDir> defaultsDir;
  std::unique_ptr<TIniFile> defaults;
  // Widgets keep() was given.
  struct Keyed {
    QPointer<QWidget> widget;
    QString key;
  };
  std::vector<Keyed> keyed;
  // Widgets added under the window, restored at their first polish or at the next turn of the
  // event loop, whichever comes first: a page added but not shown is restored too.
  QHash<QObject*, QPointer<QObject>> pending;
  bool flushing = false;

  // The commit of a save: made on the GUI thread, committed on either.
  struct Commit {
    detail::SaveContext ctx;
    QString className;         // the window's, for a report
    QList<Diagnostic> report;  // what failed in the commit
    bool ok = true;            // every widget saved and the file committed
    bool committed = false;
    bool mayBeFree = false;  // no rich text, no record kept or written
  };
  std::unique_ptr<Commit> inFlight;  // handed to the commit thread, not yet collected
  bool again = false;   // a save on change came while one was in flight: saved once it ends
  CommitThread writer;  // last: goes first, finishing its commit while the rest is there

  Impl(Keeper* k, QWidget* w, const QString& n, const KeeperOptions& o)
      : q(k),
        window(w),
        name((n.isEmpty() ? QCoreApplication::applicationName() : n).toStdString()),
        options(o) {
    dir = options.directory.isEmpty()
              ? withSlash(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
              : withSlash(options.directory);
    changeTimer.setSingleShot(true);
    connect(&changeTimer, &QTimer::timeout, this, [this] { save(SaveWhy::Change); });
  }

  std::string masterPath() const {
    const std::string m = options.masterFile.toStdString();
    if (m.empty()) return dir + QCoreApplication::applicationName().toStdString() + "-users.ini";
    if (m.find('/') != std::string::npos) return m;
    return dir + m;
  }
  std::string masterSection() const {
    return options.masterFile.isEmpty() ? QCoreApplication::applicationName().toStdString() : name;
  }

  QDialog* dialog() const { return qobject_cast<QDialog*>(window.data()); }

  // --- diagnostics ---

  void log(const QList<Diagnostic>& ds) {
    for (const Diagnostic& d : ds) {
      const Diagnostic::Severity s = severityOf(d.reason);
      if (s == Diagnostic::Severity::Info) continue;
      const QString line =
          toString(d.reason) + QStringLiteral(": ") + (d.path.isEmpty() ? d.className : d.path) +
          (d.detail.isEmpty() ? QString() : QStringLiteral(" (") + d.detail + u')');
      // Said once: every save walks again.
      if (logged.contains(line)) continue;
      logged.insert(line);
      if (s == Diagnostic::Severity::Error)
        qCCritical(lcKeeper).noquote() << QString::fromStdString(name) << line;
      else
        qCWarning(lcKeeper).noquote() << QString::fromStdString(name) << line;
    }
  }

  void refuse(QWidget* w, const QString& key, NotKept why, const QString& detail) {
    Diagnostic d{key, w ? QString::fromLatin1(w->metaObject()->className()) : QString(), why,
                 QStringLiteral("keep(): ") + detail};
    d.severity = severityOf(why);
    refused.push_back(d);
    log({d});
  }

  // --- the walk ---

  detail::Looks looksKept() const {
    return {options.keepCaptions, options.keepVisibility, options.keepEnabled, options.keepColors,
            options.keepFonts};
  }

  // What the walk is told: the keys keep() gave, and the windows other keepers keep.
  template <class F>
  auto withExtras(F f) const {
    std::vector<std::pair<const QObject*, QString>> keys;
    for (const Keyed& k : keyed)
      if (k.widget) keys.emplace_back(k.widget.data(), k.key);
    detail::WalkExtras extras;
    extras.keys = &keys;
    extras.itemKeyRole = options.itemKeyRole;
    extras.keptElsewhere = [this](const QWidget* w) {
      for (Keeper::Impl* k : Registry::get().keepers())
        if (k != this && k->window == w) return true;
      return false;
    };
    return f(extras);
  }

  detail::Walk walkNow() const {
    return withExtras([this](const detail::WalkExtras& x) {
      return detail::WalkTree(window, name, options.excludedNames, looksKept().any(), x);
    });
  }

  // The part of a walk under top.
  static detail::Walk under(detail::Walk w, const QObject* top) {
    detail::Walk out;
    for (detail::Kept& k : w.kept)
      if (isUnder(k.object, top)) out.kept.push_back(std::move(k));
    for (auto& x : w.windows)
      if (isUnder(x.first, top)) out.windows.push_back(std::move(x));
    return out;
  }

  // --- saving ---

  bool windowIsClosed() const { return savedAtClose && window && !window->isVisible(); }

  bool save(SaveWhy why) {
    changeTimer.stop();
    if (!window) return false;
    const bool later = why == SaveWhy::Change;
    if (later && inFlight) {
      // Superseded before it began: the window is read again once the commit under way ends.
      again = true;
      return true;
    }
    if (!later) {
      // What is waited for waits for every commit before it, and reads the window after them.
      again = false;
      const QPointer<Keeper> alive(q);
      collect();
      if (!alive || !window) return false;
    }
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
    bool ok;
    // A dialog keeps its values when accepted; its geometry however it ends.
    if (dialog() && options.dialogValues == KeeperOptions::DialogValues::OnAccept &&
        why != SaveWhy::Explicit && why != SaveWhy::DialogAccepted)
      ok = saveGeometryOnly();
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

  // Whoever is told may delete the window, and the keeper with it.
  void tell(bool ok) {
    const QPointer<Keeper> alive(q);
    if (savedHandler) savedHandler(ok);
    if (alive) Q_EMIT alive->saved(ok);
  }

  // The commit thread's last commit, once it ended: its failures joined to the rest, and told.
  void collect() {
    writer.wait();
    if (!inFlight) return;
    const std::unique_ptr<Commit> c = std::move(inFlight);
    finish(*c);
    tell(c->ok);
  }

  // Posted by the commit thread when a commit ends.
  void committed() {
    const QPointer<Keeper> alive(q);
    collect();
    if (!alive || !again) return;
    again = false;
    save(SaveWhy::Change);
  }

  // The part of a save that waits for the disk: the rich texts' side files, the merge with what
  // other processes wrote, the commit. On any one thread at a time; touches no widget.
  static void commit(TIniFile& ini, Commit& c) {
    try {
      if (!detail::CommitRichTexts(ini, c.ctx, c.report)) c.ok = false;
      try {
        // The side files replaced go in the instant the state file naming others is committed.
        st::PrepareCommit(ini, c.ctx.stateFile, c.ctx.root, c.ctx.seen, c.ctx.written,
                          c.ctx.replaced);
        ini.SetLockWait(c.ctx.waitLeftMs());
        ini.UpdateFile();
        c.committed = true;
      } catch (...) {
        ini.Discard();
        throw;
      }
    } catch (const Exception& e) {
      c.ok = false;
      c.report.push_back(
          {QString(), c.className, NotKept::Failed, QString::fromStdString(e.Detail())});
    } catch (const std::exception& e) {
      c.ok = false;
      c.report.push_back(
          {QString(), c.className, NotKept::Failed, QString::fromLocal8Bit(e.what())});
    }
    // Claims end with the save, committed or not; a save cut short leaves its claimed files
    // recorded, and the next save removes them.
    for (const std::string& path : c.ctx.claimed) st::EndClaim(path);
  }

  // On the GUI thread, after commit().
  void finish(const Commit& c) {
    if (!c.committed) savedIni.reset();  // given up: the next save starts from the file
    recordsFree = c.committed && c.mayBeFree && savedIni && !savedIni->MergedOnCommit();
    lastSkipped += c.report;
    lastCommitOk = c.ok;
    log(lastSkipped);
  }

  void dropFailures() {
    lastSkipped.erase(
        std::remove_if(lastSkipped.begin(), lastSkipped.end(),
                       [](const Diagnostic& d) { return d.reason == NotKept::Failed; }),
        lastSkipped.end());
  }

  void failed(const Exception& e) {
    lastSkipped.push_back({QString(), QString::fromLatin1(window->metaObject()->className()),
                           NotKept::Failed, QString::fromStdString(e.Detail())});
  }

  // Reads the window into the state file's accessor and commits it: on the commit thread when
  // later (true: committed() tells), else here (false: lastCommitOk says how it went).
  bool saveWhole(bool later) {
    dropFailures();
    const detail::Walk w = walkNow();
    const std::string file = users->StateFile(name, dir);
    auto c = std::make_unique<Commit>();
    c->className = QString::fromLatin1(window->metaObject()->className());
    detail::SaveContext& ctx = c->ctx;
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
      if (callWaitUntil) ctx.waitUntil = *callWaitUntil;
      ctx.stateFile = ini.FileName();
      ctx.root = name;
      ctx.keepPrevious = missedSideFiles;
      ctx.deferRichTexts = true;
      const bool rich = detail::HasRichTexts(w);
      detail::RememberSideFiles(ini, w, ctx);
      // Side files of saves cut short go with this save; claims of saves under way elsewhere
      // stay, also in the file emptied. A file without records, of a window without rich texts,
      // has none of them (claim files whose record never reached the file come from rich texts).
      st::TAbandoned abandoned;
      if (rich || (!recordsFree && st::HoldsSideFileRecords(ini)))
        abandoned = st::FindAbandonedSideFiles(ini, ctx.stateFile, name);
      ctx.replaced = std::move(abandoned.Replaced);
      ctx.seen = std::move(abandoned.Seen);
      c->mayBeFree = !rich && abandoned.Kept.empty() && ctx.replaced.empty();
      // The file is this keeper's: replaced whole, so nothing of a widget gone stays in it.
      ini.Clear();
      st::KeepClaims(ini, abandoned.Kept);
      ini.WriteString(name, "SAVED", "1");
      saveGeometries(ini, w);
      c->ok = detail::SaveKept(ini, w, ctx, lastSkipped, looksKept());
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
    if (!later) {
      commit(*savedIni, *c);
      finish(*c);
      return false;
    }
    inFlight = std::move(c);
    writer.start(
        [job = inFlight.get(), ini = savedIni.get()] {
          // Its own budget for waiting on other processes, from when it begins.
          job->ctx.waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(2);
          commit(*ini, *job);
        },
        [this] {
          QMetaObject::invokeMethod(
              this, [this] { committed(); }, Qt::QueuedConnection);
        });
    return true;
  }

  void saveGeometries(TIniFile& ini, const detail::Walk& w) {
    if (window->isWindow()) detail::SaveWindowGeometry(window, ini, name);
    for (const auto& [widget, section] : w.windows)
      detail::SaveWindowGeometry(widget, ini, section);
  }

  // Where the windows are, the values as they were: a dialog cancelled.
  bool saveGeometryOnly() {
    dropFailures();
    const detail::Walk w = walkNow();
    savedIni.reset();  // written here through another accessor
    try {
      TIniFile ini(users->StateFile(name, dir));
      try {
        ini.Open();
      } catch (const EIniFileDamaged& e) {
        throw Exception(e.Message());  // replaced only by a whole save
      }
      ini.WriteString(name, "SAVED", "1");
      saveGeometries(ini, w);
      try {
        ini.SetLockWait(callWaitUntil ? msUntil(*callWaitUntil) : 2000);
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
    return true;
  }

  // --- restoring ---

  // Reads the state of what w holds from ini; false when something was skipped.
  bool restoreFrom(TIniFile& ini, const detail::Walk& w, bool root,
                   detail::RestoreAttempt* attempt = nullptr) {
    bool ok = true;
    if (root && window->isWindow())
      ok = detail::RestoreWindowGeometry(window, ini, name, lastSkipped);
    for (const auto& [widget, section] : w.windows)
      ok = detail::RestoreWindowGeometry(widget, ini, section, lastSkipped) && ok;
    return detail::RestoreKept(ini, w, lastSkipped, looksKept(), attempt) && ok;
  }

  // At the start the window shows what the application built; later, a user without a state
  // gets that back.
  bool restore(bool atStart = false) {
    if (!window) return false;
    writer.wait();  // the file as the last save left it
    lastSkipped.clear();
    const detail::Walk w = walkNow();
    restoring = true;
    bool ok = true;
    const std::string file = users->StateFile(name, dir);
    // Every widget comes from one save: an attempt that met a side file another process's save
    // superseded, or a state file replaced while side files were read, starts again; the last
    // attempt holds off commits in the folder while it reads.
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
      detail::RestoreAttempt state;
      state.last = attempt == kAttempts;
      std::optional<TIniReadLock> hold;
      if (state.last) hold.emplace(file, 2000);
      const qsizetype reported = lastSkipped.size();
      try {
        TIniFile ini(file);
        try {
          ini.Open();
        } catch (const EIniFileDamaged& e) {
          throw Exception(e.Message());
        }
        if (ini.ReadBool(name, "SAVED", false)) {
          ok = restoreFrom(ini, w, true, &state);
          if (state.sideFileRead && ini.ChangedOnDisk()) {
            if (!state.last) throw detail::StateReplaced{};
            throw Exception(file +
                            " changed while it was read: its rich text may belong to "
                            "another save");
          }
        } else if (!atStart && defaults) {
          ok = restoreFrom(*defaults, w, false);
        }
        ini.Discard();
      } catch (const detail::StateReplaced&) {
        lastSkipped.resize(reported);
        ok = true;
        continue;
      } catch (const Exception& e) {
        ok = false;
        failed(e);
      }
      missedSideFiles = std::move(state.missed);
      break;
    }
    restoring = false;
    log(w.notKept);
    log(lastSkipped);
    Q_EMIT q->restored(ok);
    return ok;
  }

  // Remembers what w holds as the application built it.
  void rememberDefaults(const detail::Walk& w) {
    try {
      if (!defaults) {
        defaultsDir = std::make_unique<QTemporaryDir>();
        if (!defaultsDir->isValid()) {
          defaultsDir.reset();
          return;
        }
        defaults = std::make_unique<TIniFile>(withSlash(defaultsDir->path()) + name + ".ini");
        defaults->Open();
      }
      detail::SaveContext ctx;
      ctx.stateFile = defaults->FileName();
      ctx.root = name;
      QList<Diagnostic> ignored;
      detail::SaveKept(*defaults, w, ctx, ignored, looksKept());
      for (const std::string& path : ctx.claimed) st::EndClaim(path);
    } catch (const Exception&) {
      // Without them a user without a state finds the window as it is.
      defaults.reset();
    }
  }

  // Widgets that appeared under the window since the last restore: their state from the file,
  // once each, before they are first shown.
  void restoreLate(QObject* top) {
    if (!window) return;
    // Most widgets added are Qt's own parts: the walk below the one added says whether anything
    // is kept there before the whole window is walked.
    const detail::Walk below = withExtras([&](const detail::WalkExtras& x) {
      return detail::WalkBelow(window, name, top, options.excludedNames, looksKept().any(), x);
    });
    if (below.kept.empty() && below.windows.empty()) return;
    // Walked whole, so that a widget under a path another holds already is not given its value.
    detail::Walk full = walkNow();
    detail::Walk w = under(full, top);
    if (w.kept.empty() && w.windows.empty()) return;
    rememberDefaults(w);
    // A container whose value could not be applied before this arrived (the page of a tab
    // widget whose tab is built on demand) gets it now.
    for (detail::Kept& k : full.kept) {
      if (k.object == top || !isUnder(top, k.object)) continue;
      const QString path = QString::fromUtf8(k.path().data(), qsizetype(k.path().size()));
      const auto skipped = std::find_if(
          lastSkipped.begin(), lastSkipped.end(),
          [&](const Diagnostic& x) { return x.reason == NotKept::Unparsable && x.path == path; });
      if (skipped == lastSkipped.end()) continue;
      lastSkipped.erase(skipped);
      w.kept.push_back(std::move(k));
    }
    restoring = true;
    writer.wait();
    try {
      TIniFile ini(users->StateFile(name, dir));
      ini.Open();
      if (ini.ReadBool(name, "SAVED", false)) restoreFrom(ini, w, false);
      ini.Discard();
    } catch (const Exception& e) {
      failed(e);
    }
    restoring = false;
    log(lastSkipped);
    if (watching) detail::WatchKept(w, this, [this] { changed(); });
    // A window not yet shown is sized by its first show unless it was sized before it; it gets
    // its geometry again then, before it is on the screen.
    for (const auto& [widget, section] : w.windows)
      if (!widget->isVisible()) geometryAtShow(widget, section);
  }

  void geometryAtShow(QWidget* widget, const std::string& section) {
    struct AtShow : QObject {
      QPointer<Impl> keeper;  // may go before the window is shown
      std::string section;
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        o->removeEventFilter(this);
        if (keeper) keeper->restoreGeometry(static_cast<QWidget*>(o), section);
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

  void restoreGeometry(QWidget* widget, const std::string& section) {
    writer.wait();
    try {
      TIniFile ini(users->StateFile(name, dir));
      ini.Open();
      if (ini.ReadBool(name, "SAVED", false))
        detail::RestoreWindowGeometry(widget, ini, section, lastSkipped);
      ini.Discard();
    } catch (const Exception& e) {
      failed(e);
    }
  }

  void added(QObject* child) {
    pending.insert(child, child);
    if (flushing) return;
    flushing = true;
    QTimer::singleShot(0, this, [this] {
      flushing = false;
      flush();
    });
  }

  // What was added under top is restored with it.
  void dropPendingUnder(const QObject* top) {
    for (auto it = pending.begin(); it != pending.end();)
      it = !it.value() || isUnder(it.value(), top) ? pending.erase(it) : std::next(it);
  }

  void polished(QObject* o) {
    const auto it = pending.find(o);
    if (it == pending.end()) return;
    const bool alive = !it.value().isNull();
    pending.erase(it);
    if (!alive) return;
    dropPendingUnder(o);
    restoreLate(o);
  }

  void flush() {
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

  bool eventFilter(QObject* o, QEvent* e) override {
    // A root that is no window (a panel) saves when its window closes.
    if (o == closing && o != window && e->type() == QEvent::Close) save(SaveWhy::Close);
    if (o == window) {
      switch (e->type()) {
        case QEvent::Close:
          // A dialog saves when it finishes, however it finishes.
          if (!dialog()) save(SaveWhy::Close);
          break;
        case QEvent::Show:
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

  bool firstShow() {
    if (!shown) {
      // Built after the keeper (a keeper made before setupUi): the window's own state, its docks
      // and geometry, now that what it holds is there.
      if (grown) restoreRoot();
    } else if (dialog()) {
      // A dialog shown again shows what was kept, not what was cancelled.
      restore();
    }
    return true;
  }

  void restoreRoot() {
    detail::Walk all = walkNow();
    detail::Walk w;
    for (detail::Kept& k : all.kept)
      if (k.object == window) w.kept.push_back(std::move(k));
    restoring = true;
    writer.wait();
    try {
      TIniFile ini(users->StateFile(name, dir));
      ini.Open();
      if (ini.ReadBool(name, "SAVED", false)) restoreFrom(ini, w, true);
      ini.Discard();
    } catch (const Exception& e) {
      failed(e);
    }
    restoring = false;
  }

  void changed() {
    if (restoring || options.saveOnChangeDelayMs < 0) return;
    changeTimer.start(options.saveOnChangeDelayMs);
  }

  void watch() {
    if (watching || !window) return;
    watching = true;
    detail::WatchKept(walkNow(), this, [this] { changed(); });
  }

  QList<Impl*> sharing() const {
    QList<Impl*> out;
    for (Impl* k : Registry::get().keepers())
      if (k->users == users) out.push_back(k);
    return out;
  }
};

namespace {

void SignalBridge::fire() {
  // A keeper may go with a window that another's saved handler deletes.
  for (Keeper::Impl* k : std::vector<Keeper::Impl*>(m_keepers))
    if (std::find(m_keepers.begin(), m_keepers.end(), k) != m_keepers.end())
      k->save(SaveWhy::Signal);
  QCoreApplication::quit();
}

bool Registry::eventFilter(QObject* o, QEvent* e) {
  switch (e->type()) {
    case QEvent::Quit:
      // Before Qt closes the windows: what is saved is what the user saw.
      if (o == qApp)
        for (Keeper::Impl* k : std::vector<Keeper::Impl*>(m_keepers))
          if (std::find(m_keepers.begin(), m_keepers.end(), k) != m_keepers.end() &&
              k->options.autoSave)
            k->save(SaveWhy::Quit);
      break;
    case QEvent::ChildAdded: {
      QObject* child = static_cast<QChildEvent*>(e)->child();
      if (!child->isWidgetType() ||
          static_cast<QWidget*>(child)->testAttribute(Qt::WA_WState_Polished))
        break;
      for (Keeper::Impl* k : m_keepers)
        if (k->options.autoSave && k->window && isUnder(o, k->window)) {
          k->added(child);
          if (!k->shown) k->grown = true;
        }
      break;
    }
    case QEvent::Polish:
      for (Keeper::Impl* k : std::vector<Keeper::Impl*>(m_keepers))
        if (std::find(m_keepers.begin(), m_keepers.end(), k) != m_keepers.end() &&
            !k->pending.isEmpty())
          k->polished(o);
      break;
    default:
      break;
  }
  return false;
}

// The files an earlier version kept for this name in its one folder ($XDG_CONFIG_HOME/tenax/)
// move to the application's folder once, so that nobody's state is lost by the upgrade: the
// state files, the side files they name and the users.
void takeOver(const std::string& name, const std::string& newDir, const detail::UserList& users) {
  const std::string oldDir = GetWindowsDirectory();
  if (QFileInfo(QString::fromStdString(oldDir)).canonicalFilePath() ==
      QFileInfo(QString::fromStdString(newDir)).canonicalFilePath())
    return;
  const QString oldMaster = QString::fromStdString(oldDir + name + "-users.ini");
  const QString oldState = QString::fromStdString(oldDir + name + ".ini");
  if (QFile::exists(QString::fromStdString(newDir + name + ".ini"))) return;
  if (!QFile::exists(oldState) && !QFile::exists(oldMaster)) return;
  if (!QDir().mkpath(QString::fromStdString(newDir))) return;

  // The old users, as the new master will list them.
  detail::UserList old(oldDir, name, oldMaster.toStdString());
  old.Load();
  std::vector<std::string> files = old.AllStateFiles(name);
  for (const std::string& from : files) {
    const QString source = QString::fromStdString(from);
    if (!QFile::exists(source) || !source.startsWith(QString::fromStdString(oldDir))) continue;
    const QString fileName = QFileInfo(source).fileName();
    const QString target = QString::fromStdString(newDir) + fileName;
    if (QFile::exists(target)) continue;
    // The side files it names go with it, and it names them in their new place: values that
    // are a file of the old folder (the keeper's own texts are quoted, never taken for one).
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) continue;
    QByteArrayList lines = in.readAll().split('\n');
    in.close();
    const QByteArray oldPrefix = QByteArray::fromStdString(oldDir);
    const QByteArray newPrefix = QByteArray::fromStdString(newDir);
    QList<QByteArray> sideFiles;
    for (QByteArray& line : lines) {
      const qsizetype eq = line.indexOf('=');
      if (eq < 0 || !line.mid(eq + 1).startsWith(oldPrefix)) continue;
      const QByteArray file = line.mid(eq + 1 + oldPrefix.size()).trimmed();
      if (file.isEmpty() || file.contains('/')) continue;
      sideFiles << file;
      line = line.left(eq + 1) + newPrefix + file;
    }
    for (const QByteArray& f : sideFiles) {
      const QString s = QString::fromUtf8(oldPrefix + f), t = QString::fromUtf8(newPrefix + f);
      if (QFile::exists(s) && !QFile::exists(t)) moveFile(s, t);
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) continue;
    out.write(lines.join('\n'));
    if (out.commit()) QFile::remove(source);
  }
  // The users join the new master (the one the keepers of this folder share).
  QString error;
  detail::UserList fresh(newDir, users.Section(), users.MasterFile());
  fresh.Load();
  const QStringList known = fresh.Names();
  for (const QString& user : old.Names())
    if (!known.contains(user)) fresh.Add(user, &error);
  if (!old.Current().isEmpty() && fresh.Current().isEmpty())
    fresh.SetCurrent(old.Current(), &error);
  QFile::remove(oldMaster);
  qCInfo(lcKeeper).noquote() << "took over the files of" << QString::fromStdString(name) << "from"
                             << QString::fromStdString(oldDir);
}

}  // namespace

Keeper::Keeper(QWidget* window, const QString& name, const KeeperOptions& options)
    : QObject(window), d(std::make_unique<Impl>(this, window, name, options)) {
  const std::string master = d->masterPath();
  if (options.directory.isEmpty() && window) {
    // Files of an earlier version become this folder's before anything reads it.
    detail::UserList probe(d->dir, d->masterSection(), master);
    takeOver(d->name, d->dir, probe);
  }
  d->users = Registry::get().users(d->dir, d->masterSection(), master);
  if (!window) return;
  Registry::get().add(d.get());
  if (!options.autoSave) return;
  d->rememberDefaults(d->walkNow());
  d->restore(true);
  d->shown = window->isVisible();
  window->installEventFilter(d.get());
  d->closing = window->window();
  if (d->closing != window) d->closing->installEventFilter(d.get());
  if (auto* dialog = qobject_cast<QDialog*>(window))
    QObject::connect(dialog, &QDialog::finished, d.get(), [this](int result) {
      d->save(result == QDialog::Accepted ? SaveWhy::DialogAccepted : SaveWhy::DialogOther);
    });
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, d.get(),
                   [this] { d->save(SaveWhy::AboutToQuit); });
  // The window may go before the keeper: then nothing is left to save.
  QObject::connect(window, &QObject::destroyed, d.get(), [this] { d->changeTimer.stop(); });
  if (options.saveOnChangeDelayMs >= 0) d->watch();
  if (options.handleSignals) {
    SignalBridge::get().add(d.get());
    d->signalsOn = true;
  }
}

Keeper::~Keeper() {
  // Nothing handed to the commit thread is lost; nobody is told any more.
  d->writer.wait();
  d->again = false;
  if (d->signalsOn) SignalBridge::get().remove(d.get());
  Registry::get().remove(d.get());
  if (d->window) d->window->removeEventFilter(d.get());
  if (d->closing) d->closing->removeEventFilter(d.get());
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
  for (const Impl::Keyed& k : d->keyed) {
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
  for (Diagnostic& x : out) x.severity = severityOf(x.reason);
  return out;
}

QString Keeper::stateFile() const {
  return QString::fromStdString(ExpandIniFileName(d->users->StateFile(d->name)));
}
QString Keeper::masterFile() const {
  return QString::fromStdString(ExpandIniFileName(d->users->MasterFile()));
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

QStringList Keeper::users() const {
  return d->users->Names();
}
QString Keeper::currentUser() const {
  return d->users->Current();
}

bool Keeper::addUser(const QString& name, QString* error) {
  // Each keeper of the list has a file for the user: all of them must be names that work.
  std::vector<std::string> keepers;
  for (const Impl* k : d->sharing()) keepers.push_back(k->name);
  return d->users->Add(name, error, keepers);
}
bool Keeper::deleteUser(const QString& name, QString* error) {
  return d->users->Delete(name, error);
}

bool Keeper::switchUser(const QString& name, QString* error, UnsavedState unsaved) {
  d->switchNotSaved = false;
  if (!name.isEmpty() && !d->users->Has(name)) {
    if (error) *error = QStringLiteral("There is no user \"%1\".").arg(name);
    return false;
  }
  if (d->users->IsCurrent(name)) return true;
  // Every window of these users is about to show another user's state: what each shows now
  // must be on disk first, unless the caller gives it up (a user whose saves fail must not hold
  // the application); then the failure is still reported and nothing is written in its place.
  const QList<Impl*> all = d->sharing();
  // The saves and the master file share one wait for other processes' locks.
  const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  struct CallWait {
    QList<QPointer<Impl>> keepers;  // a saved handler may delete a window, and its keeper
    ~CallWait() {
      for (Impl* k : keepers)
        if (k) k->callWaitUntil.reset();
    }
  } callWait;
  for (Impl* k : all) {
    k->callWaitUntil = waitUntil;
    callWait.keepers.push_back(k);
  }
  QString notSaved;
  for (Impl* k : all) {
    if (k->save(SaveWhy::Explicit) || !notSaved.isEmpty()) continue;
    notSaved = QStringLiteral("The state of the current user could not be saved");
    for (const Diagnostic& x : k->lastSkipped)
      if (x.reason == NotKept::Failed) notSaved += QStringLiteral(": ") + x.detail;
    if (unsaved == UnsavedState::Abandon) continue;
    d->switchNotSaved = true;
    if (error) *error = notSaved;
    return false;
  }
  if (!d->users->SetCurrent(name, error, msUntil(waitUntil))) return false;
  if (error) *error = notSaved;
  for (Impl* k : all) k->restore();
  const QString current = d->users->Current();
  for (Impl* k : all) Q_EMIT k->q->userChanged(current);
  return true;
}

bool Keeper::selectUser(QWidget* parent) {
  UserDialog dialog(*this, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString chosen = dialog.chosenUser();
  if (chosen.isEmpty() || chosen == currentUser()) return false;
  QString error;
  if (switchUser(chosen, &error)) return true;
  if (!d->switchNotSaved) {
    QMessageBox::warning(parent, tr("Select User"), error);
    return false;
  }
  // The person decides whether what cannot be saved is given up.
  const auto answer = QMessageBox::warning(
      parent, tr("Select User"),
      tr("%1.\n\nSwitch to \"%2\" anyway? What changed since the last save is lost.")
          .arg(error, chosen),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return answer == QMessageBox::Yes && switchUser(chosen, nullptr, UnsavedState::Abandon);
}

}  // namespace Tenax
