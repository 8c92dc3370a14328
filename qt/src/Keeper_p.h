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
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CommitThread.h"
#include "CommitWaits.h"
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
  // The sections of the restore's report from From whose stored values did not read at all: held
  // as stored (Walk::held) until their widget changes.
  void holdSkipped(const detail::Walk& w, qsizetype from);
  std::set<std::string> held;
  // What the last save carried over (Info), and its log lines, once per section and session.
  QList<Diagnostic> carriedDiagnostics() const;
  void logCarried();

  // --- versions and moves (Upgrade.h) ---
  // Runs the migration when the state file is older than stateVersion, and writes its result.
  void migrateStored();
  // False when the state file must be neither read nor written (its migration failed).
  bool usable(const std::string& file) const { return file != migrationFailedFile; }
  void reportUpgrade(NotKept why, const QString& detail);
  // Before a save: forgotten sections dropped, renames applied, a newer state kept aside; an
  // Exception when the file must not be written.
  void prepareSave(TIniFile& ini);
  QList<Diagnostic> upgradeReport;  // the stored version, the migration, renamed refused
  std::string migrationFailedFile;
  QList<Diagnostic> candidates;  // stored sections a moved widget may have left
  QStringList forgotten;         // forget()

  // --- the walk ---
  detail::Looks looksKept() const;
  detail::Walk walkNow() const;
  // The part of the walk from the window that top and what it holds are.
  detail::Walk walkBelow(QObject* top) const;

  // --- saving ---
  // False when something was not saved; true also for a save on change handed to the commit
  // thread (saved() tells once it ends).
  bool save(SaveWhy why);
  // Waits for the commit under way until Until, and tells how it went; false when it had not
  // ended by then (it stays under way).
  bool collect(const st::TDeadline& until);
  // Once the commit thread has ended a commit.
  void committed();
  // The wait budget of the call under way: the public call's, when it makes several commits.
  st::TDeadline deadline() const;

  // --- restoring ---
  // At the start the window shows what the application built; later, a user without a state
  // gets that back.
  // ValuesOnly: the widgets' values, not where the windows are (a dialog cancelled).
  bool restore(bool atStart = false, bool valuesOnly = false);
  // Remembers what w holds as the application built it (KeeperDefaults.cpp): its values, and the
  // place and size of its windows, laid out first as their first show will, when they have not
  // been shown yet.
  // Again: the windows' places are taken again (the window's set-up is over).
  void rememberDefaults(const detail::Walk& w, bool withRoot, bool again = false);
  // Puts w back as the application built it (a user without a state).
  bool restoreDefaults(const detail::Walk& w, bool withWindows = true);
  // The places and sizes of w's windows (and the root's) as the application built them.
  void applyWindowDefaults(const detail::Walk& w);
  // After a restore: where the windows are now is the keeper's doing, not the application's.
  void noteApplied();
  // The window's own set-up (a keeper made before setupUi, or in the window's constructor) is
  // over: at the event loop's first turn, or at the first show of the window or of a window under
  // it, whichever comes first. What was added under the window since the keeper was made is
  // restored now, after the set-up gave it its designed values, and the first restore is told.
  void setUpDone();
  // Widgets that appeared under the window since the last restore: their state from the file,
  // once each, before they are first shown.
  void restoreLate(QObject* top);
  void added(QObject* child);
  void polished(QObject* o);
  // A window under the keeper's was shown.
  void windowShown(QWidget* w);
  // What was added under top is restored with it.
  void dropPendingUnder(const QObject* top);

  // --- reset (KeeperReset.cpp) ---
  bool reset(Keeper::ResetScope scope);
  bool undoReset();
  // Where a reset keeps the state it replaces: "<state file>.before-reset".
  std::string resetCopy() const;
  // TENAX_RESET, before the first restore: "layout" and "all" reset the state file once per
  // process, "ignore" leaves every file alone for this run (untouched).
  void resetAtStart();
  // The window as the application built it; null when it could not be kept.
  TIniFile* builtState() const { return defaults.get(); }
  bool untouched = false;

  // --- the crash guard (CrashGuard.cpp) ---
  // Marks the start; false when the last starts ended abnormally soon after their restore: the
  // state is then kept aside (suspectCopy), reset and not restored.
  bool guardStart();
  // The start ran long enough or ends normally: its mark goes.
  void clearStartMark();
  std::string startMarks() const;
  std::string suspectCopy() const;
  bool marked = false;
  QList<Diagnostic> recovered;

  // --- changes ---
  void changed();
  void watch();
  // The keepers of this keeper's master file (their users are these).
  QList<KeeperPrivate*> sharing() const;

  bool eventFilter(QObject* o, QEvent* e) override;
  // The keeper goes: a save on change still pending is committed, and what was handed to the
  // commit thread is waited for within the bound; nobody is told any more.
  void leave();
  // The window goes (~QWidget under way, what it holds still whole): a pending save is committed.
  void windowGoes();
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
  bool rootKept = false;        // the walk keeps the window itself (a main window's docks)
  bool dialogWindow = false;    // the window is a dialog
  bool savedAtClose = false;    // saved when it closed, hidden since
  bool savedForQuit = false;    // saved as the application began to quit
  bool switchNotSaved = false;  // the last switchUser was refused: the state could not be saved
  bool built = false;           // the window's own set-up is over (setUpDone)
  // The kept objects restored when the keeper was made; the rest are restored by setUpDone.
  QSet<const QObject*> early;
  std::optional<bool> firstRestore;  // how the restore at construction went, until told
  // Sections of the file that no widget took at the last save, carried over unchanged.
  std::vector<std::string> carried;
  // The wait budget of the public call under way, when it makes several commits (a user switch:
  // every keeper's save, then the master file).
  std::optional<st::TDeadline> callDeadline;
  QList<Diagnostic> lastSkipped;
  QList<Diagnostic> refused;  // keep() calls
  QSet<QString> logged;
  std::set<std::string> loggedCarried;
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
  // Hands Job over to the commit thread, which runs Commit on Ini: a save on change is told
  // later (true); any other is waited for within the call's bound (false: lastCommitOk says).
  using CommitFn = void (*)(TIniFile&, detail::SaveJob&, const st::TDeadline&);
  bool handOver(std::shared_ptr<detail::SaveJob> job, std::shared_ptr<TIniFile> ini, bool later,
                CommitFn commit);
  // On the GUI thread, once a commit ended.
  void finish(const detail::SaveJob& job);
  // Runs read over the state file when it holds a save of this keeper; a failure is reported.
  void readSaved(const std::function<void(TIniFile&)>& read);
  bool firstShow();
  void geometryAtShow(QWidget* widget, const std::string& section);
  void flush();
  // A save on change still pending, committed quietly (the keeper or its window is going).
  void commitPending();
  // A call gave up on the commit under way: the failure, reported.
  void notAnswered();

  bool flushing = false;
  bool lastCommitOk = true;  // how the last save committed here went
  // The state file as the last save left it, kept for the next save, which then reads it again
  // only if something else changed it meanwhile. While a commit is under way it is the commit
  // thread's.
  std::shared_ptr<TIniFile> savedIni;
  std::string savedFile;
  // savedIni holds no side-file record (no rich text, no claim, no removal): a save of a window
  // without rich texts has nothing of them to settle.
  bool recordsFree = false;
  // The window as the application built it, for a user without a state: never another user's.
  std::unique_ptr<QTemporaryDir> defaultsDir;
  std::unique_ptr<TIniFile> defaults;
  struct WindowDefault {
    QPointer<QWidget> window;
    QRect geometry;
    Qt::WindowStates state;
    bool resized = false, moved = false;  // by the application, not by Qt's first show
    QRect appliedGeometry;                // where the keeper's restore left it, if it did
  };

  std::vector<WindowDefault> windowDefaults;
  std::shared_ptr<detail::SaveJob> inFlight;  // handed to the commit thread, not yet collected
  // What a save on change handed over, as late widgets read it while its commit waits.
  std::shared_ptr<detail::SaveCopy> inFlightCopy;
  bool again = false;  // a save on change came while one was in flight: saved after it
  // The window may show more than the last save read (only known while changes are watched).
  bool readStale = true;
  // Under steady editing a save on change still runs by then.
  std::optional<std::chrono::steady_clock::time_point> changeDue;
  detail::CommitThread commits;  // last: goes first, finishing its commit while the rest is there
};

}  // namespace Tenax
