// The keeper across processes: a termination signal, a kill after a save on change, and screens
// that are gone at the next start. Each child is this program again, running one child test
// that skips itself unless it finds TENAX_QT_CHILD; the parent waits on the child's output.
#include <signal.h>

#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <map>

#include "KeeperFixture.h"

namespace {

// Reads what the Child constructor put in the environment, so a child's keeper writes in the very
// directory its parent will read from.
QString ChildDir() {
  return qEnvironmentVariable("TENAX_QT_DIR");
}

// The mode is the child test's own name, since Child uses one string for both the variable and the
// gtest filter. Unset, the variable reads as an empty string and matches no child.
bool IsChild(const char* mode) {
  return qEnvironmentVariable("TENAX_QT_CHILD") == mode;
}

// The flush matters: stdout into a pipe is block-buffered, so without it the line could sit in the
// child while the parent waits for it, or be lost with a kill.
void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

struct Child {
  QProcess p;
  Child(const char* test, const std::string& dir, const QStringList& extraArgs = {}) {
    // A copy of the parent's environment at this moment, so a test that uses TENAX_QT_STEP has to
    // set it before it constructs the Child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TENAX_QT_CHILD", test);
    env.insert("TENAX_QT_DIR", QString::fromStdString(dir));
    env.insert("TMPDIR", qEnvironmentVariable("TENAX_CHILD_TMPDIR"));
    p.setProcessEnvironment(env);
    // Errors go straight to the parent's stderr, which leaves only stdout to be read as the
    // child's reports.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            QStringList{QString("--gtest_filter=Child.") + test} + extraArgs);
  }
  // Reads the child's output until a line equals Line; false when the child ends first. A
  // bound on a loaded machine, never a pause: the wait ends with the line.
  bool WaitFor(const QByteArray& line) {
    for (;;) {
      // Lines already buffered are drained before waiting again, because waitForReadyRead reports
      // new data only. Lines that don't match, such as gtest's own, are dropped, so a caller that
      // needs them can't use WaitFor.
      while (p.canReadLine())
        if (p.readLine().trimmed() == line) return true;
      if (!p.waitForReadyRead(120000)) return false;
    }
  }
  // Gives -1 for a child that crashed or was killed by a signal. On false the code is left unset,
  // so callers assert the result before they read it. Output not read yet can still be read
  // afterwards.
  bool Finish(int& code) {
    if (!p.waitForFinished(120000)) return false;
    code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return true;
  }
};

struct EditWindow {
  QWidget w;
  QLineEdit* edit = new QLineEdit(&w);
  // The child that saves and the parent that restores both build this window, so the object name
  // is the same on both sides.
  EditWindow() { edit->setObjectName("edit"); }
};

Tenax::KeeperOptions ChildOptions() {
  Tenax::KeeperOptions o;
  o.directory = ChildDir();
  return o;
}

// --- children ---

TEST(Child, Terminated) {
  // In an ordinary run of the whole program the skip also keeps this test from sitting in exec()
  // with nobody to end it.
  if (!IsChild("Terminated")) GTEST_SKIP();
  EditWindow f;
  Tenax::Keeper k(&f.w, "signal", ChildOptions());
  f.w.show();
  f.edit->setText("set before the signal");
  // Said only once the keeper exists and the text is set, as the parent sends its signal as soon
  // as it reads this line.
  Say("ready");
  // A failed expectation makes the child's exit code non-zero, which is how the parent learns of
  // it.
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST(Child, Killed) {
  if (!IsChild("Killed")) GTEST_SKIP();
  EditWindow f;
  auto o = ChildOptions();
  // With no signal handling and no call of save() in this child, the save on change is the only
  // thing that can have written the text.
  o.handleSignals = false;
  o.saveOnChangeDelayMs = 50;
  Tenax::Keeper k(&f.w, "killed", o);
  f.w.show();
  k.setSavedHandler([](bool ok) { Say(ok ? "saved" : "failed"); });
  // Runs once the event loop does, so the change comes after the saved handler is in place. The
  // exec() below lasts until the parent kills the process.
  QTimer::singleShot(0, [&] { f.edit->setText("typed, then killed"); });
  QApplication::exec();
}

TEST(Child, Screens) {
  if (!IsChild("Screens")) GTEST_SKIP();
  EditWindow f;
  Tenax::Keeper k(&f.w, "screens", ChildOptions());
  if (qEnvironmentVariable("TENAX_QT_STEP") == "save") {
    // On the second screen, which the next start will not have.
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    // With the parent's two screens the second starts at x 1024, so the window goes to 1224,100:
    // wholly beyond the 1024 pixels that remain at the next start.
    const QRect second = QGuiApplication::screens()[1]->availableGeometry();
    f.w.setGeometry(second.x() + 200, second.y() + 100, 700, 500);
    f.w.show();
    ASSERT_TRUE(k.save());
    return;
  }
  ASSERT_EQ(QGuiApplication::screens().size(), 1);
  // Shown before it is measured, since the frame around a window is known only once it has been
  // shown.
  f.w.show();
  const QRect g = f.w.frameGeometry();
  std::printf("frame %d %d %d %d size %d %d\n", g.x(), g.y(), g.width(), g.height(), f.w.width(),
              f.w.height());
  std::fflush(stdout);
}

// Two windows across arrangements of screens: the main one where the user put it, a tool window
// maximised. The first start places them; every start prints where they are and saves.
TEST(Child, Arrangement) {
  if (!IsChild("Arrangement")) GTEST_SKIP();
  EditWindow f;
  // Qt::Window makes this a top-level window of its own although it is a child of the main one, so
  // the single keeper below covers both.
  QWidget tool(&f.w, Qt::Window);
  tool.setObjectName("tool");
  Tenax::Keeper k(&f.w, "docking", ChildOptions());
  if (qEnvironmentVariable("TENAX_QT_STEP") == "place") {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    // On the parent's arrangement the second screen spans x 1440 to 4000. The main window takes
    // 2200 to 3800 and the tool window 1700 to 2300, so both lie on it.
    f.w.setGeometry(2200, 150, 1600, 1000);
    tool.setGeometry(1700, 200, 600, 400);
  }
  f.w.show();
  tool.show();
  if (qEnvironmentVariable("TENAX_QT_STEP") == "place") tool.setWindowState(Qt::WindowMaximized);
  for (QWidget* w : {&f.w, &tool}) {
    // For a maximised window geometry() is the area it fills now; normalGeometry() is the
    // placement it would return to, which is what has to survive.
    const QRect g = w->isMaximized() ? w->normalGeometry() : w->geometry();
    const QRect frame = w->frameGeometry();
    // The parent scans these twelve values in this order, so both formats must change together.
    // The frame is given by its right and bottom edges, not by its size.
    std::printf("%s %d %d %d %d frame %d %d %d %d %s %g %d\n", w == &tool ? "tool" : "main", g.x(),
                g.y(), g.width(), g.height(), frame.x(), frame.y(), frame.right(), frame.bottom(),
                qPrintable(w->screen()->name()), w->devicePixelRatio(), w->isMaximized() ? 1 : 0);
  }
  std::fflush(stdout);
  ASSERT_TRUE(k.save());
}

// A main window with a dock, as the child and the parent both build it.
struct DockWindow {
  QMainWindow w;
  QDockWidget* dock = new QDockWidget("Scratch", &w);
  DockWindow() {
    auto* central = new QLineEdit(&w);
    central->setObjectName("central");
    w.setCentralWidget(central);
    // QMainWindow's saved state identifies docks by object name, so a dock without one could not
    // be put back.
    dock->setObjectName("dock");
    auto* pad = new QLineEdit(dock);
    pad->setObjectName("pad");
    dock->setWidget(pad);
    w.addDockWidget(Qt::RightDockWidgetArea, dock);
    w.resize(600, 400);
  }
};

// The dock floats where the user put it; then the window is closed, or the process told to
// terminate, and Qt hides every window on the way out.
TEST(Child, FloatingDock) {
  if (!IsChild("FloatingDock")) GTEST_SKIP();
  DockWindow f;
  Tenax::Keeper k(&f.w, "dock", ChildOptions());
  f.w.show();
  // Floated before it is moved: while docked, its position belongs to the main window's layout.
  f.dock->setFloating(true);
  f.dock->move(420, 260);
  QTimer::singleShot(0, [&] {
    const QPoint at = f.dock->pos();
    std::printf("dock at %d %d\n", at.x(), at.y());
    std::fflush(stdout);
    // Closing the only window without a parent ends exec(), so this way needs no "ready"; the
    // printed position already tells the parent enough.
    if (qEnvironmentVariable("TENAX_QT_STEP") == "close")
      f.w.close();
    else
      Say("ready");
  });
  EXPECT_EQ(QApplication::exec(), 0);
}

// --- parents ---

TEST_F(KeeperTest, ATerminationSignalSavesAndQuits) {
  Child c("Terminated", Dir.Path().string());
  ASSERT_TRUE(c.WaitFor("ready"));
  ::kill(static_cast<pid_t>(c.p.processId()), SIGTERM);
  int code;
  ASSERT_TRUE(c.Finish(code));
  EXPECT_EQ(code, 0);
  EditWindow f;
  Tenax::Keeper k(&f.w, "signal", Options());
  EXPECT_EQ(f.edit->text(), "set before the signal");
}

TEST_F(KeeperTest, AChangeIsSavedAfterTheQuietDelayAndSurvivesAKill) {
  Child c("Killed", Dir.Path().string());
  ASSERT_TRUE(c.WaitFor("saved"));
  ::kill(static_cast<pid_t>(c.p.processId()), SIGKILL);
  // The exit code goes unchecked because SIGKILL makes it -1. Finish still matters: the child must
  // be gone before its state is read here.
  int code;
  ASSERT_TRUE(c.Finish(code));
  EditWindow f;
  Tenax::Keeper k(&f.w, "killed", Options());
  EXPECT_EQ(f.edit->text(), "typed, then killed");
}

TEST_F(KeeperTest, AWindowSavedOnAScreenThatIsGoneComesBackWhollyVisible) {
  const std::string two = File("two.json"), one = File("one.json");
  WriteAll(two,
           R"({"screens": [{"name": "left", "x": 0, "y": 0, "width": 1024, "height": 768},
                           {"name": "right", "x": 1024, "y": 0, "width": 1280, "height": 1024}]})");
  WriteAll(one, R"({"screens": [{"name": "left", "x": 0, "y": 0, "width": 1024, "height": 768}]})");
  {
    qputenv("TENAX_QT_STEP", "save");
    Child c("Screens", Dir.Path().string(),
            {"-platform", QString::fromStdString("offscreen:configfile=" + two)});
    int code;
    ASSERT_TRUE(c.Finish(code));
    ASSERT_EQ(code, 0) << c.p.readAll().toStdString();
  }
  qputenv("TENAX_QT_STEP", "restore");
  Child c("Screens", Dir.Path().string(),
          {"-platform", QString::fromStdString("offscreen:configfile=" + one)});
  int code;
  ASSERT_TRUE(c.Finish(code));
  qunsetenv("TENAX_QT_STEP");
  ASSERT_EQ(code, 0);
  // Should the child print no frame line, the -1 values stay and the checks below fail.
  int x = -1, y = -1, w = -1, h = -1, width = -1, height = -1;
  for (const QByteArray& line : c.p.readAll().split('\n'))
    if (line.startsWith("frame "))
      std::sscanf(line.constData(), "frame %d %d %d %d size %d %d", &x, &y, &w, &h, &width,
                  &height);
  // 700 by 500 fits in 1024 by 768, so the window has to be moved but not shrunk.
  EXPECT_EQ(width, 700);
  EXPECT_EQ(height, 500);
  // The frame too is on the one screen left.
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(x + w, 1024);
  EXPECT_LE(y + h, 768);
}

// Docked, undocked, docked again: each arrangement of screens gets its own placements back,
// the laptop's screen having twice the pixels of the monitor.
TEST_F(KeeperTest, DockedUndockedAndDockedAgainEachGetTheirOwnPlacementsBack) {
  const std::string two = File("two.json"), one = File("one.json");
  WriteAll(two, R"({"screens": [
      {"name": "eDP-1", "x": 0, "y": 0, "width": 1440, "height": 900, "dpr": 2.0},
      {"name": "HDMI-1", "x": 1440, "y": 0, "width": 2560, "height": 1440, "dpr": 1.0}]})");
  WriteAll(one, R"({"screens": [
      {"name": "eDP-1", "x": 0, "y": 0, "width": 1440, "height": 900, "dpr": 2.0}]})");
  struct Seen {
    QRect normal, frame;
    QString screen;
    double dpr = 0;
    int maximized = -1;
  };
  // Runs one child to its end and returns what it printed, by window name. It uses EXPECT because
  // gtest's ASSERT macros can't be used in a function that returns a value.
  const auto start = [&](const char* step, const std::string& config) {
    qputenv("TENAX_QT_STEP", step);
    Child c("Arrangement", Dir.Path().string(),
            {"-platform", QString::fromStdString("offscreen:configfile=" + config)});
    int code;
    EXPECT_TRUE(c.Finish(code));
    qunsetenv("TENAX_QT_STEP");
    EXPECT_EQ(code, 0);
    std::map<std::string, Seen> seen;
    for (const QByteArray& line : c.p.readAll().split('\n')) {
      char which[8], screen[32];
      int x, y, w, h, l, t, r, b, max;
      double dpr;
      // Only a line that yields all twelve values counts, which passes over gtest's output. The
      // widths 7 and 31 leave room for the terminating null in the two buffers.
      if (std::sscanf(line.constData(), "%7s %d %d %d %d frame %d %d %d %d %31s %lf %d", which, &x,
                      &y, &w, &h, &l, &t, &r, &b, screen, &dpr, &max) == 12)
        seen[which] = {QRect(x, y, w, h), QRect(QPoint(l, t), QPoint(r, b)), screen, dpr, max};
    }
    return seen;
  };
  start("place", two);
  {
    SCOPED_TRACE("undocked");
    // This start saves too, now with one screen. The last start therefore also shows that saving
    // undocked did not overwrite the docked placements.
    auto seen = start("check", one);
    const QRect laptop(0, 0, 1440, 900);
    // The saved main window is 1600 wide and the laptop 1440, so moving it is not enough; it has
    // to shrink as well.
    EXPECT_TRUE(laptop.contains(seen["main"].frame)) << "fitted, frame and all";
    EXPECT_EQ(seen["main"].screen, "eDP-1");
    EXPECT_EQ(seen["main"].dpr, 2.0);
    EXPECT_EQ(seen["tool"].maximized, 1);
    EXPECT_EQ(seen["tool"].screen, "eDP-1");
    EXPECT_EQ(seen["tool"].normal.size(), QSize(600, 400)) << "in device-independent pixels";
  }
  SCOPED_TRACE("docked again");
  auto seen = start("check", two);
  EXPECT_EQ(seen["main"].normal, QRect(2200, 150, 1600, 1000));
  EXPECT_EQ(seen["main"].screen, "HDMI-1");
  EXPECT_EQ(seen["main"].dpr, 1.0);
  EXPECT_EQ(seen["tool"].maximized, 1);
  EXPECT_EQ(seen["tool"].screen, "HDMI-1");
  EXPECT_EQ(seen["tool"].normal, QRect(1700, 200, 600, 400));
}

TEST_F(KeeperTest, AFloatingDockComesBackFloatingAndVisibleAfterACloseOrATerminationSignal) {
  for (const char* how : {"close", "signal"}) {
    SCOPED_TRACE(how);
    // Each way of ending gets its own directory, so the second pass can't find the state the first
    // one saved.
    const std::string dir = File(how);
    std::filesystem::create_directory(dir);
    qputenv("TENAX_QT_STEP", how);
    Child c("FloatingDock", dir);
    int x = -1, y = -1;
    bool ready = false;
    // Reads the lines itself rather than through WaitFor, which would discard the position printed
    // before "ready".
    while (!ready && (c.p.canReadLine() || c.p.waitForReadyRead(120000))) {
      const QByteArray line = c.p.readLine().trimmed();
      if (line.startsWith("dock at ")) std::sscanf(line.constData(), "dock at %d %d", &x, &y);
      ready = line == "ready" || (std::string(how) == "close" && x >= 0);
    }
    ASSERT_TRUE(ready);
    if (std::string(how) == "signal") ::kill(static_cast<pid_t>(c.p.processId()), SIGTERM);
    int code;
    ASSERT_TRUE(c.Finish(code));
    qunsetenv("TENAX_QT_STEP");
    EXPECT_EQ(code, 0);
    // Built with its dock docked, so a floating dock below can only come from the restored state.
    DockWindow f;
    auto o = Options();
    o.directory = QString::fromStdString(dir);
    Tenax::Keeper k(&f.w, "dock", o);
    f.w.show();
    EXPECT_TRUE(f.dock->isFloating());
    EXPECT_TRUE(f.dock->isVisible());
    // Compared with the position the child reported, not with the 420,260 it asked for.
    EXPECT_EQ(f.dock->pos(), QPoint(x, y));
  }
}

}  // namespace
