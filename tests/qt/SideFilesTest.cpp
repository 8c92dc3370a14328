// Rich texts' side files under the keeper: one unit with the state file that names them, and
// read only from the state file's folder.
#include <QTextEdit>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "KeeperFixture.h"

namespace {

int RtfFiles(const std::filesystem::path& folder) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    n += e.path().extension() == ".rtf";
  return n;
}

struct RichForm {
  QWidget w;
  QTextEdit* text = new QTextEdit(&w);
  RichForm() { text->setObjectName("notes"); }
};

TEST_F(KeeperTest, EachSaveLeavesOneSideFileThatComesBack) {
  for (const char* words : {"first", "second", "third"}) {
    RichForm f;
    Tenax::Keeper k(&f.w, "app", Options());
    f.text->setPlainText(words);
    ASSERT_TRUE(k.save()) << Lines(k.diagnostics()).join("; ").toStdString();
    ASSERT_TRUE(k.save()) << Lines(k.diagnostics()).join("; ").toStdString();
    // The side file the state file named before is gone with the commit that replaced it.
    EXPECT_EQ(RtfFiles(Dir.Path()), 1) << words;
  }
  RichForm f;
  Tenax::Keeper k(&f.w, "app", Options());
  EXPECT_EQ(f.text->toPlainText(), "third");
}

// The keeper keeps its state file's accessor from one save to the next: what reached the file
// in between (a record of a save under way elsewhere, a side file named by hand) is still seen.
TEST_F(KeeperTest, ASaveSeesWhatReachedTheStateFileSinceTheLastOne) {
  RichForm f;
  Tenax::Keeper k(&f.w, "app", Options());
  f.text->setPlainText("first");
  ASSERT_TRUE(k.save());
  {
    TIniFile ini(File("app.ini"));
    ini.WriteString("elsewhere\\x.rtf", "PID", "1/1");
    ini.UpdateFile();
  }
  f.text->setPlainText("second");
  ASSERT_TRUE(k.save()) << Lines(k.diagnostics()).join("; ").toStdString();
  TIniFile ini(File("app.ini"));
  EXPECT_EQ(ini.ReadString("elsewhere\\x.rtf", "PID", ""), "1/1");
  EXPECT_EQ(RtfFiles(Dir.Path()), 1);
  RichForm g;
  Tenax::Keeper again(&g.w, "app", Options());
  EXPECT_EQ(g.text->toPlainText(), "second");
}

TEST_F(KeeperTest, SideFilesOutsideTheStateFolderAreNeverRead) {
  {
    RichForm f;
    Tenax::Keeper k(&f.w, "app", Options());
    f.text->setPlainText("mine");
    ASSERT_TRUE(k.save());
  }
  std::filesystem::create_directories(Dir.Path() / "sub");
  for (const char* outside : {"sub/x.rtf", "../x.rtf", "/etc/hostname"}) {
    // Only the file inside the test's folder is made: the refusal does not depend on it.
    if (std::string(outside) == "sub/x.rtf") std::ofstream(Dir.Path() / outside) << "not yours";
    {
      // A state file edited to name another file.
      TIniFile ini(File("app.ini"));
      const std::string name = outside[0] == '/' ? outside : File(outside);
      ini.WriteString("app\\notes", "SAVEFILE", name);
      ini.UpdateFile();
    }
    RichForm f;
    f.text->setPlainText("as it was");
    Tenax::Keeper k(&f.w, "app", Options());
    EXPECT_EQ(f.text->toPlainText(), "as it was") << outside;
    EXPECT_EQ(Lines(k.diagnostics()), QStringList({"unparsable: notes"})) << outside;
  }
}

}  // namespace
