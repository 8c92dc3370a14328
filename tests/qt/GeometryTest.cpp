// Window geometry: kept with the window state, and fitted to the screens present at restore.
#include <QDialog>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>
#include <QWidget>

#include "KeeperFixture.h"
#include "WidgetState.h"

namespace {

using Tenax::detail::Display;
using Tenax::detail::fitToScreens;

// The areas are tried without a window or a display. Position gives way before size: a window that
// fits is moved, and one larger than its area is cut to it.
TEST(fitToScreens, PutsAWindowWhollyOnAScreenThatIsThere) {
  // The second area begins at x 1920, where the first ends, so a window from 1800 to 2600 has 120
  // columns on the left one and 680 on the right one, and goes right.
  const QRect left(0, 0, 1920, 1050), right(1920, 0, 1280, 1000);
  struct {
    const char* name;
    QRect saved;
    QList<QRect> areas;
    // Index into areas, for a window that overlaps none of them. With 1, the window at 9000,9000
    // is pulled to the far corner of the right area: x = 1920 + 1280 - 300 = 2900, y = 1000 - 200
    // = 800.
    int preferred;
    QRect expected;
  } cases[] = {
      {"inside stays", {100, 100, 800, 600}, {left}, 0, {100, 100, 800, 600}},
      {"on a screen that is gone", {2100, 200, 800, 600}, {left}, 0, {1120, 200, 800, 600}},
      {"far off to the left and up", {-5000, -300, 400, 300}, {left}, 0, {0, 0, 400, 300}},
      {"larger than the area", {-10, -10, 4000, 3000}, {left}, 0, {0, 0, 1920, 1050}},
      {"across two screens goes to the one it overlaps most",
       {1800, 100, 800, 600},
       {left, right},
       0,
       {1920, 100, 800, 600}},
      {"overlapping none goes to the preferred screen",
       {9000, 9000, 300, 200},
       {left, right},
       1,
       {2900, 800, 300, 200}},
      {"partly below the bottom", {100, 900, 400, 400}, {left}, 0, {100, 650, 400, 400}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fitToScreens(c.saved, c.areas, c.preferred), c.expected) << c.name;
}

TEST_F(KeeperTest, AMaximisedWindowComesBackMaximisedWithItsNormalGeometry) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Small enough to lie inside the 800x800 offscreen screen, so fitting leaves it alone and the
  // last comparison can be exact.
  const QRect normal(area.x() + 40, area.y() + 30, 500, 350);
  {
    QWidget w;
    // Set before the window is maximised, so that Qt has a normal geometry to remember and the
    // keeper one to save.
    w.setGeometry(normal);
    w.show();
    w.showMaximized();
    Tenax::Keeper k(&w, "geo", Options());
    ASSERT_TRUE(k.save());
  }
  QWidget w;
  Tenax::Keeper k(&w, "geo", Options());
  EXPECT_TRUE(w.windowState() & Qt::WindowMaximized) << "set before the first show";
  w.show();
  EXPECT_TRUE(w.isMaximized());
  // Leaving the maximised state shows whether the normal geometry came back too, not just the
  // state.
  w.showNormal();
  EXPECT_EQ(w.geometry(), normal);
}

TEST_F(KeeperTest, BadGeometryIsSkippedAndTheWindowLeftAlone) {
  {
    TIniFile ini(File("geo.ini"));
    ini.WriteString("geo", "SAVED", "1");
    // Four numbers that parse, but with a width of -5: the value as a whole is refused, and 10,20
    // is not used as a position either.
    ini.WriteString("geo", "GEOMETRY", "10,20,-5,40");
    ini.UpdateFile();
  }
  QWidget w;
  // Set before the keeper is made, since making it restores: whatever it applied would show as a
  // change here.
  w.setGeometry(50, 60, 300, 200);
  Tenax::Keeper k(&w, "geo", Options());
  EXPECT_EQ(w.geometry(), QRect(50, 60, 300, 200));
  // An ASSERT, because the next line indexes the list and must not run on an empty one.
  ASSERT_EQ(k.diagnostics().size(), 1);
  EXPECT_EQ(k.diagnostics()[0].reason, Tenax::NotKept::Unparsable);
}

// --- placements per arrangement of screens ---

Display::Screen Screen(const char* name, QRect geometry) {
  // The same rectangle serves as the full and the available geometry, so no room is lost to panels
  // and expected positions follow from the screen sizes alone.
  return {QString::fromUtf8(name), geometry, geometry};
}
const Display::Screen kLaptop = Screen("eDP-1", {0, 0, 1920, 1200});
// Covers x 1920 to 4479, right of the laptop, so the windows placed at x 2200 or more in these
// tests lie wholly on it.
const Display::Screen kMonitor = Screen("HDMI-1", {1920, 0, 2560, 1440});
// The same output, now a projector above the laptop: another arrangement.
const Display::Screen kProjector = Screen("HDMI-1", {0, -1080, 1920, 1080});

// With canPlace false the screens are the same, but the keeper is told that window positions
// cannot be set or trusted.
Display Screens(QList<Display::Screen> s, bool canPlace = true) {
  Display d;
  d.screens = std::move(s);
  d.canPlace = canPlace;
  return d;
}

// The keeper sees the screens a test says, the real offscreen screen being one of 800x800.
class ArrangementTest : public KeeperTest {
 protected:
  void Use(const Display& d) {
    // The lambda holds its own copy, so a temporary can be passed to Use and the display still
    // answers when a keeper asks later.
    Tenax::detail::setDisplayForTesting([d] { return d; });
  }
  // The override is set through a free function and would outlast the fixture; an empty one keeps
  // it from reaching the next test.
  void TearDown() override { Tenax::detail::setDisplayForTesting({}); }

  // A window placed by the user in the display of now, then saved.
  void SaveAt(const Display& d, const QRect& normal, Qt::WindowState state = Qt::WindowNoState) {
    Use(d);
    QWidget w;
    // Made before the geometry is set: what it restores from an earlier save is then overwritten
    // by the placement under test.
    Tenax::Keeper k(&w, "geo", Options());
    w.setGeometry(normal);
    w.show();
    // Maximised after the normal geometry is set and shown, so both are there to save.
    if (state != Qt::WindowNoState) w.setWindowState(state);
    // A failed ASSERT leaves this helper, not the test that called it; the test goes on with
    // whatever the file holds.
    ASSERT_TRUE(k.save());
  }
  struct Restored {
    QRect normal;
    Qt::WindowStates state;
  };
  Restored RestoreIn(const Display& d) {
    Use(d);
    QWidget w;
    Tenax::Keeper k(&w, "geo", Options());
    w.show();
    // Every restore through this helper must also be free of diagnostics. It is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(k.diagnostics().isEmpty()) << Lines(k.diagnostics()).join("; ").toStdString();
    // For a maximised window geometry() would be the maximised one, so the normal geometry is
    // preferred where Qt has one.
    return {w.normalGeometry().isValid() ? w.normalGeometry() : w.geometry(), w.windowState()};
  }
  std::string Stored(const std::string& key) {
    TIniFile ini(File("geo.ini"));
    // The default tells a missing key from one that is there but empty; the cancelled dialog test
    // depends on the difference.
    return ini.ReadString("geo", key, "<none>");
  }
};

TEST_F(ArrangementTest, EachArrangementGetsItsOwnPlacementBack) {
  const Display docked = Screens({kLaptop, kMonitor}), laptop = Screens({kLaptop}),
                presenting = Screens({kLaptop, kProjector}),
                swapped = Screens({kMonitor, kLaptop});  // the platform lists them otherwise
  // The first lies on the monitor and off the laptop's screen; the second lies on the laptop's
  // screen, so it needs no fitting in any arrangement that has the laptop at 0,0.
  const QRect onMonitor(2200, 150, 800, 600), onLaptop(100, 80, 700, 500);
  // The expected x below is 1118, not 1120, because the 2 pixel window frame must fit as well:
  // 1920 - 800 - 2.
  SaveAt(docked, onMonitor);
  // Undocked: the docked placement, fitted to the laptop's screen.
  EXPECT_EQ(RestoreIn(laptop).normal, QRect(1118, 150, 800, 600));
  // From here the file holds two placements, and the laptop's is the latest, which is what an
  // unknown arrangement takes.
  SaveAt(laptop, onLaptop);
  struct {
    const char* name;
    Display display;
    QRect expected;
  } cases[] = {
      {"docked again: back on the monitor", docked, onMonitor},
      {"the same screens listed in another order", swapped, onMonitor},
      {"undocked again", laptop, onLaptop},
      {"a new arrangement takes the latest placement, fitted", presenting, onLaptop},
  };
  for (const auto& c : cases) EXPECT_EQ(RestoreIn(c.display).normal, c.expected) << c.name;
}

TEST_F(ArrangementTest, AWindowMaximisedOnTheSecondScreenComesBackMaximisedThere) {
  const Display docked = Screens({kLaptop, kMonitor}), laptop = Screens({kLaptop});
  const QRect normal(2400, 300, 900, 700);
  SaveAt(docked, normal, Qt::WindowMaximized);
  // Makes the laptop's placement the latest, so the docked one has to be found by its arrangement
  // and not by being last.
  SaveAt(laptop, {50, 50, 600, 400});
  const Restored r = RestoreIn(docked);
  EXPECT_TRUE(r.state & Qt::WindowMaximized);
  EXPECT_EQ(r.normal, normal);
}

TEST_F(ArrangementTest, TheLeastRecentlySavedArrangementGoesPastTheBound) {
  const int bound = Tenax::detail::kMaxArrangements;
  // Monitors of bound + 1 sizes: as many arrangements, saved one after the other.
  const auto arrangement = [](int i) {
    // Name and position stay the same and just the width changes, 1000, 1100, 1200 and so on, so
    // the size alone must set arrangements apart.
    return Screens({kLaptop, Screen("DP-1", {1920, 0, 1000 + 100 * i, 1000})});
  };
  // Each placement is shifted by 10 pixels from the one before, so one handed to the wrong
  // arrangement shows; all fit their monitor.
  const auto placed = [](int i) { return QRect(1950 + 10 * i, 20 + 10 * i, 500, 400); };
  // Inclusive, hence bound + 1 saves: one more than is kept, which pushes out arrangement 0.
  for (int i = 0; i <= bound; ++i) SaveAt(arrangement(i), placed(i));
  // The first went: it takes the latest, fitted to its screens.
  EXPECT_EQ(RestoreIn(arrangement(0)).normal, QRect(1950 + 10 * bound, 20 + 10 * bound, 500, 400));
  for (int i = 1; i <= bound; ++i) EXPECT_EQ(RestoreIn(arrangement(i)).normal, placed(i)) << i;
  // The latest placement has keys of its own and the numbered slots hold the others, so a full
  // file ends at PLACEMENT(bound - 1).
  EXPECT_NE(Stored("PLACEMENT" + std::to_string(bound - 1)), "<none>");
  EXPECT_EQ(Stored("PLACEMENT" + std::to_string(bound)), "<none>");
}

TEST_F(ArrangementTest, AFileOfOnePlacementRestoresAsBeforeAndIsWrittenInTheNewForm) {
  {
    TIniFile ini(File("geo.ini"));
    // The form with a single placement: a SCREEN name, but no SCREENS key to say which arrangement
    // it belongs to.
    ini.WriteString("geo", "SAVED", "1");
    ini.WriteString("geo", "GEOMETRY", "2200,150,800,600");
    ini.WriteString("geo", "WINDOWSTATE", "Maximized");
    ini.WriteString("geo", "SCREEN", "\"HDMI-1\"");
    ini.UpdateFile();
  }
  const Display docked = Screens({kLaptop, kMonitor});
  Restored r = RestoreIn(docked);
  EXPECT_EQ(r.normal, QRect(2200, 150, 800, 600));
  EXPECT_TRUE(r.state & Qt::WindowMaximized);
  SaveAt(docked, {2300, 200, 800, 600});
  // One save is enough to write the arrangement beside the placement.
  EXPECT_EQ(QString::fromStdString(Stored("SCREENS")), docked.arrangement());
  // The placement of no known arrangement is superseded, not kept as another.
  EXPECT_EQ(Stored("PLACEMENT1"), "<none>");
}

// The names cover a suffix after "wayland" and capitals, so neither an exact nor a case-sensitive
// comparison would pass.
TEST(canPlaceWindows, IsFalseOnWaylandAlone) {
  struct {
    const char* platform;
    bool canPlace;
  } cases[] = {{"xcb", true},      {"offscreen", true},    {"windows", true},
               {"wayland", false}, {"wayland-egl", false}, {"Wayland-XComposite-EGL", false}};
  for (const auto& c : cases)
    EXPECT_EQ(Tenax::detail::canPlaceWindows(c.platform), c.canPlace) << c.platform;
}

TEST_F(ArrangementTest, WhereWindowsCannotBePlacedOnlyTheSizeAndStateAreKept) {
  // Both displays have the same screens and differ in canPlace alone, so they share one stored
  // placement.
  const Display docked = Screens({kLaptop, kMonitor}),
                wayland = Screens({kLaptop, kMonitor}, false);
  const QRect onMonitor(2200, 150, 800, 600);
  SaveAt(docked, onMonitor);
  {
    Use(wayland);
    QWidget w;
    w.move(10, 10);  // where the compositor would put it
    Tenax::Keeper k(&w, "geo", Options());
    w.show();
    EXPECT_EQ(w.size(), QSize(800, 600));
    // The stored x is 2200; staying under 100 shows that the size was applied without the
    // position.
    EXPECT_LT(w.x(), 100) << "resized, not moved";
    // The user makes it larger and maximises it; the position Qt tells means nothing.
    w.setGeometry(0, 0, 1000, 650);
    w.setWindowState(Qt::WindowMaximized);
    // Must update size and state while keeping the stored 2200,150, not the 0,0 the window now
    // reports.
    ASSERT_TRUE(k.save());
  }
  const Restored r = RestoreIn(docked);
  // Position from the first save, size from the second.
  EXPECT_EQ(r.normal, QRect(2200, 150, 1000, 650)) << "the position stored where it could be";
  EXPECT_TRUE(r.state & Qt::WindowMaximized);
}

TEST_F(ArrangementTest, ASizeSavedWhereWindowsCannotBePlacedIsCentredWhereTheyCan) {
  const Display laptop = Screens({kLaptop}), wayland = Screens({kLaptop}, false);
  SaveAt(wayland, {0, 0, 600, 400});
  // Marks the stored position as one that was never real, so that a later restore does not put the
  // window at 0,0.
  EXPECT_EQ(Stored("PLACED"), "0");
  EXPECT_EQ(RestoreIn(laptop).normal.size(), QSize(600, 400));
  const QRect r = RestoreIn(laptop).normal;
  // For 600x400 on 1920x1200 that is a top left corner of 660,400; both centres come out as
  // 959,599.
  EXPECT_EQ(r.center(), kLaptop.available.center());
  SaveAt(laptop, {300, 200, 600, 400});
  EXPECT_NE(Stored("PLACED"), "0");
  EXPECT_EQ(RestoreIn(laptop).normal, QRect(300, 200, 600, 400));
}

TEST_F(ArrangementTest, BadStoredPlacementsAreSkippedReportedAndPrunedAtTheNextSave) {
  const Display docked = Screens({kLaptop, kMonitor}), laptop = Screens({kLaptop}),
                other = Screens({kLaptop, kProjector});
  // The order of the saves sets the slots: each save moves the earlier placements down by one.
  SaveAt(other, {100, -900, 400, 300});
  SaveAt(docked, {2200, 150, 800, 600});
  SaveAt(laptop, {100, 80, 700, 500});
  // PLACEMENT1 is docked, PLACEMENT2 the projector's; the rest by hand.
  {
    TIniFile ini(File("geo.ini"));
    // Makes sure the slot about to be overwritten is the projector's, the one with a screen at y
    // -1080.
    ASSERT_NE(ini.ReadString("geo", "PLACEMENT2", "").find("-1080"), std::string::npos);
    // A readable entry except for its width of -4.
    ini.WriteString("geo", "PLACEMENT2", "HDMI-1@0,-1080,1920x1080|100,-900,-4,300|Normal|HDMI-1|");
    // The docked arrangement a second time: the first entry counts and this one is reported.
    ini.WriteString("geo", "PLACEMENT3", ini.ReadString("geo", "PLACEMENT1", ""));
    // 9997 well-formed entries, far past the bound. Four of them, x4 to x7, are taken; the other
    // 9993 share one diagnostic, which gives that number.
    for (int i = 4; i <= 10000; ++i)
      ini.WriteString("geo", "PLACEMENT" + std::to_string(i),
                      "x" + std::to_string(i) + "@0,0,1x1|0,0,1,1|Normal||");
    ini.UpdateFile();
  }
  {
    Use(docked);
    QWidget w;
    Tenax::Keeper k(&w, "geo", Options());
    w.show();
    EXPECT_EQ(w.geometry(), QRect(2200, 150, 800, 600)) << "the rest is read";
    const QStringList lines = Lines(k.diagnostics());
    // One for the bad width, one for the duplicate and one for the whole surplus, in that order.
    ASSERT_EQ(lines.size(), 3) << lines.join("; ").toStdString();
    QStringList details;
    for (const auto& d : k.diagnostics()) details << d.detail;
    EXPECT_TRUE(details[0].contains("PLACEMENT2")) << details[0].toStdString();
    EXPECT_TRUE(details[1].contains("PLACEMENT3")) << details[1].toStdString();
    EXPECT_TRUE(details[2].contains("9993")) << details[2].toStdString();
    // Saved as docked, which becomes the latest again and leaves slot 1 to the laptop.
    ASSERT_TRUE(k.save());
  }
  // The laptop's, then the four good ones written by hand; nothing of the rest.
  EXPECT_EQ(Stored("PLACEMENT1").rfind("eDP-1@", 0), 0u) << Stored("PLACEMENT1");
  // rfind from position 0 can match at the start alone, so this asks whether the entry begins with
  // x4@.
  EXPECT_EQ(Stored("PLACEMENT2").rfind("x4@", 0), 0u) << Stored("PLACEMENT2");
  EXPECT_EQ(Stored("PLACEMENT5").rfind("x7@", 0), 0u) << Stored("PLACEMENT5");
  EXPECT_EQ(Stored("PLACEMENT6"), "<none>");
  EXPECT_EQ(Stored("PLACEMENT8"), "<none>");
  EXPECT_EQ(RestoreIn(laptop).normal, QRect(100, 80, 700, 500));
}

TEST_F(ArrangementTest, ScreensOfOneNameOrNoNameAndAScreenGoneMeanwhileLeaveTheWindowOnAScreen) {
  const Display twins =
      Screens({Screen("", {0, 0, 1920, 1080}), Screen("", {1920, 0, 1920, 1080})});
  const Display sameName =
      Screens({Screen("DP", {0, 0, 1920, 1080}), Screen("DP", {1920, 0, 1920, 1080})});
  // The screens of a pair differ in position alone; x 2500 is on the second, which a lookup by
  // name could not tell from the first.
  for (const Display& d : {twins, sameName}) {
    SaveAt(d, {2500, 100, 600, 400}, Qt::WindowMaximized);
    const Restored r = RestoreIn(d);
    EXPECT_EQ(r.normal, QRect(2500, 100, 600, 400));
    EXPECT_TRUE(r.state & Qt::WindowMaximized);
  }
  // A window added under the root is placed when the keeper takes it in, and again at its
  // first show: both screens at the one, one screen at the other.
  {
    Use(sameName);
    QWidget w;
    auto* tool = new QWidget(&w, Qt::Window);
    // The stored entry is found again by this name, so the window made later must carry the same
    // one.
    tool->setObjectName("tool");
    Tenax::Keeper k(&w, "geo", Options());
    tool->setGeometry(2500, 100, 600, 400);
    tool->show();
    ASSERT_TRUE(k.save());
  }
  Use(sameName);
  QWidget w;
  Tenax::Keeper k(&w, "geo", Options());
  auto* tool = new QWidget(&w, Qt::Window);
  tool->setObjectName("tool");
  QCoreApplication::processEvents();  // the keeper takes it in
  // Placed before it is shown, with both screens still there.
  ASSERT_EQ(tool->geometry(), QRect(2500, 100, 600, 400));
  // The second screen goes between the two placements, so the first show has to fit anew: 1920 -
  // 600 - 2 for the frame gives x 1318.
  Use(Screens({Screen("DP", {0, 0, 1920, 1080})}));
  tool->show();
  EXPECT_EQ(tool->geometry(), QRect(1318, 100, 600, 400));
}

// Docks, tool bars and splitters keep one layout whatever the screens: the latest.
struct SplitWindow {
  // Declared before the dock, whose initialiser passes its address as parent.
  QMainWindow w;
  QSplitter* split = new QSplitter;
  QDockWidget* dock = new QDockWidget("Tools", &w);
  SplitWindow() {
    split->setObjectName("split");
    split->addWidget(new QTextEdit);
    split->addWidget(new QTextEdit);
    // Hands the splitter, made without a parent, to the window, which deletes it from then on.
    w.setCentralWidget(split);
    dock->setObjectName("dock");
    w.addDockWidget(Qt::LeftDockWidgetArea, dock);
  }
};

TEST_F(ArrangementTest, DocksAndSplittersDoNotFollowTheArrangement) {
  const Display docked = Screens({kLaptop, kMonitor}), laptop = Screens({kLaptop});
  const auto save = [&](const Display& d, const QRect& g, QList<int> sizes, Qt::DockWidgetArea a) {
    Use(d);
    SplitWindow f;
    Tenax::Keeper k(&f.w, "geo", Options());
    f.w.setGeometry(g);
    f.w.show();
    f.w.addDockWidget(a, f.dock);
    f.split->setSizes(sizes);
    // Read back, since the splitter shares out the room it has and may not take the requested
    // sizes exactly.
    const QList<int> set = f.split->sizes();
    EXPECT_TRUE(k.save());
    return set;
  };
  save(docked, {2200, 150, 800, 600}, {600, 200}, Qt::LeftDockWidgetArea);
  // The window is 800x600 in both saves, so the splitter sizes can be compared without scaling.
  const QList<int> onLaptop =
      save(laptop, {100, 100, 800, 600}, {200, 600}, Qt::RightDockWidgetArea);
  Use(docked);
  SplitWindow f;
  Tenax::Keeper k(&f.w, "geo", Options());
  f.w.show();
  EXPECT_EQ(f.w.geometry(), QRect(2200, 150, 800, 600));
  // The geometry is the docked one while the splitter and dock are from the laptop: the two are
  // looked up separately.
  EXPECT_EQ(f.split->sizes(), onLaptop);
  EXPECT_EQ(f.w.dockWidgetArea(f.dock), Qt::RightDockWidgetArea);
}

// A cancelled dialog writes its placement into the file as it is: a slot of a placement that is
// no more is emptied, never read back as a stale one.
TEST_F(ArrangementTest, ACancelledDialogLeavesNoStalePlacementBehind) {
  const Display docked = Screens({kLaptop, kMonitor}), laptop = Screens({kLaptop}),
                presenting = Screens({kLaptop, kProjector});
  SaveAt(presenting, {100, -900, 400, 300});
  SaveAt(docked, {2200, 150, 800, 600});
  SaveAt(laptop, {100, 80, 700, 500});
  {
    // Latest: the laptop's; then the monitor's, a damaged one, the projector's.
    TIniFile ini(File("geo.ini"));
    // The projector's entry moves down one slot to make room for a damaged one, leaving a gap that
    // writing has to close.
    const std::string projector = ini.ReadString("geo", "PLACEMENT2", "");
    ini.WriteString("geo", "PLACEMENT2", "damaged");
    ini.WriteString("geo", "PLACEMENT3", projector);
    ini.UpdateFile();
  }
  {
    Use(docked);
    QDialog d;
    Tenax::Keeper k(&d, "geo", Options());
    d.show();
    EXPECT_EQ(d.geometry(), QRect(2200, 150, 800, 600));
    // move() places the frame, while geometry() leaves it out: with a 2 pixel frame this is stored
    // as 2302,202.
    d.move(2300, 200);
    d.reject();
  }
  // With the damaged entry dropped, the projector's moves up from slot 3 to slot 2.
  EXPECT_EQ(Stored("PLACEMENT2").rfind("HDMI-1@0,-1080", 0), 0u) << Stored("PLACEMENT2");
  EXPECT_EQ(Stored("PLACEMENT3"), "");
  EXPECT_EQ(RestoreIn(presenting).normal, QRect(100, -900, 400, 300));
  EXPECT_EQ(RestoreIn(docked).normal.topLeft(), QPoint(2302, 202));
}

}  // namespace
