// The crash guard across processes: children that abort right after their restore, twice; the
// third start finds the window as built and the state kept aside; a start that runs normally
// clears the guard. Each child is this program again, running one child test that skips itself
// unless it finds TENAX_GUARD_CHILD; the parent waits on the child's output, never on time.
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "KeeperFixture.h"
#include "state/SideFiles.h"
#include "state/StateExport.h"

namespace {

bool IsChild(const char* mode) {
  return qEnvironmentVariable("TENAX_GUARD_CHILD") == mode;
}

void Say(const QString& line) {
  std::printf("> %s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

struct EditWindow {
  QWidget w;
  QLineEdit* edit = new QLineEdit("built", &w);
  EditWindow() { edit->setObjectName("edit"); }
};

Tenax::KeeperOptions ChildOptions() {
  Tenax::KeeperOptions o;
  o.directory = qEnvironmentVariable("TENAX_GUARD_DIR");
  o.handleSignals = false;
  return o;
}

// A child run to its end; its output lines.
struct ChildRun {
  int code = -2;
  QStringList lines;
};

ChildRun RunChild(const char* test, const std::string& dir, const QString& guardMs = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TENAX_GUARD_CHILD", test);
  env.insert("TENAX_GUARD_DIR", QString::fromStdString(dir));
  env.insert("TMPDIR", qEnvironmentVariable("TENAX_CHILD_TMPDIR"));
  if (!guardMs.isEmpty()) env.insert("TENAX_CRASH_GUARD_MS", guardMs);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QCoreApplication::applicationFilePath(),
          QStringList{QString("--gtest_filter=GuardChild.") + test});
  ChildRun r;
  // The child's end is the event waited for; the bound only stops a hung child.
  if (!p.waitForFinished(300000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
    if (l.startsWith("> ")) r.lines << QString::fromUtf8(l.mid(2));  // not the test's own
  return r;
}

// --- children ---

// Restores, says what it found and aborts: a start that crashes at once.
TEST(GuardChild, AbortAfterRestore) {
  if (!IsChild("AbortAfterRestore")) GTEST_SKIP();
  EditWindow f;
  Tenax::Keeper k(&f.w, "guard", ChildOptions());
  Say("restored " + f.edit->text());
  std::abort();
}

// Restores, runs until the guard's time has passed (the mark is gone), then aborts: a kill
// after running normally.
TEST(GuardChild, AbortAfterRunning) {
  if (!IsChild("AbortAfterRunning")) GTEST_SKIP();
  EditWindow f;
  Tenax::Keeper k(&f.w, "guard", ChildOptions());
  const std::string marks =
      qEnvironmentVariable("TENAX_GUARD_DIR").toStdString() + "/.guard.starts";
  while (std::filesystem::exists(marks))
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  Say("restored " + f.edit->text());
  std::abort();
}

// A start that runs normally: says what it found (value, diagnostics, signal) and ends.
TEST(GuardChild, RunNormally) {
  if (!IsChild("RunNormally")) GTEST_SKIP();
  EditWindow f;
  auto* k = new Tenax::Keeper(&f.w, "guard", ChildOptions());
  QString keptAs;
  QObject::connect(k, &Tenax::Keeper::recoveredFromCrash, [&](const QString& f) { keptAs = f; });
  Say("restored " + f.edit->text());
  for (const Tenax::Diagnostic& d : k->diagnostics())
    if (d.detail.contains("ended abnormally")) Say("diagnostic");
  // The signal comes from the event loop, posted before anything this start posts.
  QCoreApplication::processEvents();
  if (!keptAs.isEmpty()) Say("signal " + keptAs);
  f.edit->setText("after recovery");
  EXPECT_TRUE(k->save());
}

// --- the parent ---

class CrashGuardTest : public KeeperTest {
 protected:
  void SaveState(const QString& text) {
    EditWindow f;
    Tenax::Keeper k(&f.w, "guard", Options());
    f.edit->setText(text);
    ASSERT_TRUE(k.save());
  }
};

TEST_F(CrashGuardTest, TwoStartsThatAbortAfterTheRestoreMakeTheThirdStartClean) {
  SaveState("suspect");
  const std::string dir = Dir.Path().string();
  for (int i = 0; i < 2; ++i) {
    const ChildRun r = RunChild("AbortAfterRestore", dir);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.lines, QStringList{"restored suspect"});
  }
  const ChildRun third = RunChild("RunNormally", dir);
  EXPECT_EQ(third.code, 0);
  const std::string copy = File("guard.ini.suspect");
  EXPECT_EQ(third.lines, (QStringList{"restored built", "diagnostic",
                                      "signal " + QString::fromStdString(copy)}));
  // The suspect state is kept, whole, as an export.
  bool found = false;
  for (const auto& f : Tenax::state::ReadStateExport(copy).Files)
    found = found || f.Bytes.find("suspect") != std::string::npos;
  EXPECT_TRUE(found);
  // A start that ran normally cleared the guard: the next one restores again.
  const ChildRun fourth = RunChild("RunNormally", dir);
  EXPECT_EQ(fourth.lines, QStringList{"restored after recovery"});
  EXPECT_FALSE(std::filesystem::exists(File(".guard.starts")));
}

TEST_F(CrashGuardTest, AbortsAfterRunningAWhileOrOneCrashOrADamagedMarkRestoreAsUsual) {
  SaveState("kept");
  const std::string dir = Dir.Path().string();
  // Killed after running normally (the guard's time set to nothing): no crash.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(RunChild("AbortAfterRunning", dir, "0").lines, QStringList{"restored kept"});
  EXPECT_EQ(RunChild("RunNormally", dir).lines, QStringList{"restored kept"});
  // One crash, beside lines that are no marks and the mark of a process that runs: restored.
  EXPECT_EQ(RunChild("AbortAfterRestore", dir).lines, QStringList{"restored after recovery"});
  const auto marks = Dir.Path() / ".guard.starts";
  WriteAll(marks, ReadAll(marks) + "garbage\nstart 1/1 extra\nstart\nstart " +
                      Tenax::state::ProcessMark(getpid()) + "\n");
  EXPECT_EQ(RunChild("RunNormally", dir).lines, QStringList{"restored after recovery"});
  // The running process's mark stays; the rest went with the normal run.
  EXPECT_EQ(ReadAll(marks), "start " + Tenax::state::ProcessMark(getpid()) + "\n");
}

}  // namespace
