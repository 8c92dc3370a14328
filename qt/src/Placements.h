#pragma once
// Where a top-level window was, per arrangement of screens: a laptop docked and undocked each
// get their own placement of the window back. All of it lives in the window's own section.
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ini/IniFiles.h"
#include "tenax/Diagnostic.h"

namespace Tenax::detail {

// The screens present, and whether the platform lets a program place its top-level windows.
struct Display {
  struct Screen {
    QString name;
    QRect geometry, available;
  };
  QList<Screen> screens;  // in the platform's order
  int primary = 0;
  bool canPlace = true;
  // The arrangement: every screen's name and geometry, in an order of their own (not the
  // platform's, which may change from one start to the next).
  QString arrangement() const;
  // Now, from Qt (or from what a test stands in).
  static Display current();
};

// False on platforms where a program neither learns nor sets its windows' positions (Wayland).
bool canPlaceWindows(const QString& platformName);

// Tests stand in for the screens and the platform; an empty function gives the real ones back.
void setDisplayForTesting(std::function<Display()> display);

// One placement of a window: its normal geometry, maximised or full screen, the screen it was
// on, the frame around it, and the arrangement it was saved in.
struct Placement {
  QString arrangement;  // empty: not known (saved before arrangements were kept)
  QRect geometry;
  Qt::WindowState state = Qt::WindowNoState;
  QString screen;
  std::optional<QMargins> frame;
  bool placed = true;  // false: saved where windows cannot be placed, the size alone is known
};

// The arrangements kept per window, the latest among them; the least recently saved one goes.
inline constexpr int kMaxArrangements = 8;

// A window's placements as its section holds them: the latest (GEOMETRY, WINDOWSTATE, SCREEN,
// FRAME, SCREENS, PLACED) and those of other arrangements (PLACEMENT1..7, the most recent first).
struct Placements {
  std::optional<Placement> latest;
  std::vector<Placement> others;
  // The placement saved in Arrangement, if any.
  const Placement* in(const QString& arrangement) const;
};

// Reads them; whatever does not read (a damaged placement, an arrangement stored twice, more
// than the bound) is skipped and, with Report, reported for Window (a class name).
Placements readPlacements(TIniFile& ini, const std::string& section, const QString& window,
                          QList<Diagnostic>* report);
// Writes them, and empties the slots of placements that are no more.
void writePlacements(TIniFile& ini, const std::string& section, const Placements& p);

}  // namespace Tenax::detail
