// Saves on change that must not be lost or doubled: steady editing still saves, a keeper or
// window that goes with a save pending commits it, and a save asked while a commit is under way
// with nothing changed since writes nothing more.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "KeeperFixture.h"
#include "state/SideFiles.h"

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

std::string Stored(const Tenax::Keeper& k, const std::string& section) {
  TIniFile ini(k.stateFile().toStdString());
  return ini.ReadString(section, "TEXT", "");
}

class SaveOnChangeTest : public KeeperTest {
 protected:
  Tenax::KeeperOptions Delayed(int ms) const {
    auto o = Options();
    o.saveOnChangeDelayMs = ms;
    return o;
  }
};

// A change every few milliseconds, each sooner than the delay: a save still comes, within a few
// delays of the first change, so a killed process never loses everything typed since.
TEST_F(SaveOnChangeTest, SteadyEditingStillSaves) {
  Form f;
  Tenax::Keeper k(&f.w, "form", Delayed(300));
  int n = 0;
  QTimer typing;
  QObject::connect(&typing, &QTimer::timeout,
                   [&] { f.edit->setText(QString("typed %1").arg(++n)); });
  typing.start(10);  // never quiet for the delay
  ASSERT_TRUE(RunUntil([&] { return Stored(k, "form\\edit").rfind("typed", 0) == 0; }))
      << "no save under steady editing";
  typing.stop();
}

// A keeper, or its window, deleted with a save on change still pending (the delay not over):
// the pending save is committed, nobody is told.
TEST_F(SaveOnChangeTest, APendingSaveIsCommittedWhenTheKeeperOrTheWindowGoes) {
  for (const bool windowGoes : {false, true}) {
    SCOPED_TRACE(windowGoes ? "window deleted" : "keeper deleted");
    std::string file;
    {
      auto f = std::make_unique<Form>();
      auto* k = new Tenax::Keeper(&f->w, "form", Delayed(60000));
      file = k->stateFile().toStdString();
      int told = 0;
      QObject::connect(k, &Tenax::Keeper::saved, [&] { ++told; });
      f->edit->setText(windowGoes ? "window went" : "keeper went");
      f->notes->setPlainText("rich");
      QApplication::processEvents();
      if (windowGoes)
        f.reset();  // the keeper with it
      else
        delete k;
      EXPECT_EQ(told, 0);
    }
    Form f;
    Tenax::Keeper k(&f.w, "form", Options());
    EXPECT_EQ(f.edit->text(), windowGoes ? "window went" : "keeper went");
    EXPECT_EQ(f.notes->toPlainText(), "rich");
  }
}

// A change queued behind a commit under way (saved once that commit ends) is not dropped when
// the keeper goes first: it is committed after the one under way.
TEST_F(SaveOnChangeTest, AChangeQueuedBehindACommitIsCommittedWhenTheKeeperGoes) {
  {
    Form f;
    auto* k = new Tenax::Keeper(&f.w, "form", Delayed(0));
    // Commits in the folder wait while it is held: the first change's commit is under way.
    std::optional<TIniReadLock> held(std::in_place, k->stateFile().toStdString(), 2000);
    f.notes->setPlainText("rich");
    f.edit->setText("first");
    ASSERT_TRUE(RunUntil([&] {
      for (const auto& e : std::filesystem::directory_iterator(Dir.Path()))
        if (e.path().extension() == ".rtf") return true;
      return false;
    }));
    f.edit->setText("queued");
    QApplication::processEvents();  // its save on change finds the commit under way
    held.reset();
    delete k;
  }
  Form f;
  Tenax::Keeper k(&f.w, "form", Options());
  EXPECT_EQ(f.edit->text(), "queued");
}

// A main window going with a save pending is a plain QWidget by then: its own state (its docks)
// would be missing from that save, so the last whole save stays instead.
TEST_F(SaveOnChangeTest, AMainWindowGoingKeepsItsLastWholeSave) {
  {
    QMainWindow w;
    auto* edit = new QLineEdit(&w);
    edit->setObjectName("edit");
    w.setCentralWidget(edit);
    Tenax::Keeper k(&w, "main", Options());
    edit->setText("saved");
    ASSERT_TRUE(k.save());
  }
  {
    auto w = std::make_unique<QMainWindow>();
    auto* edit = new QLineEdit(w.get());
    edit->setObjectName("edit");
    w->setCentralWidget(edit);
    Tenax::Keeper* k = new Tenax::Keeper(w.get(), "main", Delayed(60000));
    (void)k;
    edit->setText("pending");
    QApplication::processEvents();
  }
  QMainWindow w;
  auto* edit = new QLineEdit(&w);
  edit->setObjectName("edit");
  w.setCentralWidget(edit);
  Tenax::Keeper k(&w, "main", Options());
  EXPECT_EQ(edit->text(), "saved");
  TIniFile ini(k.stateFile().toStdString());
  EXPECT_TRUE(ini.SectionExists("main")) << "the window's own section stays";
}

// A save asked while a save on change commits: with nothing changed since that commit read the
// window, that commit is the save (nothing is written again: the rich text keeps the side file
// that commit claimed); with a change, the change is saved.
TEST_F(SaveOnChangeTest, ASaveDuringACommitWritesOnlyWhatChanged) {
  for (const bool change : {false, true}) {
    SCOPED_TRACE(change ? "changed since" : "nothing changed since");
    std::filesystem::remove_all(Dir.Path());
    std::filesystem::create_directories(Dir.Path());
    Form f;
    Tenax::Keeper k(&f.w, "form", Delayed(0));
    // Commits in the folder wait while it is held: the commit below is under way when save()
    // is called.
    std::optional<TIniReadLock> held(std::in_place, k.stateFile().toStdString(), 2000);
    f.edit->setText("first");
    f.notes->setPlainText("rich");
    std::string claimed;
    ASSERT_TRUE(RunUntil([&] {
      for (const auto& e : std::filesystem::directory_iterator(Dir.Path()))
        if (e.path().extension() == ".rtf") claimed = e.path().filename().string();
      return !claimed.empty();
    }));
    if (change) f.edit->setText("second");
    held.reset();
    EXPECT_TRUE(k.save());
    EXPECT_EQ(Stored(k, "form\\edit"), change ? "second" : "first");
    if (!change) {
      TIniFile ini(k.stateFile().toStdString());
      EXPECT_EQ(std::filesystem::path(ini.ReadString("form\\notes", "SAVEFILE", "")).filename(),
                claimed);
    }
  }
}

}  // namespace
