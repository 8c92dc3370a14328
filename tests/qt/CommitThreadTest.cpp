// Saves on change commit on the keeper's commit thread while the window goes on; what waits for
// its commit (close, save(), a signal, the keeper's end) waits for those before it too.
//
// A reader's lock on the state folder holds a commit up: it waits for the lock (at most the
// save's 2 s budget). A window with a rich text shows when its commit has begun: the side file
// is claimed (created) before the claim waits for the lock.
#include <signal.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "KeeperFixture.h"

namespace {

struct Form {
  QWidget w;
  QLineEdit* edit = new QLineEdit(&w);
  QTextEdit* notes = new QTextEdit(&w);
  Form() {
    edit->setObjectName("edit");
    notes->setObjectName("notes");
  }
};

struct Saves {
  QList<bool> told;
  explicit Saves(Tenax::Keeper& k) {
    QObject::connect(&k, &Tenax::Keeper::saved, [this](bool ok) { told << ok; });
  }
};

class CommitThreadTest : public KeeperTest {
 protected:
  Tenax::KeeperOptions OnChange() const {
    auto o = Options();
    o.saveOnChangeDelayMs = 0;
    return o;
  }
  // Holds commits in the state folder up until Release.
  void Hold(const Tenax::Keeper& k) { held.emplace(k.stateFile().toStdString(), 2000); }
  void Release() { held.reset(); }
  std::optional<TIniReadLock> held;
};

// The window goes on while the commit waits, and the commit lands once it can.
TEST_F(CommitThreadTest, ASaveOnChangeCommitsWhileTheWindowGoesOn) {
  {
    Form f;
    Tenax::Keeper k(&f.w, "form", OnChange());
    Saves saves(k);
    Hold(k);
    f.edit->setText("typed");
    f.notes->setPlainText("rich");
    // The event loop runs while the commit has begun and waits: the side file is claimed and
    // nobody was told yet.
    ASSERT_TRUE(RunUntil([&] { return RtfFiles(Dir.Path()) > 0; }));
    EXPECT_TRUE(saves.told.isEmpty());
    Release();
    ASSERT_TRUE(RunUntil([&] { return !saves.told.isEmpty(); }));
    EXPECT_EQ(saves.told, QList<bool>{true});
    TIniFile ini(k.stateFile().toStdString());
    EXPECT_EQ(ini.ReadString("form\\edit", "TEXT", ""), "typed");
  }
  Form f;
  Tenax::Keeper k(&f.w, "form", Options());
  EXPECT_EQ(f.edit->text(), "typed");
  EXPECT_EQ(f.notes->toPlainText(), "rich");
}

// Changes made while a commit is under way are saved once, together, when it ends; a close
// then waits for both, and is told after them.
TEST_F(CommitThreadTest, ChangesDuringACommitAreSavedOnceAfterItAndACloseWaitsForThem) {
  Form f;
  Tenax::Keeper k(&f.w, "form", OnChange());
  Saves saves(k);
  f.w.show();
  Hold(k);
  f.notes->setPlainText("first");
  ASSERT_TRUE(RunUntil([&] { return RtfFiles(Dir.Path()) > 0; }));
  // Superseded before they began: the window is read once more, after the commit under way.
  for (const char* text : {"second", "third", "fourth"}) {
    f.edit->setText(text);
    QApplication::processEvents();
  }
  Release();
  ASSERT_TRUE(RunUntil([&] { return saves.told.size() == 2; }));
  EXPECT_EQ(saves.told, (QList<bool>{true, true}));
  {
    TIniFile ini(k.stateFile().toStdString());
    EXPECT_EQ(ini.ReadString("form\\edit", "TEXT", ""), "fourth");
  }
  // A change whose save is under way, then the close: nothing is lost, and the saves are told in
  // order.
  f.edit->setText("fifth");
  QApplication::processEvents();
  f.edit->setText("at close");
  f.w.close();
  ASSERT_GE(saves.told.size(), 3);
  EXPECT_EQ(saves.told.last(), true);
  TIniFile ini(k.stateFile().toStdString());
  EXPECT_EQ(ini.ReadString("form\\edit", "TEXT", ""), "at close");
  QApplication::processEvents();
  EXPECT_TRUE(std::all_of(saves.told.begin(), saves.told.end(), [](bool ok) { return ok; }));
}

// A keeper that goes with its window while its commit waits finishes the commit first; so does
// an explicit save, and a restore reads what it committed.
TEST_F(CommitThreadTest, WhatWaitsForItsCommitWaitsForTheOneUnderWay) {
  for (const char* how : {"keeper goes", "save()", "restore()"}) {
    SCOPED_TRACE(how);
    std::filesystem::remove_all(Dir.Path());
    std::filesystem::create_directories(Dir.Path());
    {
      Form f;
      auto* k = new Tenax::Keeper(&f.w, "form", OnChange());
      Saves saves(*k);
      Hold(*k);
      f.notes->setPlainText("rich");
      f.edit->setText("under way");
      ASSERT_TRUE(RunUntil([&] { return RtfFiles(Dir.Path()) > 0; }));
      if (std::string(how) == "keeper goes") {
        Release();
        delete k;
      } else if (std::string(how) == "save()") {
        Release();
        EXPECT_TRUE(k->save());
        EXPECT_EQ(saves.told, (QList<bool>{true, true})) << "told in order";
      } else {
        f.edit->setText("not saved");
        Release();
        EXPECT_TRUE(k->restore());
        EXPECT_EQ(f.edit->text(), "under way");
      }
    }
    Form f;
    Tenax::Keeper k(&f.w, "form", Options());
    EXPECT_EQ(f.edit->text(), "under way");
    EXPECT_EQ(f.notes->toPlainText(), "rich");
  }
}

// A commit that fails is told on the GUI thread, as saved(false), a diagnostic and a log line.
TEST_F(CommitThreadTest, ACommitThatFailsIsToldAsAFailure) {
  Form f;
  f.notes->setObjectName(QString());  // no side file: the commit alone waits
  Tenax::Keeper k(&f.w, "form", OnChange());
  Saves saves(k);
  static QStringList logged;
  logged.clear();
  const QtMessageHandler before =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext& c, const QString& m) {
        if (QByteArray(c.category) == "tenax.keeper") logged << m;
      });
  Hold(k);  // never released: the commit gives up after its 2 s
  f.edit->setText("lost");
  ASSERT_TRUE(RunUntil([&] { return !saves.told.isEmpty(); }));
  qInstallMessageHandler(before);
  Release();
  EXPECT_EQ(saves.told, QList<bool>{false});
  const QList<Tenax::Diagnostic> ds = k.diagnostics();
  EXPECT_TRUE(std::any_of(ds.begin(), ds.end(), [](const Tenax::Diagnostic& d) {
    return d.reason == Tenax::NotKept::Failed;
  })) << Lines(ds).join(", ").toStdString();
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const QString& m) {
    return m.contains("failed");
  })) << logged.join("\n").toStdString();
  // The next save starts from the file and succeeds.
  EXPECT_TRUE(k.save());
  TIniFile ini(k.stateFile().toStdString());
  EXPECT_EQ(ini.ReadString("form\\edit", "TEXT", ""), "lost");
}

// --- a termination signal while saves on change are under way ---

bool IsChild() {
  return qEnvironmentVariable("TENAX_COMMIT_CHILD") == "1";
}

// Changes its text at every save it is told of, and says "ready" with the save of the last
// change not yet committed.
TEST(CommitThreadChild, TerminatedWhileSaving) {
  if (!IsChild()) GTEST_SKIP();
  Form f;
  Tenax::KeeperOptions o;
  o.directory = qEnvironmentVariable("TENAX_COMMIT_DIR");
  o.saveOnChangeDelayMs = 0;
  Tenax::Keeper k(&f.w, "signal", o);
  f.w.show();
  int n = 0;
  QObject::connect(&k, &Tenax::Keeper::saved, [&](bool) {
    if (++n > 20) return;
    f.edit->setText(QString("change %1").arg(n));
    f.notes->setPlainText(QString("rich %1").arg(n));
    if (n == 20) {
      std::printf("ready\n");
      std::fflush(stdout);
    }
  });
  f.edit->setText("change 0");
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(CommitThreadTest, ATerminationSignalLosesNoSaveUnderWay) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TENAX_COMMIT_CHILD", "1");
  env.insert("TENAX_COMMIT_DIR", QString::fromStdString(Dir.Path().string()));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QCoreApplication::applicationFilePath(),
          {"--gtest_filter=CommitThreadChild.TerminatedWhileSaving"});
  bool ready = false;
  while (!ready && p.waitForReadyRead(120000))
    while (p.canReadLine())
      if (p.readLine().trimmed() == "ready") ready = true;
  ASSERT_TRUE(ready);
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  Form f;
  Tenax::Keeper k(&f.w, "signal", Options());
  EXPECT_EQ(f.edit->text(), "change 20");
  EXPECT_EQ(f.notes->toPlainText(), "rich 20");
  EXPECT_EQ(RtfFiles(Dir.Path()), 1) << "the side files of the saves before are gone";
}

}  // namespace
