// Keeper::reset and its undo, a reset of every keeper, and TENAX_RESET at start: the window comes
// back as the application built it, for the layout or for everything, and the state replaced is
// kept aside and comes back.
#include <stdlib.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QSplitter>
#include <QTextEdit>
#include <filesystem>
#include <memory>

#include "KeeperFixture.h"
#include "state/StateExport.h"

namespace {

// A window as an application builds it: a splitter (layout) holding a line edit and a rich
// text (values).
struct Window {
  QMainWindow w;
  QSplitter* split = new QSplitter;
  QLineEdit* edit = new QLineEdit("built");
  QTextEdit* rich = new QTextEdit;
  Window() {
    w.setObjectName("win");
    split->setObjectName("split");
    edit->setObjectName("edit");
    rich->setObjectName("rich");
    rich->setHtml("<b>built</b> text");
    split->addWidget(edit);
    split->addWidget(rich);
    split->setSizes({100, 300});
    w.setCentralWidget(split);
    w.resize(400, 300);
  }
  // What a user changes: the layout and the values.
  void change() {
    split->setSizes({300, 100});
    edit->setText("typed");
    rich->setHtml("<i>typed</i> text");
  }
};

// Splitter sizes scale with the widget: which side is the wide one is what is kept.
bool LeftWide(const QSplitter* s) {
  return s->sizes().value(0) > s->sizes().value(1);
}

class ResetTest : public KeeperTest {
 protected:
  std::unique_ptr<Window> Start() {
    auto w = std::make_unique<Window>();
    new Tenax::Keeper(&w->w, "notes", Options());
    return w;
  }
  static Tenax::Keeper* KeeperOf(Window& w) { return w.w.findChild<Tenax::Keeper*>(); }
  // A first run that leaves a changed state saved.
  void SaveChanged() {
    auto w = Start();
    w->change();
    ASSERT_TRUE(KeeperOf(*w)->save());
  }
};

TEST_F(ResetTest, ResetOfEachScopePutsBackWhatItCoversSavesItAndUndoBringsBackTheRest) {
  struct Case {
    Tenax::Keeper::ResetScope scope;
    QString text;
    QString rich;
  } cases[] = {
      {Tenax::Keeper::ResetScope::Layout, "typed", "typed text"},
      {Tenax::Keeper::ResetScope::Everything, "built", "built text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scope));
    TempDir dir;
    Tenax::KeeperOptions o = Options();
    o.directory = QString::fromStdString(dir.Path().string());
    {
      Window w;
      auto* k = new Tenax::Keeper(&w.w, "notes", o);
      w.change();
      ASSERT_TRUE(k->save());
    }
    Window w;
    auto* k = new Tenax::Keeper(&w.w, "notes", o);
    ASSERT_EQ(w.edit->text(), "typed");
    ASSERT_TRUE(k->reset(c.scope));
    EXPECT_FALSE(LeftWide(w.split));
    EXPECT_EQ(w.edit->text(), c.text);
    EXPECT_EQ(w.rich->toPlainText(), c.rich);
    // Saved so: a new start finds the same.
    {
      Window again;
      new Tenax::Keeper(&again.w, "notes", o);
      EXPECT_FALSE(LeftWide(again.split));
      EXPECT_EQ(again.edit->text(), c.text);
      EXPECT_EQ(again.rich->toPlainText(), c.rich);
    }
    // The state replaced, kept aside beside the state file, comes back.
    ASSERT_TRUE(std::filesystem::exists(k->resetCopyFile().toStdString()));
    EXPECT_EQ(std::filesystem::path(k->resetCopyFile().toStdString()).parent_path(),
              std::filesystem::path(k->stateFile().toStdString()).parent_path());
    ASSERT_TRUE(k->undoReset());
    EXPECT_TRUE(LeftWide(w.split));
    EXPECT_EQ(w.edit->text(), "typed");
    EXPECT_EQ(w.rich->toPlainText(), "typed text");
    EXPECT_FALSE(std::filesystem::exists(k->resetCopyFile().toStdString()));
    EXPECT_FALSE(k->undoReset());  // nothing left to undo
    Window again;
    new Tenax::Keeper(&again.w, "notes", o);
    EXPECT_EQ(again.edit->text(), "typed");
    EXPECT_EQ(again.rich->toPlainText(), "typed text");
    EXPECT_TRUE(SideFilesNotNamed(k->stateFile().toStdString()).empty());
  }
}

TEST_F(ResetTest, ResetAllResetsEveryKeeperOfTheFolderAndNoOther) {
  TempDir elsewhere;
  Window a, b, other;
  Tenax::KeeperOptions o2 = Options();
  o2.directory = QString::fromStdString(elsewhere.Path().string());
  new Tenax::Keeper(&a.w, "a", Options());
  new Tenax::Keeper(&b.w, "b", Options());
  new Tenax::Keeper(&other.w, "other", o2);
  for (Window* w : {&a, &b, &other}) w->change();
  EXPECT_EQ(Tenax::Keeper::resetAll(Tenax::Keeper::ResetScope::Everything,
                                    QString::fromStdString(Dir.Path().string())),
            2);
  EXPECT_EQ(a.edit->text(), "built");
  EXPECT_EQ(b.edit->text(), "built");
  EXPECT_EQ(other.edit->text(), "typed");
}

TEST_F(ResetTest, TenaxResetAtStartResetsOnceOrLeavesEveryFileAlone) {
  struct Case {
    const char* value;
    bool leftWide;
    QString text;
    bool copyKept;
  } cases[] = {
      {"layout", false, "typed", true},
      {"all", false, "built", true},
      {"ignore", false, "built", false},
      {"nonsense", true, "typed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TempDir dir;
    Tenax::KeeperOptions o = Options();
    o.directory = QString::fromStdString(dir.Path().string());
    {
      Window w;
      new Tenax::Keeper(&w.w, "notes", o);
      w.change();
      ASSERT_TRUE(KeeperOf(w)->save());
    }
    const std::string state = dir.File("notes.ini");
    const std::string before = ReadAll(state);
    setenv("TENAX_RESET", c.value, 1);
    {
      Window w;
      auto* k = new Tenax::Keeper(&w.w, "notes", o);
      EXPECT_EQ(LeftWide(w.split), c.leftWide);
      EXPECT_EQ(w.edit->text(), c.text);
      EXPECT_EQ(std::filesystem::exists(state + ".before-reset"), c.copyKept);
      if (std::string(c.value) == "ignore") {
        w.edit->setText("not kept");
        EXPECT_TRUE(k->save());
        EXPECT_EQ(ReadAll(state), before);  // nothing written
      }
    }
    // Once per process: a window made again keeps what this run gave it.
    if (c.copyKept) {
      Window w;
      new Tenax::Keeper(&w.w, "notes", o);
      w.edit->setText("second");
      ASSERT_TRUE(KeeperOf(w)->save());
      Window again;
      new Tenax::Keeper(&again.w, "notes", o);
      EXPECT_EQ(again.edit->text(), "second");
    }
    unsetenv("TENAX_RESET");
  }
}

}  // namespace
