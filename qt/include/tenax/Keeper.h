#pragma once
/// \file
/// Tenax::Keeper keeps the state of a plain Qt window across runs, per user, in the same INI state
/// files, side files and master file as the state-keeping panel, with the same crash safety.
///
///   QApplication app(argc, argv);
///   MainWindow w;
///   Tenax::Keeper keeper(&w, "notes");   // restores now; saves on close, quit and SIGTERM
///   w.show();
///   return app.exec();
///
/// What is kept: every widget with an objectName under the window whose kind the keeper knows
/// (value widgets through their USER property, check states, combo boxes, rich and plain texts,
/// item widgets, headers, pages, splitters, the main window's docks and tool bars; any item
/// view's current item, selection, expanded items and scroll position, by the keys of its items,
/// applied as a lazy model's rows arrive) and the window's geometry. Each is keyed by the path of
/// object names from the window. diagnostics() lists what is not kept and why.
///
/// Files: the state file "<name>.ini" (or "<name>-<user>.INI" for a user) and the master file
/// "<name>-users.ini" in $XDG_CONFIG_HOME/tenax/ or the directory given. Values are written in an
/// exact encoding (see components/state/StateRules.h): quoted, with "\" escapes for "\" and
/// control characters, long values continued under KEY#2, KEY#3, ...
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace Tenax {

/// Why a widget, or a value stored for it, is not kept.
enum class NotKept {
  NoName,         ///< a widget of a kept kind without a usable objectName
  DuplicateName,  ///< a second widget with the same path of names (names match ignoring case)
  Excluded,       ///< by the exclusion list or the exclusion property, with its children
  UnknownKind,    ///< a named widget the keeper has nothing to keep of (labels, containers, ...)
  KindChanged,    ///< restore: the stored value belongs to another kind of widget
  Unparsable,     ///< restore: the stored value does not read as a value of the widget
  Failed,         ///< a save or restore of the widget failed (a side file, the state file)
  /// restore: two items of an item view with the same key under one parent; the first is taken
  DuplicateKey,
};
/// The reason in words.
QString toString(NotKept Reason);

/// A widget, or a value stored for one, that is not kept, and why.
struct Diagnostic {
  QString path;       ///< the path of object names, or the parent's path and the class
  QString className;  ///< the widget's class
  /// Why it is not kept.
  NotKept reason;
  /// More about it (the key skipped, the error met), possibly empty.
  QString detail;
};

/// The options of a Keeper, given at construction.
struct KeeperOptions {
  /// Where the files go; empty: $XDG_CONFIG_HOME/tenax/ (or ~/.config/tenax/).
  QString directory;
  /// Widgets not kept, with their children, by objectName.
  QStringList excludedNames;
  /// Save after changes have been quiet this long (ms); below 0: only on close, quit, signals
  /// and save().
  int saveOnChangeDelayMs = -1;
  /// Save and quit on SIGTERM and SIGINT (unless the application handles or ignores them).
  bool handleSignals = true;
  /// The master file of the users; a name without a folder lives in the directory. Empty:
  /// "<name>-users.ini".
  QString masterFile;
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
class Keeper {
 public:
  /// A widget with this dynamic property set to true is not kept, nor are its children.
  static constexpr const char* ExcludeProperty = "tenaxExclude";

  /// Restores the window's state from the current user's state file at once, before the window
  /// is shown. The keeper lives no longer than the window. The window may be any widget (a
  /// panel in a window): then what is under it is kept, and it saves when its window closes.
  Keeper(QWidget* window, const QString& name, const KeeperOptions& options = {});
  ~Keeper();
  Keeper(const Keeper&) = delete;
  Keeper& operator=(const Keeper&) = delete;

  /// Saves the whole state now; false when something was not saved (see diagnostics()).
  bool save();
  /// Restores it now; false when a stored value was skipped or a side file failed.
  bool restore();
  /// Every widget not kept and why, from a walk now, followed by what the last save and restore
  /// skipped or failed.
  QList<Diagnostic> diagnostics() const;
  /// The full name of the state file in use, and of the master file.
  QString stateFile() const;
  /// The full name of the master file.
  QString masterFile() const;

  void setSaveOnChange(int delayMs);  ///< below 0: off
  /// The delay of save on change in milliseconds; below 0: off.
  int saveOnChangeDelay() const;
  /// Called after every save with its result.
  void setSavedHandler(std::function<void(bool ok)> handler);

  /// --- users: one state file each, listed in the master file ---
  QStringList users() const;
  /// The current user; empty when none is chosen (the state file is then "<name>.ini").
  QString currentUser() const;
  /// Adds a user (blanks at the ends are dropped); false with a reason for an empty name, one
  /// already listed (ignoring case), or one holding "/", "\", ":" or a control character.
  bool addUser(const QString& name, QString* error = nullptr);
  /// Removes a user from the list; the user's files stay. The current user cannot be removed.
  bool deleteUser(const QString& name, QString* error = nullptr);
  /// Saves the current user's state, makes name (empty: no user) current and restores its state.
  /// When the save fails nothing is switched: false, with the reason.
  bool switchUser(const QString& name, QString* error = nullptr);
  /// The selection dialog: choose, add and delete users; switches on OK. True when switched.
  bool selectUser(QWidget* parent = nullptr);

  struct Impl;

 private:
  std::unique_ptr<Impl> d;
};

}  // namespace Tenax
