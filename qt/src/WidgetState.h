#pragma once
// The Qt face's per-kind rules and its walk over a tree of widgets: which widgets are kept,
// under which sections and keys, how each kind is written, read back and watched for changes.
// The keeper and any other container that keeps the widgets placed on it go through these.
#include <QList>
#include <QObject>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ini/IniFiles.h"
#include "state/SideFiles.h"
#include "tenax/Keeper.h"

namespace Tenax::detail {

struct Kind;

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
Walk WalkTree(QWidget* Root, const std::string& RootSection, const QStringList& ExcludedNames,
              bool Looks = false, const WalkExtras& Extras = {});

// The part of the walk from Root that is Top and what it holds (Top under Root): what a widget
// added later brings. Duplicates are found only among these.
Walk WalkBelow(QWidget* Root, const std::string& RootSection, QObject* Top,
               const QStringList& ExcludedNames, bool Looks = false, const WalkExtras& Extras = {});

// What a save needs beyond the open state file.
struct SaveContext {
  std::string stateFile;  // the state file's full name: its folder holds the side files
  std::string root;       // the root section
  std::map<std::string, std::string> previousSideFiles;  // section -> side file before the save
  std::vector<std::string> claimed;              // side files this save created (their paths)
  std::vector<tenax::state::TRemoval> replaced;  // side files to remove once committed
  std::map<std::string, std::string> written;    // section -> side file this save wrote
  tenax::state::TRecordsSeen seen;  // the records the state file held when the save began
  // Rich texts whose restore missed their side file and that are unchanged since: they keep
  // the side file the state file names, never replaced by what the widget shows instead.
  std::set<std::string> keepPrevious;
  // A save whose commit runs on another thread: the rich texts' bytes are made here (a document
  // is read on the GUI thread only), and their side files are claimed and written with the
  // commit (CommitRichTexts).
  struct RichText {
    std::string section, previous, path;
    QString className;  // for a report
    std::string bytes;
  };
  bool deferRichTexts = false;
  std::vector<RichText> richTexts;
  // Every wait of one save for another process's commit (claims and the state file's commit)
  // comes out of one budget, so that a folder held elsewhere holds the save up about 2 s.
  std::chrono::steady_clock::time_point waitUntil =
      std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int waitLeftMs() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        waitUntil - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
};

// The side files of the rich texts a deferred save left in Context, into Ini (the accessor the
// save wrote): each claimed, written and named by SAVEFILE. One that fails is reported, as
// SaveKept reports, and the rest go on; false when one failed. Claims end with EndClaim on
// Context.claimed once the commit is done.
bool CommitRichTexts(TIniFile& Ini, SaveContext& Context, QList<Diagnostic>& Report);
// True when the walk keeps a rich text (a side file).
bool HasRichTexts(const Walk& W);
// Before the state file is emptied: the side files the kept rich texts named.
void RememberSideFiles(TIniFile& Ini, const Walk& W, SaveContext& Context);
// Writes every kept widget's section (KIND first) into sections the caller has emptied (the
// keeper replaces the file whole). A widget that fails is reported and the rest
// go on; false when one failed.
bool SaveKept(TIniFile& Ini, const Walk& W, SaveContext& Context, QList<Diagnostic>& Report,
              const Looks& L = {});
// One attempt of a restore that must come from one save whole: a side file gone since the state
// file was read (another process's save superseded it) ends an attempt that is not the last
// with StateReplaced, and the caller starts again.
struct RestoreAttempt {
  bool last = true;
  bool sideFileRead = false;     // set when a side file was read: the state file must not change
  std::set<std::string> missed;  // sections of rich texts whose side file the last attempt missed
};
struct StateReplaced {};
// Reads every kept widget's section back. A value whose kind changed or that does not read is
// skipped whole and reported; false when one was.
bool RestoreKept(TIniFile& Ini, const Walk& W, QList<Diagnostic>& Report, const Looks& L = {},
                 RestoreAttempt* Attempt = nullptr);
// Calls Changed whenever a kept widget's value changes (the connections live as long as
// Context and the widgets).
void WatchKept(const Walk& W, QObject* Context, const std::function<void()>& Changed);

// A top-level window's geometry in its section: GEOMETRY (the normal geometry: x,y,width,height),
// WINDOWSTATE (Normal, Maximized or FullScreen), SCREEN (the screen's name) and FRAME (the frame
// margins of a shown window: left,top,right,bottom).
void SaveWindowGeometry(QWidget* Window, TIniFile& Ini, const std::string& Section);
// Restores it, fitted to the screens present now: on the screen it overlaps most (the one of
// its name, or the primary one, when it overlaps none), shrunk to that screen's available area
// and moved wholly onto it, frame included. False, and the window untouched, when the stored values
// do not read.
bool RestoreWindowGeometry(QWidget* Window, TIniFile& Ini, const std::string& Section,
                           QList<Diagnostic>& Report);
// The fitting alone: Rect on the screen areas given (available geometries).
QRect FitToScreens(const QRect& Rect, const QList<QRect>& Areas, int PreferredArea);

}  // namespace Tenax::detail
