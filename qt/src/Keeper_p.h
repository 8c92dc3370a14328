#pragma once
// The keeper's own object: when it saves and restores, what it remembers between them, and the
// widgets added under its window. How a window is saved and restored is in WidgetState.h; the
// commit thread, the signal bridge, the registry of keepers, the take-over of old files and the
// users each have a file of their own.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CommitThread.h"
#include "UserList.h"
#include "WidgetState.h"
#include "tenax/Keeper.h"

class QDialog;

namespace Tenax {

namespace st = Tenax::state;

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

class KeeperPrivate : public QObject {
 public:
  KeeperPrivate(Keeper* keeper, QWidget* window, const QString& name, const KeeperOptions& options);
  ~KeeperPrivate() override;

  // --- files ---
  std::string masterPath() const;
  std::string masterSection() const;
  // The current user's state file.
  std::string stateFile() const;
  QDialog* dialog() const;

  // --- diagnostics ---
  // Warnings and errors to the log, each once (every save walks again).
  void log(const QList<Diagnostic>& ds);
  void refuse(QWidget* widget, const QString& key, NotKept why, const QString& detail);
  void failed(const Exception& e);
  void dropFailures();

  // --- the walk ---
  detail::Looks looksKept() const;
  detail::Walk walkNow() const;
  // The part of the walk from the window that top and what it holds are.
  detail::Walk walkBelow(QObject* top) const;

  // --- saving ---
  // False when something was not saved; true also for a save on change handed to the commit
  // thread (saved() tells once it ends).
  bool save(SaveWhy why);
  // Waits for the commit under way, and tells how it went.
  void collect();
  // Once the commit thread has ended a commit.
  void committed();
  // The wait budget of the call under way: the public call's, when it makes several commits.
  st::TDeadline deadline() const;

  // --- restoring ---
  // At the start the window shows what the application built; later, a user without a state
  // gets that back.
  bool restore(bool atStart = false);
  // Remembers what w holds as the application built it.
  void rememberDefaults(const detail::Walk& w);
  // Widgets that appeared under the window since the last restore: their state from the file,
  // once each, before they are first shown.
  void restoreLate(QObject* top);
  void added(QObject* child);
  void polished(QObject* o);
  // What was added under top is restored with it.
  void dropPendingUnder(const QObject* top);

  // --- changes ---
  void changed();
  void watch();
  // The keepers of this keeper's master file (their users are these).
  QList<KeeperPrivate*> sharing() const;

  bool eventFilter(QObject* o, QEvent* e) override;
  // The keeper goes: what was handed to the commit thread is committed, nobody is told any more.
  void leave();
  // A directory or name that could never be saved (KeeperNames.h): the keeper keeps nothing and
  // says why.
  void refuseAll();
  // Counts this keeper's name for the users' file names, and reports a user whose files for it
  // would be too long for the folder.
  void checkUserFiles();

  Keeper* q;
  QPointer<QWidget> window;
  QPointer<QWidget> closing;  // the window whose close saves
  std::string name;
  std::string dir;
  QString refusal;  // why the keeper keeps nothing, or ""
  KeeperOptions options;
  std::shared_ptr<detail::UserList> users;
  QTimer changeTimer;
  bool restoring = false;
  // Rich texts whose last restore missed their side file (see SaveJob::keepPrevious).
  std::set<std::string> missedSideFiles;
  bool watching = false;
  bool signalsOn = false;
  bool shown = false;           // the window has been shown once
  bool grown = false;           // widgets were added under it before its first show
  bool savedAtClose = false;    // saved when it closed, hidden since
  bool savedForQuit = false;    // saved as the application began to quit
  bool switchNotSaved = false;  // the last switchUser was refused: the state could not be saved
  // The wait budget of the public call under way, when it makes several commits (a user switch:
  // every keeper's save, then the master file).
  std::optional<st::TDeadline> callDeadline;
  QList<Diagnostic> lastSkipped;
  QList<Diagnostic> refused;  // keep() calls
  QSet<QString> logged;
  std::function<void(bool)> savedHandler;
  // Widgets keep() was given.
  struct Keyed {
    QPointer<QWidget> widget;
    QString key;
  };
  std::vector<Keyed> keyed;
  // Widgets added under the window, restored at their first polish or at the next turn of the
  // event loop, whichever comes first: a page added but not shown is restored too.
  QHash<QObject*, QPointer<QObject>> pending;

 private:
  // What the walk is told: the keys keep() gave, and the windows other keepers keep.
  template <class F>
  auto withExtras(F f) const;
  bool windowIsClosed() const;
  // Whoever is told may delete the window, and the keeper with it.
  void tell(bool ok);
  // Reads the window into the state file's accessor and commits it: on the commit thread when
  // later (true: committed() tells), else here (false: lastCommitOk says how it went).
  bool saveWhole(bool later);
  // Where the windows are, the values as they were: a dialog cancelled.
  bool saveGeometryOnly();
  // On the GUI thread, once a commit ended.
  void finish(const detail::SaveJob& job);
  // Runs read over the state file when it holds a save of this keeper; a failure is reported.
  void readSaved(const std::function<void(TIniFile&)>& read);
  bool firstShow();
  // Built after the keeper (a keeper made before setupUi): the window's own state, its docks
  // and geometry, now that what it holds is there.
  void restoreRoot();
  void geometryAtShow(QWidget* widget, const std::string& section);
  void flush();

  bool flushing = false;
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
  std::unique_ptr<detail::SaveJob> inFlight;  // handed to the commit thread, not yet collected
  bool again = false;            // a save on change came while one was in flight: saved after it
  detail::CommitThread commits;  // last: goes first, finishing its commit while the rest is there
};

}  // namespace Tenax
