#include "tenax/Keeper.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <memory>
#include <optional>
#include <set>

#include "UserList.h"
#include "WidgetState.h"
#include "state/SideFiles.h"
#include "state/StateRules.h"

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
  }
  return {};
}

namespace {

namespace st = tenax::state;

// SIGTERM and SIGINT reach the event loop through a pipe: the handler only writes a byte, and
// the keepers save and the application quits when the loop reads it.
class SignalBridge : public QObject {
 public:
  static SignalBridge& Get() {
    static SignalBridge* bridge = new SignalBridge;
    return *bridge;
  }
  void Add(Keeper::Impl* k) {
    if (FKeepers.empty()) Install();
    FKeepers.push_back(k);
  }
  void Remove(Keeper::Impl* k) {
    std::erase(FKeepers, k);
    if (FKeepers.empty()) Uninstall();
  }
  std::function<void()> SaveAll;

 private:
  static inline int FPipe[2] = {-1, -1};

  static void OnSignal(int) {
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] auto n = ::write(FPipe[1], &c, 1);
    errno = saved;
  }

  void Install() {
    if (FPipe[0] < 0) {
      if (::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
      FNotifier = new QSocketNotifier(FPipe[0], QSocketNotifier::Read, this);
      connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        char buf[64];
        while (::read(FPipe[0], buf, sizeof buf) > 0) {
        }
        Fire();
      });
    }
    for (int sig : {SIGTERM, SIGINT}) {
      struct sigaction old {};
      sigaction(sig, nullptr, &old);
      // An application that ignores or handles the signal itself keeps it.
      if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
      struct sigaction sa {};
      sa.sa_handler = &SignalBridge::OnSignal;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESTART;
      sigaction(sig, &sa, nullptr);
      FInstalled.push_back(sig);
    }
  }

  void Uninstall() {
    for (int sig : FInstalled) {
      struct sigaction sa {};
      sa.sa_handler = SIG_DFL;
      sigemptyset(&sa.sa_mask);
      sigaction(sig, &sa, nullptr);
    }
    FInstalled.clear();
  }

  void Fire();

  std::vector<Keeper::Impl*> FKeepers;
  std::vector<int> FInstalled;
  QSocketNotifier* FNotifier = nullptr;
};

}  // namespace

struct Keeper::Impl : QObject {
  Keeper* owner;
  QPointer<QWidget> window;
  QPointer<QWidget> closing;  // the window whose close saves
  std::string name;
  KeeperOptions options;
  detail::UserList users;
  QTimer changeTimer;
  bool restoring = false;
  // Rich texts whose last restore missed their side file (see SaveContext::keepPrevious).
  std::set<std::string> missedSideFiles;
  bool watching = false;
  bool signalsOn = false;
  QList<Diagnostic> lastSkipped;
  std::function<void(bool)> savedHandler;
  // The state file as the last save left it, kept for the next save, which then reads it again
  // only if something else changed it meanwhile.
  std::unique_ptr<TIniFile> savedIni;
  std::string savedFile;

  Impl(Keeper* k, QWidget* w, const QString& n, const KeeperOptions& o)
      : owner(k),
        window(w),
        name(n.toStdString()),
        options(o),
        users(Dir(), name, o.masterFile.toStdString()) {
    changeTimer.setSingleShot(true);
    connect(&changeTimer, &QTimer::timeout, this, [this] { Save(); });
  }

  std::string Dir() const {
    if (options.directory.isEmpty()) return GetWindowsDirectory();
    std::string d = options.directory.toStdString();
    if (d.back() != '/') d += '/';
    return d;
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    // A root that is no window (a panel) saves when its window closes.
    if (o == closing && o != window && e->type() == QEvent::Close) Save();
    if (o == window) {
      switch (e->type()) {
        case QEvent::Close:
          Save();
          break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
          Changed();
          break;
        default:
          break;
      }
    }
    return false;
  }

  void Changed() {
    if (restoring || options.saveOnChangeDelayMs < 0) return;
    changeTimer.start(options.saveOnChangeDelayMs);
  }

  detail::Looks LooksKept() const {
    return {options.keepCaptions, options.keepVisibility, options.keepEnabled, options.keepColors,
            options.keepFonts};
  }
  detail::Walk WalkNow() const {
    return detail::WalkTree(window, name, options.excludedNames, LooksKept().any(),
                            options.itemKeyRole);
  }

  bool Save() {
    changeTimer.stop();
    if (!window) return false;
    lastSkipped.erase(
        std::remove_if(lastSkipped.begin(), lastSkipped.end(),
                       [](const Diagnostic& d) { return d.reason == NotKept::Failed; }),
        lastSkipped.end());
    const detail::Walk w = WalkNow();
    const std::string file = users.StateFile();
    bool ok = true;
    try {
      if (savedIni && savedFile == file) {
        savedIni->Refresh();
      } else {
        savedIni = std::make_unique<TIniFile>(file);
        savedFile = file;
      }
      TIniFile& ini = *savedIni;
      try {
        ini.Open();
      } catch (const EIniFileDamaged&) {
        // Too large to be ours: replaced whole below.
      }
      detail::SaveContext ctx;
      ctx.stateFile = ini.FileName();
      ctx.root = name;
      ctx.keepPrevious = missedSideFiles;
      // Claims end with the save, committed or not; a save cut short leaves its claimed files
      // recorded, and the next save removes them.
      struct EndClaims {
        const detail::SaveContext& c;
        ~EndClaims() {
          for (const std::string& path : c.claimed) st::EndClaim(path);
        }
      } endClaims{ctx};
      detail::RememberSideFiles(ini, w, ctx);
      // Side files of saves cut short go with this save; claims of saves under way elsewhere
      // stay, also in the file emptied.
      st::TAbandoned abandoned = st::FindAbandonedSideFiles(ini, ctx.stateFile, name);
      ctx.replaced = std::move(abandoned.Replaced);
      ctx.seen = std::move(abandoned.Seen);
      // The file is this keeper's: replaced whole, so nothing of a widget gone stays in it.
      ini.Clear();
      st::KeepClaims(ini, abandoned.Kept);
      ini.WriteString(name, "SAVED", "1");
      if (window->isWindow()) detail::SaveWindowGeometry(window, ini, name);
      ok = detail::SaveKept(ini, w, ctx, lastSkipped, LooksKept());
      try {
        // The side files replaced go in the instant the state file naming others is committed.
        st::PrepareCommit(ini, ctx.stateFile, name, ctx.seen, ctx.written, ctx.replaced);
        ini.SetLockWait(ctx.waitLeftMs());
        ini.UpdateFile();
      } catch (...) {
        ini.Discard();
        savedIni.reset();  // given up: the next save starts from the file
        throw;
      }
    } catch (const Exception& e) {
      ok = false;
      savedIni.reset();  // half read or given up: the next save starts from the file
      lastSkipped.push_back({QString(), QString::fromLatin1(window->metaObject()->className()),
                             NotKept::Failed, QString::fromStdString(e.Detail())});
    }
    if (savedHandler) savedHandler(ok);
    return ok;
  }

  bool Restore() {
    if (!window) return false;
    lastSkipped.clear();
    const detail::Walk w = WalkNow();
    restoring = true;
    bool ok = true;
    const std::string file = users.StateFile();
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
          if (window->isWindow()) ok = detail::RestoreWindowGeometry(window, ini, name, lastSkipped);
          ok = detail::RestoreKept(ini, w, lastSkipped, LooksKept(), &state) && ok;
          if (state.sideFileRead && ini.ChangedOnDisk()) {
            if (!state.last) throw detail::StateReplaced{};
            throw Exception(file + " changed while it was read: its rich text may belong to "
                                   "another save");
          }
        }
        ini.Discard();
      } catch (const detail::StateReplaced&) {
        lastSkipped.resize(reported);
        ok = true;
        continue;
      } catch (const Exception& e) {
        ok = false;
        lastSkipped.push_back({QString(), QString::fromLatin1(window->metaObject()->className()),
                               NotKept::Failed, QString::fromStdString(e.Detail())});
      }
      missedSideFiles = std::move(state.missed);
      break;
    }
    restoring = false;
    return ok;
  }

  void Watch() {
    if (watching || !window) return;
    watching = true;
    detail::WatchKept(WalkNow(), this, [this] { Changed(); });
  }
};

void SignalBridge::Fire() {
  for (Keeper::Impl* k : std::vector<Keeper::Impl*>(FKeepers)) k->Save();
  QCoreApplication::quit();
}

Keeper::Keeper(QWidget* window, const QString& name, const KeeperOptions& options)
    : d(std::make_unique<Impl>(this, window, name, options)) {
  if (!window) return;
  d->users.Load();
  if (!options.autoSave) return;
  d->Restore();
  window->installEventFilter(d.get());
  d->closing = window->window();
  if (d->closing != window) d->closing->installEventFilter(d.get());
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, d.get(), [this] { d->Save(); });
  // The window may go before the keeper: then nothing is left to save.
  QObject::connect(window, &QObject::destroyed, d.get(), [this] { d->changeTimer.stop(); });
  if (options.saveOnChangeDelayMs >= 0) d->Watch();
  if (options.handleSignals) {
    SignalBridge::Get().Add(d.get());
    d->signalsOn = true;
  }
}

Keeper::~Keeper() {
  if (d->signalsOn) SignalBridge::Get().Remove(d.get());
  if (d->window) d->window->removeEventFilter(d.get());
  if (d->closing) d->closing->removeEventFilter(d.get());
}

bool Keeper::save() {
  return d->Save();
}
bool Keeper::restore() {
  return d->Restore();
}

QList<Diagnostic> Keeper::diagnostics() const {
  QList<Diagnostic> out;
  if (d->window) out = d->WalkNow().notKept;
  out += d->lastSkipped;
  return out;
}

QString Keeper::stateFile() const {
  return QString::fromStdString(ExpandIniFileName(d->users.StateFile()));
}
QString Keeper::masterFile() const {
  return QString::fromStdString(ExpandIniFileName(d->users.MasterFile()));
}

void Keeper::setSaveOnChange(int delayMs) {
  d->options.saveOnChangeDelayMs = delayMs;
  if (delayMs >= 0)
    d->Watch();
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
  return d->users.Names();
}
QString Keeper::currentUser() const {
  return d->users.Current();
}

bool Keeper::addUser(const QString& name, QString* error) {
  return d->users.Add(name, error);
}
bool Keeper::deleteUser(const QString& name, QString* error) {
  return d->users.Delete(name, error);
}

bool Keeper::switchUser(const QString& name, QString* error) {
  if (!name.isEmpty() && !d->users.Names().contains(name)) {
    if (error) *error = QStringLiteral("There is no user \"%1\".").arg(name);
    return false;
  }
  if (name == d->users.Current()) return true;
  // The window is about to show another user's state: what it shows now must be on disk first.
  if (!d->Save()) {
    if (error) {
      *error = QStringLiteral("The state of the current user could not be saved");
      for (const Diagnostic& x : d->lastSkipped)
        if (x.reason == NotKept::Failed) *error += QStringLiteral(": ") + x.detail;
    }
    return false;
  }
  if (!d->users.SetCurrent(name, error)) return false;
  d->Restore();
  return true;
}

}  // namespace Tenax
