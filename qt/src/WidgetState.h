#pragma once
// The Qt face's per-kind rules and its walk over a tree of widgets: which widgets are kept,
// under which sections and keys, how each kind is written, read back and watched for changes.
// The keeper and any other container that keeps the widgets placed on it go through these.
#include <QList>
#include <QObject>
#include <QWidget>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Placements.h"
#include "ini/IniFiles.h"
#include "state/SaveProtocol.h"
#include "tenax/Keeper.h"

namespace Tenax::detail {

namespace st = Tenax::state;

struct Kind;

// Whether o is top or under it, across windows.
inline bool isUnder(const QObject* o, const QObject* top) {
  for (; o; o = o->parent())
    if (o == top) return true;
  return false;
}

// A widget (or checkable action) that the walk keeps, and its section.
struct Kept {
  QObject* object;
  const Kind* kind;
  std::string section;  // Root, or Root\path
  std::size_t pathAt;   // where the path begins in the section
  // The object names from the root, joined by "\"; "" for the root.
  std::string_view path() const { return std::string_view(section).substr(pathAt); }
};

struct Walk {
  std::vector<Kept> kept;
  // Named windows under the root (a QWidget with Qt::Window, a dialog), whose geometry is kept
  // in their own sections.
  std::vector<std::pair<QWidget*, std::string>> windows;
  QList<Diagnostic> notKept;
  int itemKeyRole = Qt::DisplayRole;  // the application's key role of items in item views
  int stateVersion = 0;               // KeeperOptions::stateVersion
  // KeeperOptions::columnKeyRole
  int columnKeyRole = Qt::DisplayRole;
  // Sections whose stored values did not read: a save leaves them as stored (carried over) until
  // their widget changes.
  const std::set<std::string>* held = nullptr;
  bool isHeld(const std::string& section) const { return held && held->count(section); }
};

// What a walk is told beyond the root and the names excluded.
struct WalkExtras {
  // Widgets kept under a key of their own (Keeper::keep), whatever their names: the section is
  // Root\key.
  const std::vector<std::pair<const QObject*, QString>>* keys = nullptr;
  // Windows under the root that another keeper keeps: neither they nor what they hold are
  // walked.
  std::function<bool(const QWidget*)> keptElsewhere;
  // The application's key role of items in item views.
  int itemKeyRole = Qt::DisplayRole;
  int stateVersion = 0;  // KeeperOptions::stateVersion
  // KeeperOptions::columnKeyRole
  int columnKeyRole = Qt::DisplayRole;
};

// What is kept of how the widgets look, beside their values: captions (the texts of labels and
// buttons, the titles of group boxes and windows), visibility, enabled state, background colour
// and font (with the text colour), under the panel's keys. What is off is neither written nor
// read.
struct Looks {
  bool captions = false, visibility = false, enabled = false, colors = false, fonts = false;
  bool any() const { return captions || visibility || enabled || colors || fonts; }
};

// Walks Root and everything under it. The root itself is kept under RootSection (a main
// window's docks and tool bars); the rest under RootSection\path.
// With Looks, named widgets of no kept kind (labels, plain buttons, frames) are kept too, for
// their looks alone.
// Unnamed widgets of a kept kind are reported by the path of their nearest named ancestor, their
// class and their place among the unnamed widgets of that class there ("dock\QLineEdit#2").
Walk walkTree(QWidget* root, const std::string& rootSection, const QStringList& excludedNames,
              bool looks = false, const WalkExtras& extras = {});

// The part of the walk from Root that is Top and what it holds (Top under Root): what a widget
// added later brings. Duplicates are found only among these.
Walk walkBelow(QWidget* root, const std::string& rootSection, QObject* top,
               const QStringList& excludedNames, bool looks = false, const WalkExtras& extras = {});

// One save of a window: made on the GUI thread (the widgets read, and the rich texts' bytes
// made: a document is read on the GUI thread only), committed on either (the rich texts' side
// files claimed and written, the state file committed).
struct SaveJob {
  SaveJob(std::string stateFile, std::string root)
      : protocol(std::move(stateFile), std::move(root)) {}
  st::TStateSave protocol;
  // Rich texts whose restore missed their side file and that are unchanged since: they keep
  // the side file the state file names, never replaced by what the widget shows instead.
  std::set<std::string> keepPrevious;
  struct RichText {
    std::string section, path;
    QString className;  // for a report
    std::string bytes;
  };
  std::vector<RichText> richTexts;  // their side files are written with the commit
  QString className;                // the window's, for a report
  QList<Diagnostic> report;         // what failed in the commit
  bool ok = true;                   // every widget saved and the file committed
  bool committed = false;
  bool mayBeFree = false;  // no rich text, no record kept or written
  // Sections of the file that no widget of the walk took, carried over unchanged.
  std::vector<std::string> carried;
  // What the large values (plain texts) of the save take in the state file so far: one too
  // large for what is left fails alone, and the file stays one the reader takes.
  std::size_t largeBytes = 0;
  std::string damagedCopy;  // where the commit kept the damaged file it replaced, or ""
};

// True when the window was shown this session: only then is its geometry the user's.
bool wasShown(const QWidget* window);
// True when the walk keeps a rich text (a side file).
bool hasRichTexts(const Walk& w);
// Reads the window Window (kept under the root section Root) into Ini for Job, replacing the
// file whole: what no widget of the walk took this time (a tab not built, a window not made) is
// carried over unchanged for a bounded time (st::TCarryOver), and listed in Job.carried; a
// window not shown keeps its stored geometry. Side files of saves cut short go with this save,
// claims of saves under way elsewhere stay.
// RecordsFree: Ini is known to hold no side-file record. A widget that fails is reported and the
// rest go on; false when one failed.
bool saveWindow(TIniFile& ini, QWidget* window, const std::string& root, const Walk& w,
                SaveJob& job, QList<Diagnostic>& report, const Looks& l, bool recordsFree);
// The geometries alone: of Window when it is a window, and of the windows under it.
void saveGeometries(TIniFile& ini, QWidget* window, const std::string& root, const Walk& w);
// The same over the placements the windows' sections held before the file was emptied.
void saveGeometries(TIniFile& ini, QWidget* window, const std::string& root, const Walk& w,
                    const std::map<std::string, Placements>& before);
// What the sections of Window (when a window) and the windows under it hold.
std::map<std::string, Placements> placementsOf(TIniFile& ini, QWidget* window,
                                               const std::string& root, const Walk& w);
// Writes every kept widget's section (KIND first) into sections the caller has emptied. A widget
// that fails is reported and the rest go on; false when one failed.
bool saveKept(TIniFile& ini, const Walk& w, SaveJob& job, QList<Diagnostic>& report,
              const Looks& l = {});
// The side files of the rich texts the save left in Job: each claimed, written and named by
// SAVEFILE (waiting until Wait). One that fails is reported in Job.report and the rest go on.
void writeRichTexts(TIniFile& ini, SaveJob& job, const st::TDeadline& wait);
// The part of a save that waits for the disk: the rich texts' side files, the merge with what
// other processes wrote meanwhile, the commit (waiting until Wait). On any one thread at a time;
// touches no widget. Claims end with it, committed or not.
void commitSave(TIniFile& ini, SaveJob& job, const st::TDeadline& wait);

// Reads back what W holds from Ini: the geometry of Window (when given and a window), under
// Root, and of the windows under it, and every kept widget. A value whose kind changed or that
// does not read is skipped whole and reported; false when one was. Within a restore's Attempt, a
// rich text whose side file the last attempt missed is noted in Missed.
// With Defaults, Ini holds the window as the application built it (see Reader::defaults).
bool restoreWindow(TIniFile& ini, QWidget* window, const std::string& root, const Walk& w,
                   QList<Diagnostic>& report, const Looks& l = {},
                   st::TRestoreAttempt* attempt = nullptr, std::set<std::string>* missed = nullptr,
                   bool defaults = false);
// Calls Changed whenever a kept widget's value changes (the connections live as long as
// Context and the widgets).
void watchKept(const Walk& w, QObject* context, const std::function<void()>& changed);

// A top-level window's placement in its section, per arrangement of screens (Placements.h):
// the latest as GEOMETRY (the normal geometry: x,y,width,height), WINDOWSTATE (Normal, Maximized
// or FullScreen), SCREEN (the screen's name), FRAME (the frame margins of a shown window:
// left,top,right,bottom) and SCREENS (the arrangement), those of other arrangements as
// PLACEMENT1..7. Where windows cannot be placed, the position stored stays.
void saveWindowGeometry(QWidget* window, TIniFile& ini, const std::string& section);
// The same over the placements the section held before the file was emptied.
void saveWindowGeometry(QWidget* window, TIniFile& ini, const std::string& section,
                        const Placements& before);
// Restores the placement of the arrangement present, else the latest; either fitted to the
// screens present now: on the screen it overlaps most (the one of its name, or the primary one,
// when it overlaps none), shrunk to that screen's available area and moved wholly onto it, frame
// included. Where windows cannot be placed, the size and state alone. False when a stored value
// does not read (reported, and skipped); the window is untouched when none reads.
bool restoreWindowGeometry(QWidget* window, TIniFile& ini, const std::string& section,
                           QList<Diagnostic>& report);
// The fitting alone: Rect on the screen areas given (available geometries).
QRect fitToScreens(const QRect& rect, const QList<QRect>& areas, int preferredArea);

}  // namespace Tenax::detail
