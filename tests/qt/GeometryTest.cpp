// Window geometry: kept with the window state, and fitted to the screens present at restore.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "KeeperFixture.h"
#include "WidgetState.h"

namespace {

using Tenax::detail::fitToScreens;

TEST(fitToScreens, PutsAWindowWhollyOnAScreenThatIsThere) {
  const QRect left(0, 0, 1920, 1050), right(1920, 0, 1280, 1000);
  struct {
    const char* name;
    QRect saved;
    QList<QRect> areas;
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
  const QRect normal(area.x() + 40, area.y() + 30, 500, 350);
  {
    QWidget w;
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
  w.showNormal();
  EXPECT_EQ(w.geometry(), normal);
}

TEST_F(KeeperTest, BadGeometryIsSkippedAndTheWindowLeftAlone) {
  {
    TIniFile ini(File("geo.ini"));
    ini.WriteString("geo", "SAVED", "1");
    ini.WriteString("geo", "GEOMETRY", "10,20,-5,40");
    ini.UpdateFile();
  }
  QWidget w;
  w.setGeometry(50, 60, 300, 200);
  Tenax::Keeper k(&w, "geo", Options());
  EXPECT_EQ(w.geometry(), QRect(50, 60, 300, 200));
  ASSERT_EQ(k.diagnostics().size(), 1);
  EXPECT_EQ(k.diagnostics()[0].reason, Tenax::NotKept::Unparsable);
}

}  // namespace
