// Files as private as the state file they belong to, and side files never reached through a
// symbolic link (anyone who can write into a shared folder can put one there).
#include <sys/stat.h>

#include <filesystem>

#include "PanelFixture.h"
#include "state/SaveProtocol.h"
#include "state/SideFiles.h"

namespace {

mode_t Mode(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct PrivateFiles : PanelFixture {
  TScriptedResponder responder;
  std::string SideFile() const {
    return Tenax::state::SideFilePath(Key("Form1\\RichEdit1", "SAVEFILE"));
  }
};

}  // namespace

// Each new side file, and a master file made now, take the mode of the state file; the state
// file replaced keeps its own. Under the usual umask a new file would be 644.
TEST_F(PrivateFiles, NewFilesTakeTheModeOfTheirStateFile) {
  auto* rich = Add<TRichEdit>(panel, "RichEdit1");
  rich->Lines().SetText("first");
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  for (const mode_t mode : {0600, 0640}) {
    ASSERT_EQ(chmod(dir.File("TenaxAll.INI").c_str(), mode), 0);
    rich->Lines().SetText("typed under " + std::to_string(mode));
    ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
    EXPECT_EQ(Mode(SideFile()), mode) << std::oct << mode;
    EXPECT_EQ(Mode(dir.File("TenaxAll.INI")), mode) << std::oct << mode;
  }
  panel->SetMasterFileName("master.ini");
  panel->SaveMaster();
  EXPECT_EQ(Mode(dir.File("master.ini")), 0640u);
}

// A symbolic link at the name of the side file the state file names (to a private file outside
// the folder): refused and reported, nothing read through it, and the next save writes a file of
// its own without touching the link's target.
TEST_F(PrivateFiles, ASymbolicLinkAtASideFileNameIsRefused) {
  auto* rich = Add<TRichEdit>(panel, "RichEdit1");
  rich->Lines().SetText("mine");
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  TempDir outside;
  const auto secret = outside.Path() / "secret.txt";
  WriteAll(secret, "secret");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  std::filesystem::remove(SideFile());
  std::filesystem::create_symlink(secret, SideFile());
  panel->SetraiseExceptions(false);
  rich->Lines().SetText("before");
  EXPECT_FALSE(panel->LoadConfig());
  EXPECT_NE(panel->ErrorDetail().find("symbolic link"), std::string::npos) << panel->ErrorDetail();
  EXPECT_EQ(rich->Lines().Text().find("secret"), std::string::npos);
  rich->Lines().SetText("new words");
  EXPECT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  EXPECT_EQ(ReadAll(secret), "secret");
  EXPECT_EQ(Mode(secret.string()), 0600u);
  EXPECT_FALSE(std::filesystem::is_symlink(SideFile()));
}

// A link swapped in at the name a save claimed, between the claim and the write (as another
// process could): the text is not written through it, the write fails and is reported, and the
// section keeps the side file it had.
TEST_F(PrivateFiles, ALinkSwappedInAtAClaimedNameIsNotWrittenThrough) {
  auto* rich = Add<TRichEdit>(panel, "RichEdit1");
  TempDir outside;
  const auto target = outside.Path() / "target.txt";
  WriteAll(target, "theirs");
  TIniFile ini(dir.File("TenaxAll.INI"));
  Tenax::state::TStateSave save(ini.FileName(), "Form1");
  rich->Lines().SetText("mine");
  EXPECT_THROW(save.WriteSideFile(
                   ini, "Form1\\RichEdit1", "RichEdit1",
                   [&](const std::string& path) {
                     std::filesystem::remove(path);
                     std::filesystem::create_symlink(target, path);
                     rich->Lines().SaveToFile(path);
                   },
                   Tenax::state::TDeadline()),
               Exception);
  EXPECT_EQ(ReadAll(target), "theirs");
  EXPECT_EQ(ini.ReadString("Form1\\RichEdit1", "SAVEFILE", "<none>"), "<none>");
  ini.Discard();
}
