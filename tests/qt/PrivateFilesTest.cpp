// Files as private as the state file they belong to, and side files never reached through a
// symbolic link (anyone who can write into a shared folder can put one there).
#include <sys/stat.h>

#include <QTextEdit>
#include <QWidget>
#include <filesystem>

#include "KeeperFixture.h"
#include "state/SideFiles.h"

namespace {

struct RichForm {
  QWidget w;
  QTextEdit* text = new QTextEdit(&w);
  RichForm() { text->setObjectName("notes"); }
};

mode_t Mode(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The side file the state file names for the notes now.
std::string SideFile(const Tenax::Keeper& k) {
  TIniFile ini(k.stateFile().toStdString());
  return Tenax::state::SideFilePath(ini.ReadString("app\\notes", "SAVEFILE", ""));
}

// A state file made private keeps what is typed private: each new side file, and a master file
// made now, take its mode; the state file replaced keeps its own. Under the usual umask a new
// file would be 644.
TEST_F(KeeperTest, NewFilesTakeTheModeOfTheirStateFile) {
  RichForm f;
  Tenax::Keeper k(&f.w, "app", Options());
  f.text->setPlainText("first");
  ASSERT_TRUE(k.save());
  for (const mode_t mode : {0600, 0640}) {
    ASSERT_EQ(chmod(k.stateFile().toStdString().c_str(), mode), 0);
    f.text->setPlainText(QString("typed under %1").arg(mode, 0, 8));
    ASSERT_TRUE(k.save());
    EXPECT_EQ(Mode(SideFile(k)), mode) << std::oct << mode;
    EXPECT_EQ(Mode(k.stateFile().toStdString()), mode) << std::oct << mode;
  }
  QString error;
  ASSERT_TRUE(k.addUser("Ann", &error)) << error.toStdString();
  EXPECT_EQ(Mode(k.masterFile().toStdString()), 0640u);
}

// A symbolic link at the name of the side file the state file names (to a private file outside
// the folder): refused and reported, nothing read through it, and the next save writes a file of
// its own without touching the link's target.
TEST_F(KeeperTest, ASymbolicLinkAtASideFileNameIsRefused) {
  std::string side;
  {
    RichForm f;
    Tenax::Keeper k(&f.w, "app", Options());
    f.text->setPlainText("mine");
    ASSERT_TRUE(k.save());
    side = SideFile(k);
  }
  TempDir outside;
  const auto secret = outside.Path() / "secret.txt";
  WriteAll(secret, "{\\rtf1 secret}");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  std::filesystem::remove(side);
  std::filesystem::create_symlink(secret, side);

  RichForm f;
  Tenax::Keeper k(&f.w, "app", Options());
  EXPECT_FALSE(f.text->toPlainText().contains("secret"));
  const QList<Tenax::Diagnostic> ds = k.diagnostics();
  EXPECT_TRUE(std::any_of(ds.begin(), ds.end(), [](const Tenax::Diagnostic& d) {
    return d.reason == Tenax::NotKept::Failed && d.detail.contains("symbolic link");
  })) << Lines(ds).join("; ").toStdString();
  f.text->setPlainText("new words");
  ASSERT_TRUE(k.save()) << Lines(k.diagnostics()).join("; ").toStdString();
  EXPECT_EQ(ReadAll(secret), "{\\rtf1 secret}");
  EXPECT_EQ(Mode(secret.string()), 0600u);
  EXPECT_FALSE(std::filesystem::is_symlink(SideFile(k)));
}

}  // namespace
