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
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "tenax/Diagnostic.h"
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
  QString directory;
  /// Widgets not kept, with their children, by objectName.
  QStringList excludedNames;
  /// Save after changes have been quiet this long (ms); below 0: only on close, quit, signals
  /// and save(). Such a save reads the widgets and leaves its commit to the keeper's commit
  /// thread: the window goes on meanwhile, and saved() tells how it went once it ends.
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
  ~Keeper() override;

  /// Keeps widget under key (the section "<name>\\key"), whatever its object name: for widgets
  /// made without one, or to keep a widget under a name of its own. It is restored at once.
  /// Refused with a warning (diagnostics()): no widget, an empty key or one holding "]" or a
  /// control character, a key or a widget kept already, a widget outside the window.
  void keep(QWidget* widget, const QString& key);

  /// Saves the whole state now and waits for its commit, and for any save on change under way
  /// before it; false when something was not saved (see diagnostics()).
  bool save();
  /// Restores it now, from the file as the last save left it; false when a stored value was
  /// skipped or a side file failed.
  bool restore();
  /// Every widget not kept and why, from a walk now, followed by what the last save and restore
  /// skipped or failed and the keep() calls refused.
  QList<Diagnostic> diagnostics() const;
  /// The full name of the state file in use.
  QString stateFile() const;
  /// The full name of the master file.
  QString masterFile() const;

  void setSaveOnChange(int delayMs);  ///< below 0: off
  /// The delay of save on change in milliseconds; below 0: off.
  int saveOnChangeDelay() const;
  /// Called after every save with its result (as saved()).
  void setSavedHandler(std::function<void(bool ok)> handler);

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

 private:
  friend class KeeperPrivate;
  std::unique_ptr<KeeperPrivate> d;
};

}  // namespace Tenax
