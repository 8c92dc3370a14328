#pragma once
// Putting a window's kept state back to what the application builds, written once for the Qt
// keeper and the tenax-state tool: which kept keys are the layout (where windows, docks, tool
// bars, splitters and header sections are, and which page is current), and the two resets of a
// root section's state in a state file (its layout, or all of it).
#include <string>
#include <string_view>
#include <vector>

#include "tenax/platform/core/Exceptions.h"
#include "tenax/platform/ini/IniFiles.h"
#include "tenax/tenaxstate_export.h"

namespace Tenax::state {

// The layout keys: GEOMETRY, WINDOWSTATE, SCREEN, FRAME (windows), MAINWINDOWSTATE (docks and
// tool bars), SIZES (splitters), PAGEINDEX (tab widgets, stacks, tool boxes), COLWIDTHS,
// COLORDER, COLHIDDEN, SORTCOLUMN, SORTORDER (header sections); a piece KEY#2, KEY#3... of a
// long value is its key's.
TENAX_STATE_EXPORT bool IsLayoutKey(std::string_view Key);

// The machine-local layout keys, which an export may leave out: GEOMETRY, WINDOWSTATE, SCREEN,
// FRAME.
TENAX_STATE_EXPORT bool IsGeometryKey(std::string_view Key);
// Drops the machine-local keys of every section of Ini. The caller commits.
TENAX_STATE_EXPORT void DropGeometry(TIniFile& Ini);

// True when Section is Root's or one under it ("Root\...").
TENAX_STATE_EXPORT bool UnderRoot(std::string_view Section, std::string_view Root);
// The root sections of a state file that hold a save (SAVED=1, no "\" in the name), in file order.
TENAX_STATE_EXPORT std::vector<std::string> SavedRoots(TIniFile& Ini);

// Drops the layout keys of Root's sections in Ini; with Defaults, the layout keys Defaults holds
// for the same sections take their place. A section left with nothing but its KIND goes. Side
// files are untouched: no layout key names one. The caller commits.
TENAX_STATE_EXPORT void ResetLayout(TIniFile& Ini, const std::string& Root,
                                    TIniFile* Defaults = nullptr);

// Raised by ResetWhole when another process saved the window since Ini was read: nothing was
// reset; the caller may try again with a new accessor.
class TENAX_STATE_EXPORT EStateChanged : public Exception {
 public:
  using Exception::Exception;
};

// Erases Root's sections of the state file Ini (IniFileName as its owner names it), so that its
// owner starts from what the application builds: the side files they name go in the instant the
// commit replaces the state file (records of them, as a save leaves, until the next save);
// records of saves under way in other processes stay. Commits (waiting at most LockWaitMs).
TENAX_STATE_EXPORT void ResetWhole(TIniFile& Ini, const std::string& IniFileName,
                                   const std::string& Root, int LockWaitMs);

}  // namespace Tenax::state
