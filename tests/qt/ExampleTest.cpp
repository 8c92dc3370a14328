// The example application keeps every kind across runs: values set here and saved on close come
// back in the real application started as a new process, which saves them again on SIGTERM, and
// come back once more here.
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>

#include "KeeperFixture.h"
#include "NotesWindow.h"
#include "ui_NotesWindow.h"

namespace {

void SetEverything(NotesWindow& w) {
  Ui::NotesWindow& ui = w.ui();
  ui.notebookList->item(1)->setCheckState(Qt::Checked);
  ui.notebookList->setCurrentRow(3, QItemSelectionModel::NoUpdate);
  ui.notebookList->item(2)->setSelected(true);
  ui.notebookList->item(4)->setSelected(true);
  ui.outlineTree->topLevelItem(1)->setExpanded(true);
  ui.outlineTree->setCurrentItem(ui.outlineTree->topLevelItem(1)->child(1));
  ui.splitter->setSizes({300, 600});
  QAbstractItemModel* archive = ui.archiveTree->model();
  const QModelIndex year = archive->index(1, 0), month = archive->index(2, 0, year);
  ui.archiveTree->expand(year);
  ui.archiveTree->expand(month);
  ui.archiveTree->setCurrentIndex(archive->index(2, 0, month));
  ui.tabs->setCurrentIndex(2);
  ui.titleEdit->setText("  Groceries = \"weekly\"; [urgent]  ");
  ui.tagCombo->setCurrentIndex(2);
  ui.tagCombo->setEditText("Ideas, mostly");
  ui.noteEdit->setHtml(
      "<p>Buy <b>bread</b> and <i>caf\u00e9</i> \u2615</p><p>Call \u5c71\u7530</p>");
  ui.taskTable->setItem(0, 0, new QTableWidgetItem("Write report"));
  ui.taskTable->setItem(0, 1, new QTableWidgetItem("Friday"));
  ui.taskTable->setItem(2, 2, new QTableWidgetItem("two\nlines"));
  ui.taskTable->setCurrentCell(2, 2);
  ui.taskTable->horizontalHeader()->resizeSection(0, 210);
  ui.reminderGroup->setChecked(true);
  ui.reminderDate->setDate(QDate(2031, 3, 4));
  ui.reminderTime->setTime(QTime(7, 45));
  ui.fontCombo->setCurrentIndex(ui.fontCombo->count() - 1);
  ui.lineSpacing->setValue(1.85);
  ui.zoomSlider->setValue(175);
  ui.backupMinutes->setValue(42);
  ui.quickNoteShortcut->setKeySequence(QKeySequence("Ctrl+Alt+N"));
  ui.spellCheck->setChecked(false);
  ui.themeDark->setChecked(true);
  ui.scratchPad->setPlainText("jot\n  indented\n");
  ui.actionWordWrap->setChecked(false);
  w.addDockWidget(Qt::LeftDockWidgetArea, ui.scratchDock);
  w.resize(720, 520);  // within the offscreen platform's one screen of 800 x 600
}

// Everything the example keeps, one line per widget.
QStringList Dump(NotesWindow& w) {
  Ui::NotesWindow& ui = w.ui();
  QStringList d;
  QString list = QString("notebookList current %1:").arg(ui.notebookList->currentRow());
  for (int i = 0; i < ui.notebookList->count(); ++i)
    list += QString(" %1%2")
                .arg(ui.notebookList->item(i)->isSelected())
                .arg(int(ui.notebookList->item(i)->checkState()));
  d << list;
  QString tree = "outlineTree:";
  QTreeWidgetItemIterator it(ui.outlineTree);
  for (; *it; ++it)
    tree += QString(" %1%2").arg((*it)->isExpanded()).arg(ui.outlineTree->currentItem() == *it);
  d << tree;
  QString archive = "archiveTree current " +
                    ui.archiveTree->currentIndex().data(Qt::UserRole).toString() + " expanded";
  for (int y = 0; y < ui.archiveTree->model()->rowCount(); ++y) {
    const QModelIndex year = ui.archiveTree->model()->index(y, 0);
    if (ui.archiveTree->isExpanded(year)) archive += " " + year.data(Qt::UserRole).toString();
    for (int m = 0; m < ui.archiveTree->model()->rowCount(year); ++m)
      if (ui.archiveTree->isExpanded(ui.archiveTree->model()->index(m, 0, year)))
        archive += " " + ui.archiveTree->model()->index(m, 0, year).data(Qt::UserRole).toString();
  }
  d << archive;
  d << QString("splitter %1,%2").arg(ui.splitter->sizes()[0]).arg(ui.splitter->sizes()[1]);
  d << QString("tabs %1").arg(ui.tabs->currentIndex());
  d << "titleEdit " + ui.titleEdit->text();
  d << QString("tagCombo %1 %2").arg(ui.tagCombo->currentIndex()).arg(ui.tagCombo->currentText());
  QTextCursor c(ui.noteEdit->document());
  c.setPosition(6);
  d << "noteEdit " + ui.noteEdit->toPlainText() +
           QString(" bold %1").arg(c.charFormat().fontWeight());
  QString cells = "taskTable";
  for (int r = 0; r < ui.taskTable->rowCount(); ++r)
    for (int col = 0; col < ui.taskTable->columnCount(); ++col)
      cells += " [" + (ui.taskTable->item(r, col) ? ui.taskTable->item(r, col)->text() : "") + "]";
  d << cells + QString(" current %1,%2 width %3")
                   .arg(ui.taskTable->currentRow())
                   .arg(ui.taskTable->currentColumn())
                   .arg(ui.taskTable->horizontalHeader()->sectionSize(0));
  d << QString("reminderGroup %1").arg(ui.reminderGroup->isChecked());
  d << "reminderDate " + ui.reminderDate->date().toString(Qt::ISODate);
  d << "reminderTime " + ui.reminderTime->time().toString();
  d << "fontCombo " + ui.fontCombo->currentFont().family();
  d << QString("lineSpacing %1").arg(ui.lineSpacing->value());
  d << QString("zoomSlider %1").arg(ui.zoomSlider->value());
  d << QString("backupMinutes %1").arg(ui.backupMinutes->value());
  d << "quickNoteShortcut " + ui.quickNoteShortcut->keySequence().toString();
  d << QString("spellCheck %1").arg(ui.spellCheck->isChecked());
  d << QString("theme %1%2%3")
           .arg(ui.themeSystem->isChecked())
           .arg(ui.themeLight->isChecked())
           .arg(ui.themeDark->isChecked());
  d << "scratchPad " + ui.scratchPad->toPlainText();
  d << QString("actionWordWrap %1").arg(ui.actionWordWrap->isChecked());
  d << QString("scratchDock area %1").arg(int(w.dockWidgetArea(ui.scratchDock)));
  d << QString("window size %1x%2").arg(w.width()).arg(w.height());
  return d;
}

// Starts the real example with its configuration in Config (More: what else its environment
// holds) and reads what it prints until it says where its state is: from then on it handles
// SIGTERM. False when it ends or never says so; Said gets what it printed.
bool StartTheExample(QProcess& app, const std::string& config, QByteArray& said,
                     const std::function<void(QProcessEnvironment&)>& more = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TMPDIR", qEnvironmentVariable("TENAX_CHILD_TMPDIR"));
  if (more) more(env);
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::SeparateChannels);
  app.start(NOTES_EXE, {});
  app.setReadChannel(QProcess::StandardError);
  while (!said.contains("Notes keeps its state in")) {
    if (!app.waitForReadyRead(120000)) return false;
    said += app.readAllStandardError();
  }
  return true;
}

TEST_F(KeeperTest, TheExampleKeepsEveryKindAcrossRuns) {
  const std::string config = Dir.Path().string();
  auto options = Options();
  // Where the example's own keeper puts them: its organization's and application's folder.
  options.directory = QString::fromStdString(config + "/Tenax Examples/notes");
  QStringList defaults, expected;
  {
    NotesWindow w;
    defaults = Dump(w);
    Tenax::Keeper keeper(&w, "notes", options);
    w.show();
    SetEverything(w);
    expected = Dump(w);
    w.close();  // saves
  }
  ASSERT_EQ(expected.size(), defaults.size());
  for (int i = 0; i < expected.size(); ++i)
    EXPECT_NE(expected[i], defaults[i])
        << "the test must change every kind: " << expected[i].toStdString();

  // The real application restores it, and saves it again when told to terminate.
  QProcess app;
  QByteArray said;
  ASSERT_TRUE(StartTheExample(app, config, said)) << "the example ended or never spoke";
  ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
  ASSERT_TRUE(app.waitForFinished(120000));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);

  NotesWindow w;
  Tenax::Keeper keeper(&w, "notes", options);
  w.show();
  EXPECT_EQ(Dump(w).join("\n").toStdString(), expected.join("\n").toStdString());
  for (const auto& d : keeper.diagnostics())
    EXPECT_EQ(d.reason, Tenax::NotKept::UnknownKind) << Lines({d}).join("").toStdString();
}

// On a disk that does not answer (every flush of its folder takes a minute), the example still
// ends within its bound when told to terminate (asserted far below the minute, never near the
// bound), and the next start shows the last whole save.
TEST_F(KeeperTest, TheExampleEndsOnADiskThatDoesNotAnswer) {
  const std::string config = Dir.Path().string();
  auto options = Options();
  options.directory = QString::fromStdString(config + "/Tenax Examples/notes");
  {
    NotesWindow w;
    Tenax::Keeper keeper(&w, "notes", options);
    w.ui().titleEdit->setText("the last whole save");
    w.ui().noteEdit->setPlainText("its rich text");
    ASSERT_TRUE(keeper.save());
  }
  QProcess app;
  QByteArray said;
  ASSERT_TRUE(StartTheExample(app, config, said, [&config](QProcessEnvironment& env) {
    env.insert("LD_PRELOAD", SLOW_FSYNC_SHIM);
    env.insert("TENAX_SLOW_FSYNC_MS", "60000");
    env.insert("TENAX_SLOW_FSYNC_DIR", QString::fromStdString(config));
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") +
                                   (env.contains("ASAN_OPTIONS") ? ":" : "") +
                                   "verify_asan_link_order=0");
  })) << "the example ended or never spoke";
  QElapsedTimer took;
  took.start();
  ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
  ASSERT_TRUE(app.waitForFinished(120000));
  EXPECT_LT(took.elapsed(), 20000) << "it waited for the disk";
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  said += app.readAllStandardError();
  EXPECT_TRUE(said.contains("the disk did not answer")) << said.toStdString();

  NotesWindow w;
  Tenax::Keeper keeper(&w, "notes", options);
  EXPECT_EQ(w.ui().titleEdit->text(), "the last whole save");
  EXPECT_EQ(w.ui().noteEdit->toPlainText(), "its rich text");
}

// The windows made in code: the contacts window, made late with an unnamed field kept under a
// key, and the settings dialog with a keeper of its own; no warning the example does not mean.
TEST_F(KeeperTest, TheExamplesWindowsMadeInCodeAreKeptWithoutAWarning) {
  auto options = Options();
  options.directory = QString::fromStdString(Dir.Path().string());
  const QRect where(60, 50, 300, 340);
  {
    NotesWindow w;
    Tenax::Keeper keeper(&w, "notes", options);
    w.setKeeper(&keeper);
    w.show();
    w.contacts()->show();
    w.contacts()->setGeometry(where);
    w.contactSearch()->setText("Ann");
    for (const auto& d : keeper.diagnostics())
      EXPECT_EQ(d.severity, Tenax::Diagnostic::Severity::Info) << Lines({d}).join("").toStdString();
    w.close();
  }
  NotesWindow w;
  Tenax::Keeper keeper(&w, "notes", options);
  w.setKeeper(&keeper);
  w.show();
  w.contacts()->show();
  EXPECT_EQ(w.contactSearch()->text(), "Ann");
  EXPECT_EQ(w.contacts()->geometry(), where);
}

// Docked, undocked and docked again, in processes of this program on offscreen screens: the
// example's main window and its contacts window each come back where they were in each
// arrangement. The child places them at the first start and tells where they are at each start.
TEST(NotesChild, Arrangement) {
  const QString step = qEnvironmentVariable("TENAX_NOTES_STEP");
  if (step.isEmpty()) GTEST_SKIP();
  Tenax::KeeperOptions options;
  options.directory = qEnvironmentVariable("TENAX_NOTES_DIR");
  options.handleSignals = false;
  NotesWindow w;
  Tenax::Keeper keeper(&w, "notes", options);
  w.setKeeper(&keeper);
  w.show();
  w.contacts()->show();
  if (step == "place") {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    w.setGeometry(2200, 150, 720, 520);
    w.contacts()->setGeometry(3100, 400, 300, 340);
  }
  for (QWidget* x : {static_cast<QWidget*>(&w), w.contacts()}) {
    const QRect g = x->geometry();
    std::printf("%s %d %d %d %d %s\n", x == &w ? "main" : "contacts", g.x(), g.y(), g.width(),
                g.height(), qPrintable(x->screen()->name()));
  }
  std::fflush(stdout);
  w.close();  // saves
}

TEST_F(KeeperTest, TheExampleKeepsItsWindowsPerArrangementOfScreens) {
  const std::string two = File("two.json"), one = File("one.json");
  WriteAll(two, R"({"screens": [{"name": "eDP-1", "x": 0, "y": 0, "width": 1920, "height": 1200},
      {"name": "HDMI-1", "x": 1920, "y": 0, "width": 2560, "height": 1440}]})");
  WriteAll(one,
           R"({"screens": [{"name": "eDP-1", "x": 0, "y": 0, "width": 1920, "height": 1200}]})");
  const auto start = [&](const char* step, const std::string& config) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TENAX_NOTES_STEP", step);
    env.insert("TENAX_NOTES_DIR", QString::fromStdString(Dir.Path().string()));
    env.insert("TMPDIR", qEnvironmentVariable("TENAX_CHILD_TMPDIR"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {"--gtest_filter=NotesChild.Arrangement", "-platform",
             QString::fromStdString("offscreen:configfile=" + config)});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    std::map<std::string, std::pair<QRect, QString>> seen;
    for (const QByteArray& line : p.readAll().split('\n')) {
      char which[16], screen[32];
      int x, y, w, h;
      if (std::sscanf(line.constData(), "%15s %d %d %d %d %31s", which, &x, &y, &w, &h, screen) ==
          6)
        seen[which] = {QRect(x, y, w, h), screen};
    }
    return seen;
  };
  auto placed = start("place", two);
  ASSERT_EQ(placed["main"].second, "HDMI-1");
  ASSERT_EQ(placed["contacts"].second, "HDMI-1");
  auto undocked = start("check", one);
  for (const char* which : {"main", "contacts"}) {
    EXPECT_EQ(undocked[which].second, "eDP-1") << which;
    EXPECT_TRUE(QRect(0, 0, 1920, 1200).contains(undocked[which].first)) << which;
  }
  auto docked = start("check", two);
  for (const char* which : {"main", "contacts"}) {
    EXPECT_EQ(docked[which], placed[which]) << which;
    EXPECT_NE(docked[which], undocked[which]) << which;
  }
}

// Three sessions, the middle one a real run of the example that opens neither the settings
// dialog nor the contacts window: the third finds both as the first left them.
TEST_F(KeeperTest, TheExampleKeepsWhatASessionDidNotOpen) {
  const std::string config = Dir.Path().string();
  // The settings dialog's keeper uses the application's folder, as in the real application.
  struct AsTheExample {
    QByteArray home = qgetenv("XDG_CONFIG_HOME");
    QString org = QCoreApplication::organizationName(), app = QCoreApplication::applicationName();
    explicit AsTheExample(const std::string& config) {
      qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config));
      QCoreApplication::setOrganizationName("Tenax Examples");
      QCoreApplication::setApplicationName("notes");
    }
    ~AsTheExample() {
      qputenv("XDG_CONFIG_HOME", home);
      QCoreApplication::setOrganizationName(org);
      QCoreApplication::setApplicationName(app);
    }
  } asTheExample(config);
  auto options = Options();
  options.directory = QString::fromStdString(config + "/Tenax Examples/notes");
  const QRect where(60, 50, 300, 340);
  // The settings dialog is modal: what a person would do in it, once it is up.
  const auto inSettings = [](const std::function<void(QDialog&)>& act) {
    QTimer::singleShot(0, [act] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(top); d && d->objectName() == "settings") act(*d);
    });
  };
  {
    NotesWindow w;
    Tenax::Keeper keeper(&w, "notes", options);
    w.setKeeper(&keeper);
    w.show();
    w.contacts()->show();
    w.contacts()->setGeometry(where);
    w.contactSearch()->setText("Ann");
    inSettings([](QDialog& d) {
      d.findChild<QLineEdit*>("signature")->setText("-- Ann");
      d.accept();
    });
    w.editSettings();
    w.close();
  }
  QProcess app;
  QByteArray said;
  ASSERT_TRUE(StartTheExample(app, config, said)) << "the example ended or never spoke";
  ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
  ASSERT_TRUE(app.waitForFinished(120000));
  ASSERT_EQ(app.exitCode(), 0);

  NotesWindow w;
  Tenax::Keeper keeper(&w, "notes", options);
  w.setKeeper(&keeper);
  w.show();
  w.contacts()->show();
  EXPECT_EQ(w.contactSearch()->text(), "Ann");
  EXPECT_EQ(w.contacts()->geometry(), where);
  QString signature;
  inSettings([&signature](QDialog& d) {
    signature = d.findChild<QLineEdit*>("signature")->text();
    d.reject();
  });
  w.editSettings();
  EXPECT_EQ(signature, "-- Ann");
  for (const auto& d : keeper.diagnostics())
    EXPECT_EQ(d.severity, Tenax::Diagnostic::Severity::Info) << Lines({d}).join("").toStdString();
}

}  // namespace
