// A disk that does not answer: in a child process every flush of the state folder takes a minute
// (an LD_PRELOAD shim), so a commit begun there never ends within the test. A change starts such a
// commit, then one action: each comes back within its bound (asserted far below the minute, never
// near the bound itself), reports the failure, and the next start finds the last whole save.
#include <signal.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "KeeperFixture.h"

namespace {

constexpr int kHungMs = 60000;
// Far below the minute of a flush, far above any bound: a loaded machine never comes near it.
constexpr qint64 kWithinBoundMs = 20000;

struct Form {
  QWidget w;
  QLineEdit* edit = new QLineEdit(&w);
  QTextEdit* notes = new QTextEdit(&w);
  Form() {
    edit->setObjectName("edit");
    notes->setObjectName("notes");
  }
  // Built on demand, as a tab is.
  QLineEdit* addLate() {
    auto* late = new QLineEdit(&w);
    late->setObjectName("late");
    return late;
  }
};

bool IsChild() {
  return qEnvironmentVariable("TENAX_SLOW_DISK_CHILD") == "1";
}

void Say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

bool Warned() {
  static bool warned = false;
  static const QString folder = qEnvironmentVariable("TENAX_SLOW_DISK_DIR");
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& c, const QString& m) {
    if (type == QtWarningMsg && QByteArray(c.category) == "tenax.keeper" &&
        m.contains("the disk did not answer") && m.contains(folder))
      warned = true;
  });
  return warned;
}

// The child: a change whose commit hangs, then the action; what each call returned and how the
// keeper told of it, line by line.
TEST(SlowDiskChild, Act) {
  if (!IsChild()) GTEST_SKIP();
  const QString action = qEnvironmentVariable("TENAX_SLOW_DISK_ACTION");
  const std::filesystem::path dir = qEnvironmentVariable("TENAX_SLOW_DISK_DIR").toStdString();
  Warned();  // listens from now on
  Tenax::KeeperOptions o;
  o.directory = QString::fromStdString(dir.string());
  o.saveOnChangeDelayMs = 0;
  o.handleSignals = action == "sigterm";
  auto f = std::make_unique<Form>();
  auto k = std::make_unique<Tenax::Keeper>(&f->w, "disk", o);
  QStringList told;
  QObject::connect(k.get(), &Tenax::Keeper::saved, [&](bool ok) { told << (ok ? "1" : "0"); });
  bool restored = true;
  QObject::connect(k.get(), &Tenax::Keeper::restored, [&](bool ok) { restored = ok; });
  f->w.show();
  ASSERT_EQ(f->edit->text(), "kept");
  const int before = RtfFiles(dir);
  f->edit->setText("lost");
  f->notes->setPlainText("lost too");
  // Begun once its side file is claimed: the claim's record then waits for the disk.
  ASSERT_TRUE(RunUntil([&] { return RtfFiles(dir) > before; }));
  Say("acting");
  QString result;
  if (action == "save") {
    result = k->save() ? "1" : "0";
  } else if (action == "restore") {
    result = k->restore() && restored ? "1" : "0";
  } else if (action == "switch") {
    QString error;
    result = k->switchUser("Ann", &error) ? "1" : "0";
  } else if (action == "late") {
    QLineEdit* late = f->addLate();
    EXPECT_TRUE(RunUntil([&] { return !late->text().isEmpty(); }));
    result = late->text() + " while told " + QString::number(told.size());
  } else if (action == "close") {
    QTimer::singleShot(0, &f->w, &QWidget::close);
    EXPECT_EQ(QApplication::exec(), 0);
  } else if (action == "quit") {
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    EXPECT_EQ(QApplication::exec(), 0);
  } else if (action == "sigterm") {
    EXPECT_EQ(QApplication::exec(), 0);
  }
  Say("result " + result);
  bool diagnosed = false;
  if (action != "delete")
    for (const Tenax::Diagnostic& d : k->diagnostics())
      diagnosed = diagnosed || (d.severity == Tenax::Diagnostic::Severity::Error &&
                                d.detail.contains("the disk did not answer"));
  k.reset();
  f.reset();
  Say("told " + told.join(','));
  Say(QString("diagnosed %1").arg(diagnosed));
  Say(QString("warned %1").arg(Warned()));
}

struct Case {
  const char* action;
  const char* result;  // what the call returned
  bool told;           // saved(false) was told
  bool diagnosed;      // an Error diagnostic says the disk did not answer
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.action;
}

class SlowDiskTest : public KeeperTest, public ::testing::WithParamInterface<Case> {
 protected:
  // The last whole save, made on a disk that answers.
  void SaveKept() {
    Form f;
    QLineEdit* late = f.addLate();
    Tenax::Keeper k(&f.w, "disk", Options());
    f.edit->setText("kept");
    f.notes->setPlainText("kept rich");
    late->setText("kept late");
    QString error;
    ASSERT_TRUE(k.addUser("Ann", &error)) << error.toStdString();
    ASSERT_TRUE(k.save());
  }
};

TEST_P(SlowDiskTest, EveryCallComesBackWithinItsBoundAndTheLastWholeSaveStays) {
  const Case c = GetParam();
  SaveKept();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TENAX_SLOW_DISK_CHILD", "1");
  env.insert("TENAX_SLOW_DISK_ACTION", c.action);
  env.insert("TENAX_SLOW_DISK_DIR", QString::fromStdString(Dir.Path().string()));
  env.insert("LD_PRELOAD", SLOW_FSYNC_SHIM);
  env.insert("TENAX_SLOW_FSYNC_MS", QString::number(kHungMs));
  env.insert("TENAX_SLOW_FSYNC_DIR", QString::fromStdString(Dir.Path().string()));
  // A sanitizer's runtime need not come first for this.
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + (env.contains("ASAN_OPTIONS") ? ":" : "") +
                                 "verify_asan_link_order=0");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SlowDiskChild.Act"});
  bool acting = false;
  while (!acting && p.waitForReadyRead(120000))
    while (!acting && p.canReadLine()) acting = p.readLine().trimmed() == "acting";
  ASSERT_TRUE(acting) << "the child's commit never began";
  QElapsedTimer took;
  took.start();
  if (std::string(c.action) == "sigterm") ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_LT(took.elapsed(), kWithinBoundMs) << "it waited for the disk";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  QStringList lines;
  for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
    lines << QString::fromUtf8(l.trimmed());
  EXPECT_TRUE(lines.contains((QString("result ") + c.result).trimmed()))
      << lines.join("|").toStdString();
  EXPECT_TRUE(lines.contains("warned 1")) << lines.join("|").toStdString();
  if (c.told) {
    EXPECT_TRUE(lines.contains("told 0")) << lines.join("|").toStdString();
  }
  if (c.diagnosed) {
    EXPECT_TRUE(lines.contains("diagnosed 1")) << lines.join("|").toStdString();
  }
  // The next start, on a disk that answers: the last whole save.
  Form f;
  QLineEdit* late = f.addLate();
  Tenax::Keeper k(&f.w, "disk", Options());
  EXPECT_EQ(f.edit->text(), "kept");
  EXPECT_EQ(f.notes->toPlainText(), "kept rich");
  EXPECT_EQ(late->text(), "kept late");
  EXPECT_EQ(k.currentUser(), QString()) << "the switch was refused";
}

INSTANTIATE_TEST_SUITE_P(
    Actions, SlowDiskTest,
    ::testing::Values(Case{"save", "0", true, true}, Case{"restore", "0", false, true},
                      Case{"switch", "0", true, true}, Case{"close", "", true, true},
                      Case{"quit", "", true, true}, Case{"sigterm", "", true, true},
                      Case{"delete", "", false, false},
                      Case{"late", "kept late while told 0", false, false}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.action); });

}  // namespace
