#pragma once
/// \file
/// Tenax::Keeper keeps the state of a plain Qt window across runs, per user, in the same INI state
/// files, side files and master file as the state-keeping panel, with the same crash safety.
///
///   QApplication app(argc, argv);
///   MainWindow w;
///   new Tenax::Keeper(&w);   // restores now; saves on close, quit and SIGTERM; goes with w
///   w.show();
///   return app.exec();
///
/// What is kept: every widget with an objectName under the window whose kind the keeper knows
/// (value widgets through their USER property, check states, combo boxes, rich and plain texts,
/// item widgets, headers, pages, splitters, the main window's docks and tool bars; any item
/// view's current item, selection, expanded items and scroll position, by the keys of its items,
/// applied as a lazy model's rows arrive), widgets given a key with keep(), the window's geometry
/// and that of named windows under it. Each is keyed by the path of object names from the window.
/// Widgets added later are restored as they appear. diagnostics() lists what is not kept and why;
/// warnings and errors also go to the logging category "tenax.keeper".
///
/// Files: the state file "<name>.ini" (or "<name>-<user>.INI" for a user) in the application's
/// configuration folder ($XDG_CONFIG_HOME/\<organization\>/\<application\>/) or the directory
/// given, and the master file of users "\<application\>-users.ini", which every keeper of that
/// folder shares. Values are written in an exact encoding (see components/state/StateRules.h):
/// quoted, with "\" escapes for "\" and control characters, long values continued under KEY#2, ...
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "tenax/Diagnostic.h"
#include "tenax/StateEditor.h"
#include "tenax/tenaxqt_export.h"

class QWidget;

namespace Tenax {

class KeeperPrivate;

/// The options of a Keeper, given at construction.
struct TENAX_QT_EXPORT KeeperOptions {
  Q_GADGET

 public:
  /// Where the files go; empty: the application's configuration folder,
  /// QStandardPaths::AppConfigLocation ($XDG_CONFIG_HOME/\<organization\>/\<application\>/).
  /// A relative folder lies inside that folder ("prefs" is its "prefs/"), never in the current
  /// folder; one that leaves it ("..", "a/../..") is refused: the keeper keeps nothing and
  /// diagnostics() says why. An absolute folder is used as given.
  QString directory;
  /// Widgets not kept, with their children, by objectName.
  QStringList excludedNames;
  /// Save after changes have been quiet this long (ms), and under steady editing at the latest
  /// three times this long after the first change not yet saved; below 0: only on close, quit,
  /// signals and save(). Such a save reads the widgets and leaves its commit to the keeper's
  /// commit thread: the window goes on meanwhile, and saved() tells how it went once it ends.
  int saveOnChangeDelayMs = -1;
  /// Save and quit on SIGTERM and SIGINT (unless the application handles or ignores them).
  bool handleSignals = true;
  /// The master file of the users; a name without a folder lives in the directory. Empty:
  /// "\<application\>-users.ini", which every keeper of the folder shares: the same users and
  /// current user. A master file named here keeps the users of the keepers of this name.
  QString masterFile;
  /// When a dialog kept by a keeper keeps its values.
  enum class DialogValues {
    OnAccept,  ///< its values when it is accepted; its geometry however it finishes
    Always,    ///< its values and geometry however it finishes
  };
  Q_ENUM(DialogValues)
  /// For a keeper whose window is a QDialog: when its values are saved.
  DialogValues dialogValues = DialogValues::OnAccept;
  ///@{
  /// Beside the values, keep the captions of labels, buttons, group boxes and windows, the
  /// widgets' visibility, enabled state, background colour and font (with the text colour).
  /// With any of these on, named widgets of no kept kind are kept for their looks.
  bool keepCaptions = false;
  bool keepVisibility = false;
  bool keepEnabled = false;
  bool keepColors = false;
  bool keepFonts = false;
  ///@}
  /// Restore at construction and save on close, quit and signals. Off: only save() and
  /// restore() (and switchUser) read and write.
  bool autoSave = true;
  /// The role whose data names an item of an item view (its key), in the key column (0 unless
  /// the view's dynamic property "tenaxItemKeyColumn" says otherwise). A view's own
  /// "tenaxItemKeyRole" overrides it. Choose a role holding ids when display texts repeat.
  int itemKeyRole = Qt::DisplayRole;
  /// The role of the model's headerData that names a column of a header (its key), by which the
  /// header's widths, order, hidden columns and sort are kept. A view's dynamic property
  /// "tenaxColumnKeyRole" overrides it. Columns without distinct keys are kept by place.
  int columnKeyRole = Qt::DisplayRole;
  /// The version of the window's state, written in the state file (STATEVERSION) and given to
  /// QMainWindow::saveState and restoreState. A state stored by an older version is migrated
  /// (see migrate); one stored by a newer version is read where it reads, and the first save
  /// keeps that file beside the new one as "<state file>.v<stored version>".
  int stateVersion = 0;
  /// Sections that moved between versions: old path -> new path, paths of object names from the
  /// window ("box\\title" -> "split\\box\\title"). A path names the sections under it too: a
  /// container renamed moves all it held. Applied as the file is read; the next save writes the
  /// new paths and drops the old ones. A map with a cycle or chain, two old paths onto one new
  /// one or a path onto (or under) itself is refused whole at construction, with an error in
  /// diagnostics().
  QMap<QString, QString> renamed;
  /// Called once when the stored state is older than stateVersion (before anything is read),
  /// with the stored version and an editor over the stored sections; its edits and the new
  /// version are written at once when it returns true. When it returns false or throws, the file
  /// is left as it was, the window starts as built this session, nothing is saved over the file,
  /// and diagnostics() holds the error.
  std::function<bool(int storedVersion, StateEditor& state)> migrate;
};

/// Keeps the state of a plain Qt window across runs, per user.
///
/// The keeper is a child of its window and goes with it. A keeper whose window is a QDialog
/// saves when the dialog finishes (see KeeperOptions::dialogValues) and restores each time it is
/// shown again. Every keeper of one master file shares its users: a switch in one saves and
/// restores in all of them.
class TENAX_QT_EXPORT Keeper : public QObject {
  Q_OBJECT

 public:
  /// A widget with this dynamic property set to true is not kept, nor are its children.
  static constexpr const char* ExcludeProperty = "tenaxExclude";

  /// Restores the window's state from the current user's state file at once, before the window
  /// is shown; widgets made later are restored as they appear. The window is the keeper's
  /// parent. It may be any widget (a panel in a window): then what is under it is kept, and it
  /// saves when its window closes. An empty name is QCoreApplication::applicationName().
  explicit Keeper(QWidget* window, const QString& name = {}, const KeeperOptions& options = {});
  /// Commits a save on change still pending, and waits for the commit under way about two
  /// seconds at most (at exit, within the exit's three seconds), then leaves it to finish alone.
  ~Keeper() override;

  /// Keeps widget under key (the section "<name>\\key"), whatever its object name: for widgets
  /// made without one, or to keep a widget under a name of its own. It is restored at once.
  /// Refused with a warning (diagnostics()): no widget, an empty key or one holding "]" or a
  /// control character, a key or a widget kept already, a widget outside the window.
  void keep(QWidget* widget, const QString& key);

  /// Saves the whole state now and waits for its commit, and for any save on change under way
  /// before it, about two seconds at most in all; false when something was not saved (see
  /// diagnostics(); a disk that did not answer in time is reported so, and its commit is left
  /// to finish on its own).
  bool save();
  /// Restores it now, from the file as the last save left it; false when a stored value was
  /// skipped or a side file failed, or the commit under way did not end within about two
  /// seconds (nothing is restored then).
  bool restore();
  /// Every widget not kept and why, from a walk now, followed by what the last save and restore
  /// skipped or failed and the keep() calls refused.
  QList<Diagnostic> diagnostics() const;
  /// Drops the stored state at path (and under it) at the next save: for sections no widget
  /// takes any more that the application knows are gone (see NotKept::NoWidget).
  void forget(const QString& path);
  /// The full name of the state file in use; empty for a keeper refused when it was made.
  QString stateFile() const;
  /// The full name of the master file; empty for a keeper refused when it was made.
  QString masterFile() const;

  void setSaveOnChange(int delayMs);  ///< below 0: off
  /// The delay of save on change in milliseconds; below 0: off.
  int saveOnChangeDelay() const;
  /// Called after every save with its result (as saved()).
  void setSavedHandler(std::function<void(bool ok)> handler);

  /// --- reset: back to the window as the application built it ---
  /// What reset() puts back.
  enum class ResetScope {
    Layout,      ///< where windows, docks, tool bars, splitters and header sections are, and
                 ///< which pages are current (what "Reset layout" means); the values stay
    Everything,  ///< the whole state of the window
  };
  Q_ENUM(ResetScope)
  /// Puts the window back as the application built it, for scope, and saves that for the current
  /// user. The state replaced is kept aside first, as "<state file>.before-reset" beside the state
  /// file (the last reset's only; tenax-state import reads it too), for undoReset(). False when
  /// the state could not be kept aside or saved (diagnostics()); then nothing is reset.
  bool reset(ResetScope scope = ResetScope::Layout);
  /// Brings back the state the last reset replaced, from the copy kept aside, and saves it; the
  /// copy goes. False when there is none or it cannot be read.
  bool undoReset();
  /// The copy of the state the last reset replaced ("<state file>.before-reset").
  QString resetCopyFile() const;
  /// reset() in every keeper of the application whose files are in directory (empty: the
  /// application's configuration folder): a "Reset all windows". The number of keepers reset.
  static int resetAll(ResetScope scope = ResetScope::Layout, const QString& directory = {});

  /// --- users: one state file each, listed in the master file ---
  QStringList users() const;
  /// The current user; empty when none is chosen (the state file is then "<name>.ini").
  QString currentUser() const;
  /// Adds a user (blanks at the ends are dropped, the name stored in Unicode normal form C);
  /// false with a reason for an empty name, one already listed (ignoring case and normal form),
  /// one holding "/", "\", ":" or a control character, or one too long for a file name here.
  /// A user's state file is never the master file nor another user's.
  bool addUser(const QString& name, QString* error = nullptr);
  /// Removes a user from the list; the user's files stay. The current user cannot be removed.
  bool deleteUser(const QString& name, QString* error = nullptr);
  /// What switchUser does when the current user's state cannot be saved.
  enum class UnsavedState {
    Refuse,   ///< nothing is switched: false, with the reason
    Abandon,  ///< switched all the same: true, the reason in *error; the files stay as they were
  };
  Q_ENUM(UnsavedState)
  /// Saves the current user's state in every keeper of the master file, makes name (empty: no
  /// user) current and restores its state in each; a user without a state yet starts from the
  /// window as the application built it. Names match in any case and Unicode normal form. When a
  /// save fails, unsaved says what happens: by default nothing is switched; a user whose saves
  /// keep failing (a full disk, a file that cannot be written) can still be left with Abandon.
  bool switchUser(const QString& name, QString* error = nullptr,
                  UnsavedState unsaved = UnsavedState::Refuse);
  /// The selection dialog: choose, add and delete users; switches on OK. When the current
  /// state cannot be saved, the person is asked whether to switch all the same. True when
  /// switched.
  bool selectUser(QWidget* parent = nullptr);

 Q_SIGNALS:
  /// A save ended, its commit included (for a save on change, from the event loop once the
  /// commit thread is done); ok is false when something was not saved.
  void saved(bool ok);
  /// A restore ended; ok is false when a stored value was skipped or something failed.
  void restored(bool ok);
  /// The current user changed (empty: no user), by this keeper or another of its master file.
  void userChanged(const QString& user);
  /// The last two starts ended abnormally soon after the restore (within TENAX_CRASH_GUARD_MS,
  /// 10 s by default): the state was not restored but kept as keptAs ("<state file>.suspect", an
  /// export file that tenax-state import brings back), and the window starts as the application
  /// built it. Emitted from the event loop, so that a connection made after the keeper gets it;
  /// diagnostics() says it too.
  void recoveredFromCrash(const QString& keptAs);

 private:
  friend class KeeperPrivate;
  std::unique_ptr<KeeperPrivate> d;
};

}  // namespace Tenax
