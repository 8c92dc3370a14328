// What is not kept, and why; values that cannot be applied are skipped whole.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include "KeeperFixture.h"

namespace {

using Tenax::NotKept;

TEST_F(KeeperTest, DiagnosticsNameEveryWidgetNotKeptAndWhy) {
  QWidget w;
  w.setObjectName("form");
  auto* a = new QWidget(&w);
  a->setObjectName("a");
  auto* b = new QWidget(&w);
  b->setObjectName("b");
  (new QLineEdit(a))->setObjectName("same");  // kept as a\same
  (new QLineEdit(b))->setObjectName("same");  // kept as b\same: other path
  (new QLineEdit(a))->setObjectName("SAME");  // a\SAME: the file's names ignore case
  new QLineEdit(a);                           // no name: told apart by its place
  new QLineEdit(a);                           // among its unnamed siblings of that class
  (new QLabel("text", a))->setObjectName("label");
  (new QLineEdit(a))->setObjectName("secret");
  auto* hidden = new QWidget(&w);
  hidden->setObjectName("hidden");
  hidden->setProperty(Tenax::Keeper::ExcludeProperty, true);
  (new QLineEdit(hidden))->setObjectName("inside");
  auto* unnamedBox = new QWidget(&w);  // a box without a name: what is in it is still kept
  (new QCheckBox(unnamedBox))->setObjectName("check");

  auto options = Options();
  options.excludedNames = {"secret"};
  Tenax::Keeper keeper(&w, "diag", options);
  EXPECT_EQ(Lines(keeper.diagnostics()), QStringList({
                                             "unknown kind: a",
                                             "duplicate name: a\\SAME",
                                             "no name: a\\QLineEdit#1",
                                             "no name: a\\QLineEdit#2",
                                             "unknown kind: a\\label",
                                             "excluded: a\\secret",
                                             "unknown kind: b",
                                             "excluded: hidden",
                                         }));
  // Only what loses a value is a warning: containers, labels and exclusions are information.
  QString severities;
  for (const auto& d : keeper.diagnostics()) severities += "IWE"[static_cast<int>(d.severity)];
  EXPECT_EQ(severities, "IWWWIIII");
  ASSERT_TRUE(keeper.save());
  TIniFile ini(keeper.stateFile().toStdString());
  for (const char* kept : {"diag\\a\\same", "diag\\b\\same", "diag\\check"})
    EXPECT_EQ(ini.ReadString(kept, "KIND", ""),
              kept == std::string("diag\\check") ? "CheckBox" : "LineEdit")
        << kept;
  for (const char* notKept : {"diag\\a\\secret", "diag\\hidden\\inside", "diag\\a\\label"})
    EXPECT_FALSE(ini.SectionExists(notKept)) << notKept;
}

// A value stored for a widget of another kind, or that does not read, changes nothing.
TEST_F(KeeperTest, ValuesThatDoNotFitAreSkippedWhole) {
  {
    QWidget w;
    auto* was = new QLineEdit(&w);
    was->setObjectName("count");
    was->setText("12");
    auto* list = new QListWidget(&w);
    list->setObjectName("list");
    list->addItems({"a", "b", "c"});
    list->setCurrentRow(1);
    auto* spin = new QSpinBox(&w);
    spin->setObjectName("spin");
    spin->setValue(5);
    Tenax::Keeper k(&w, "skip", Options());
    ASSERT_TRUE(k.save());
  }
  {
    // Damage two values by hand, as a user editing the file might.
    TIniFile ini(File("skip.ini"));
    ini.WriteString("skip\\list", "SELECTED1", "9");  // no such item
    ini.WriteString("skip\\list", "SELCOUNT", "1");
    ini.WriteString("skip\\spin", "POSITION", "five");
    ini.UpdateFile();
  }
  QWidget w;
  auto* now = new QSpinBox(&w);  // the line edit became a spin box
  now->setObjectName("count");
  now->setValue(3);
  auto* list = new QListWidget(&w);
  list->setObjectName("list");
  list->addItems({"a", "b", "c"});
  list->setCurrentRow(2);
  auto* spin = new QSpinBox(&w);
  spin->setObjectName("spin");
  spin->setValue(7);
  Tenax::Keeper k(&w, "skip", Options());
  EXPECT_EQ(now->value(), 3);
  EXPECT_EQ(list->currentRow(), 2) << "nothing of the list is applied, the current row neither";
  EXPECT_EQ(spin->value(), 7);
  QStringList skipped;
  for (const auto& d : k.diagnostics()) skipped << Tenax::toString(d.reason) + ": " + d.path;
  EXPECT_EQ(skipped, QStringList({"kind changed: count", "unparsable: list", "unparsable: spin"}));
  EXPECT_FALSE(k.restore());
}

}  // namespace
