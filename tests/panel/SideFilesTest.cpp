// Side files and names that come from files and users: where they may point, who may take a
// name, and what a save leaves behind.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "PanelFixture.h"
#include "state/Users.h"

namespace {

using V = std::vector<std::string>;

int RtfFiles(const std::filesystem::path& folder) {
  int n = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    n += e.path().extension() == ".rtf";
  return n;
}

struct SideFiles : PanelFixture {
  TScriptedResponder responder;
};

}  // namespace

// A state file names side files in its own folder only: an edited SAVEFILE naming any other
// file is refused as that control's failure, nothing of it is read, and the next save does not
// copy it into the state folder.
TEST_F(SideFiles, OnlyFilesInTheStateFoldersAreRead) {
  auto* rich = Add<TRichEdit>(panel, "RichEdit1");
  WriteAll(dir.Path() / "secret.txt", "secret");
  std::filesystem::create_directories(dir.Path() / "sub");
  WriteAll(dir.Path() / "sub" / "Tenax104.rtf", "secret");
  const std::string outside[] = {"/etc/passwd", "../x.rtf", dir.File("sub/Tenax104.rtf"),
                                 dir.File("sub/../../secret.txt")};
  panel->SetraiseExceptions(false);
  for (const std::string& file : outside) {
    SetStateFile("[Form1]\nSAVED=1\n[Form1\\RichEdit1]\nSAVED=1\nSAVEFILE=" + file + "\n");
    rich->Lines().SetText("before");
    EXPECT_FALSE(panel->LoadConfig()) << file;
    EXPECT_EQ(panel->ErrorDetail(),
              "Exception: Side file refused: " + file +
                  " is not in the folder of TenaxAll.INI;   No. Errors : 1.  ")
        << file;
    EXPECT_EQ(rich->Lines().Text(), "") << file;
  }
  // A name relative to the state folder that stays in it is read.
  WriteAll(dir.Path() / "Tenax104.rtf", "plain words");
  SetStateFile("[Form1]\nSAVED=1\n[Form1\\RichEdit1]\nSAVED=1\nSAVEFILE=Tenax104.rtf\n");
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(rich->Lines().Text(), "plain words\n");
}

// A relative state file name counts from the per-user folder, wherever the process started,
// and so do its side files.
TEST_F(SideFiles, RelativeNamesNeverUseTheCurrentFolder) {
  auto* rich = Add<TRichEdit>(panel, "RichEdit1");
  rich->Lines().SetText("kept");
  TempDir elsewhere;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.Path());
  panel->SetINIFileName("sub/users.INI");
  const bool saved = panel->SaveConfig();
  rich->Lines().Clear();
  const bool loaded = panel->LoadConfig();
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(saved) << panel->ErrorDetail();
  EXPECT_TRUE(loaded) << panel->ErrorDetail();
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "sub" / "users.INI"));
  EXPECT_EQ(Key("Form1\\RichEdit1", "SAVEFILE", "sub/users.INI"), "sub/users104.rtf");
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "sub" / "users104.rtf"));
  EXPECT_EQ(rich->Lines().Text(), "kept\n");
}

// Two panels on different forms share one state file with LongMemory off: each save empties the
// file, yet each control goes on with its own side files, and their number stays the same.
TEST_F(SideFiles, PanelsSharingAStateFileDoNotPileThemUp) {
  auto* rich = Add<TRichEdit>(panel, "RichEdit1");
  auto* other = new TForm(nullptr);
  other->SetName("Form2");
  auto* otherPanel = new TTenaxPanel(other);
  otherPanel->SetName("TenaxPanel1");
  auto* otherRich = new TRichEdit(other);
  otherRich->SetName("RichEdit1");
  otherRich->SetParent(otherPanel);
  for (int round = 0; round < 6; ++round) {
    rich->Lines().SetText("one " + std::to_string(round));
    otherRich->Lines().SetText("two " + std::to_string(round));
    ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
    ASSERT_TRUE(otherPanel->SaveConfig()) << otherPanel->ErrorDetail();
    EXPECT_LE(RtfFiles(dir.Path()), 2) << "round " << round;
  }
  // The file holds the form saved last, whole.
  otherRich->Lines().Clear();
  EXPECT_TRUE(otherPanel->LoadConfig()) << otherPanel->ErrorDetail();
  EXPECT_EQ(otherRich->Lines().Text(), "two 5\n");
  TComponent::Free(other);
}

// Outside a save the name is reserved in the state file itself; inside one it is the save's.
TEST_F(SideFiles, MakeRichEditFileNameWorksAtAnyTime) {
  const std::string first = panel->MakeRichEditFileName("Form1", "RichEdit1");
  EXPECT_EQ(first, GetWindowsDir() + "Tenax104.rtf");
  EXPECT_EQ(Key("Form1\\" + first, "SAVED"), "1");
  // Reserved: the next one is another name.
  EXPECT_EQ(panel->MakeRichEditFileName("Form1", "RichEdit1"), GetWindowsDir() + "Tenax105.rtf");
  EXPECT_THROW(panel->MakeRichEditFileName("", "RichEdit1"), Exception);
  // A state file that cannot be opened: a clear exception, no crash.
  std::filesystem::remove(dir.Path() / "TenaxAll.INI");
  std::filesystem::create_directory(dir.Path() / "TenaxAll.INI");
  EXPECT_THROW(panel->MakeRichEditFileName("Form1", "RichEdit1"), EFOpenError);
}

// The reactions of the selection dialog, called while no dialog is showing, do nothing.
TEST_F(SideFiles, DialogHandlersWithoutADialogDoNothing) {
  std::uint16_t key = 0;
  panel->UserNameKeyUp(nullptr, key, {});
  panel->FileNameKeyUp(nullptr, key, {});
  panel->AddUserClick(nullptr);
  panel->DeleteUserClick(nullptr);
  panel->OKClick(nullptr);
  panel->SelListDblClick(nullptr);
  EXPECT_EQ(panel->UserNames().Count(), 0);
  EXPECT_TRUE(responder.Messages.empty());
}

// A folder that another process holds (its lock) fails the save after a bounded wait, with the
// previous state kept.
TEST_F(SideFiles, HeldFolderFailsTheSaveAndKeepsThePreviousState) {
  auto* edit = Add<TEdit>(panel, "Edit1");
  Add<TRichEdit>(panel, "RichEdit1")->Lines().SetText("rich");
  edit->SetText("first");
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  const std::string before = StateFile();
  // A lock of its own: an open file description of its own, as another process has.
  const int held = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  edit->SetText("second");
  panel->SetraiseExceptions(false);
  EXPECT_FALSE(panel->SaveConfig());
  close(held);
  EXPECT_NE(panel->ErrorDetail().find("Unable to write to TenaxAll.INI"), std::string::npos)
      << panel->ErrorDetail();
  EXPECT_EQ(StateFile(), before);
  edit->SetText("");
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(edit->Text(), "first");
  // The next save removes what the failed one left, and nothing piles up.
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  EXPECT_EQ(RtfFiles(dir.Path()), 1);
}

// Names a user types never hold what the master file or a section name cannot keep, and a
// file name derived from a user name never leaves the per-user folder.
TEST(UserNames, RulesOverValues) {
  const struct {
    std::string Name, File, Problem;
  } entries[] = {
      {"Night Shift", "NightShift.INI", ""},
      {"a\nb", "ab.INI", "A user name cannot hold a line break."},
      {"a\rb", "ab.INI", "A user name cannot hold a line break."},
      {"a\tb", "ab.INI", "A user name cannot hold a control character."},
      {"a]b", "ab.INI", "A user name cannot hold \"]\"."},
      {"ab", "a\nb.INI", "A user's file name cannot hold a line break."},
      {"ab", "a]b.INI", "A user's file name cannot hold \"]\"."},
      {"Zoë", "Zoë.INI", ""},
  };
  for (const auto& e : entries)
    EXPECT_EQ(tenax::state::UserEntryProblem(e.Name, e.File), e.Problem) << e.Name;
  const std::pair<std::string, std::string> derived[] = {
      {"Night Shift", "NightShift"}, {"a/b", "ab"},  {"..\\..\\etc", ".etc"}, {"../x", ".x"},
      {"C:\\users", "Cusers"},       {"a.b", "a.b"},
  };
  for (const auto& [name, file] : derived) {
    EXPECT_EQ(tenax::state::FileNameFromUserName(name), file) << name;
    EXPECT_EQ(tenax::state::FileNameFromUserName(name).find(".."), std::string::npos) << name;
  }
}

TEST_F(SideFiles, AddUserRefusesNamesThatWouldNotReadBack) {
  panel->AddUser("Anne", "Anne.INI");
  panel->AddUser("Bob\nby", "Bob.INI");
  panel->AddUser("Carl", "Carl].INI");
  EXPECT_EQ(panel->UserNames().ToVector(), V{"Anne"});
  EXPECT_EQ(panel->UserINIFileNames().ToVector(), V{"Anne.INI"});
  EXPECT_EQ(responder.MessageTexts(),
            (V{"Can't add the user. A user name cannot hold a line break.",
               "Can't add the user. A user's file name cannot hold \"]\"."}));
}

// After a show or a hide, a failure of the master file is still in ErrorDetail although the
// steps after it cleared it for their own record; the form's state is saved all the same.
TEST_F(SideFiles, MasterFailuresOutliveTheStepsAfterThem) {
  auto* edit = Add<TEdit>(panel, "Edit1");
  panel->SetraiseExceptions(false);
  panel->SetMasterFileName("master.ini");
  std::filesystem::create_directory(dir.Path() / "master.ini");
  edit->SetText("kept");
  panel->OwnerFormHide(nullptr);
  EXPECT_EQ(panel->ErrorDetail(), "Error Opening File: master.ini");
  EXPECT_EQ(Key("Form1\\Edit1", "TEXT"), "kept");
  edit->SetText("");
  panel->OwnerFormShow(nullptr);
  EXPECT_EQ(panel->ErrorDetail(), "Error Opening File: master.ini");
  EXPECT_EQ(edit->Text(), "kept");
}
