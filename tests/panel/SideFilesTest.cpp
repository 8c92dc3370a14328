// Side files and names that come from files and users: where they may point, who may take a
// name, and what a save leaves behind.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "PanelFixture.h"
#include "state/SideFiles.h"
#include "state/StateRules.h"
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
  WriteAll(dir.Path() / "sub" / "Other104.rtf", "secret");
  const std::string outside[] = {"/etc/passwd", "../x.rtf", dir.File("sub/Other104.rtf"),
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

// A state folder moved or copied whole (a new home folder, a restored backup, a folder synced
// from another machine) keeps everything: the full side-file names of the old folder stand for
// the files beside the state file now, and the next saves replace them, leaving none behind.
// Only the state file's own side-file names are taken so; the file of another folder is never
// read.
TEST_F(SideFiles, AMovedStateFolderKeepsItsRichText) {
  auto* rich = Add<TRichEdit>(panel, "RichEdit1");
  auto* edit = Add<TEdit>(panel, "Edit1");
  const auto before = dir.Path() / "before", after = dir.Path() / "after";
  std::filesystem::create_directories(before);
  SetWindowsDirectory(before.string());
  rich->Lines().SetText("rich words");
  edit->SetText("kept");
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  std::filesystem::rename(before, after);
  // What is left where the folder was is not read.
  std::filesystem::create_directories(before);
  WriteAll(before / "Tenax104.rtf", "not yours");
  SetWindowsDirectory(after.string());
  rich->Lines().Clear();
  edit->SetText("");
  ASSERT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(rich->Lines().Text(), "rich words\n");
  EXPECT_EQ(edit->Text(), "kept");
  rich->Lines().SetText("new words");
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  EXPECT_EQ(RtfFiles(after), 1);
  rich->Lines().Clear();
  ASSERT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(rich->Lines().Text(), "new words\n");
  EXPECT_EQ(ReadAll(before / "Tenax104.rtf"), "not yours");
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

// A panel keeps its accessor from one save to the next. What reached the file in between (the
// same form saved by another process, an edit by hand, the file removed) is seen as a fresh
// accessor sees it: with LongMemory the sections the panel does not write are as they are on
// disk, the side file the other save left is replaced, and the text read back is this save's.
TEST_F(SideFiles, ASaveOverItsOwnFileSeesWhatChangedSince) {
  auto* edit = Add<TEdit>(panel, "Edit1");
  auto* rich = Add<TRichEdit>(panel, "RichEdit1");
  panel->SetLongMemory(true);
  auto* twin = new TForm(nullptr);  // the same form in another process
  twin->SetName("Form1");
  auto* twinPanel = new TTenaxPanel(twin);
  twinPanel->SetName("TenaxPanel1");
  auto* twinRich = new TRichEdit(twin);
  twinRich->SetName("RichEdit1");
  twinRich->SetParent(twinPanel);
  auto other = [](const std::string& value) {
    TIniFile ini("TenaxAll.INI");
    ini.WriteString("Other", "k", value);
    ini.UpdateFile();
  };
  struct Case {
    const char* Change;
    std::function<void()> Act;
    std::string Other;
  };
  const std::vector<Case> cases = {
      {"another process's save",
       [&] {
         twinRich->Lines().SetText("theirs");
         ASSERT_TRUE(twinPanel->SaveConfig()) << twinPanel->ErrorDetail();
         other("theirs");
       },
       "theirs"},
      {"an edit in place",
       [&] {
         std::string bytes = StateFile();
         bytes.replace(bytes.find("k=theirs"), 8, "k=edited by hand");
         std::ofstream(dir.Path() / "TenaxAll.INI", std::ios::binary | std::ios::in) << bytes;
       },
       "edited by hand"},
      {"the file removed", [&] { std::filesystem::remove(dir.Path() / "TenaxAll.INI"); }, "<none>"},
  };
  for (const Case& c : cases) {
    edit->SetText("before");
    rich->Lines().SetText("mine before");
    ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
    c.Act();
    edit->SetText(c.Change);
    rich->Lines().SetText(std::string("mine after ") + c.Change);
    ASSERT_TRUE(panel->SaveConfig()) << c.Change << ": " << panel->ErrorDetail();
    EXPECT_EQ(Key("Other", "k"), c.Other) << c.Change;
    EXPECT_EQ(Key("Form1\\Edit1", "TEXT"), c.Change);
    EXPECT_EQ(RtfFiles(dir.Path()), 1) << c.Change;
    rich->Lines().Clear();
    ASSERT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
    EXPECT_EQ(rich->Lines().Text(), std::string("mine after ") + c.Change + "\n");
  }
  TComponent::Free(twin);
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
  {
    FolderHeldElsewhere other(dir.Path());
    ASSERT_TRUE(other.Held());
    edit->SetText("second");
    panel->SetraiseExceptions(false);
    EXPECT_FALSE(panel->SaveConfig());
    EXPECT_EQ(other.Release(), 0);
  }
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

// A commit that finds the state file changed by another process keeps that process's claims,
// also in a file it empties, and removes the side file it superseded; a removal of its own for
// a file that is gone never covers another process's claim of the name.
TEST_F(SideFiles, ACommitAfterAnotherProcessKeepsItsClaims) {
  namespace st = Tenax::state;
  const std::string root = "Form1", section = "Form1\\RichEdit1", state = "TenaxAll.INI";
  const std::string other = st::ProcessMark(getppid());  // a process that runs on
  auto name = [&](int n) { return dir.File("Tenax" + std::to_string(n) + ".rtf"); };
  auto record = [&](TIniFile& ini, int n, const std::string& key) {
    return ini.ReadString(root + "\\" + name(n), key, "");
  };
  // Our save begins: it empties the file, and the side file 202 it replaces is noted with its
  // identity (an old one, so that the new file of that name can never look the same).
  WriteAll(name(202), "old");
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name(202).c_str(), old, 0), 0);
  TIniFile ini(state);
  st::TAbandoned found = st::FindAbandonedSideFiles(ini, state, root);
  ini.Clear();
  std::vector<st::TRemoval> replaced;
  st::RecordReplacedSideFile(ini, state, root, name(202), replaced);
  ASSERT_EQ(replaced.size(), 1u);
  // Meanwhile the other process commits its save (side file 200) and claims 203, and, once
  // someone removed the old 202, claims that name too.
  std::filesystem::remove(name(202));
  WriteAll(name(200), "theirs");
  WriteAll(name(202), "their claim");
  WriteAll(name(203), "their claim");
  {
    TIniFile disk(state);
    disk.WriteString(section, st::SaveFileKey, name(200));
    st::RecordWrittenSideFile(disk, root, name(200));
    for (int n : {202, 203}) {
      disk.WriteString(root + "\\" + name(n), "SAVED", "1");
      disk.WriteString(root + "\\" + name(n), "PID", other);
    }
    disk.UpdateFile();
  }
  // Our save ends with its own side file, 201.
  WriteAll(name(201), "ours");
  ini.WriteString(section, st::SaveFileKey, name(201));
  st::RecordWrittenSideFile(ini, root, name(201));
  st::PrepareCommit(ini, state, root, found.Seen, {{section, name(201)}}, replaced);
  ini.UpdateFile();

  TIniFile after(state);
  EXPECT_EQ(after.ReadString(section, st::SaveFileKey, ""), name(201));
  EXPECT_EQ(record(after, 203, "PID"), other);
  EXPECT_EQ(record(after, 202, "PID"), other);
  EXPECT_EQ(ReadAll(name(202)), "their claim");
  // 200 is named by no state file any more: gone, with a record until the next save.
  EXPECT_FALSE(std::filesystem::exists(name(200)));
  EXPECT_EQ(record(after, 200, "PID"), st::OwnMark());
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
    EXPECT_EQ(Tenax::state::UserEntryProblem(e.Name, e.File), e.Problem) << e.Name;
  const std::pair<std::string, std::string> derived[] = {
      {"Night Shift", "NightShift"}, {"a/b", "ab"},  {"..\\..\\etc", ".etc"}, {"../x", ".x"},
      {"C:\\users", "Cusers"},       {"a.b", "a.b"},
  };
  for (const auto& [name, file] : derived) {
    EXPECT_EQ(Tenax::state::FileNameFromUserName(name), file) << name;
    EXPECT_EQ(Tenax::state::FileNameFromUserName(name).find(".."), std::string::npos) << name;
  }
}

TEST_F(SideFiles, AddUserRefusesNamesThatWouldNotReadBack) {
  panel->SetMasterFileName("Master.ini");
  const std::string tooLong(300, 'x');
  EXPECT_TRUE(panel->AddUser("Anne", "Anne.INI"));
  EXPECT_FALSE(panel->AddUser("Bob\nby", "Bob.INI"));
  EXPECT_FALSE(panel->AddUser("Carl", "Carl].INI"));
  // Its saves would wipe the list out; every save of a name the folder refuses would fail.
  EXPECT_FALSE(panel->AddUser("Dora", "MASTER.INI"));
  EXPECT_FALSE(panel->AddUser("Eve", tooLong + ".INI"));
  EXPECT_EQ(panel->UserNames().ToVector(), V{"Anne"});
  EXPECT_EQ(panel->UserINIFileNames().ToVector(), V{"Anne.INI"});
  EXPECT_EQ(responder.MessageTexts(),
            (V{"Can't add the user. A user name cannot hold a line break.",
               "Can't add the user. A user's file name cannot hold \"]\".",
               "Can't add the user. \"MASTER.INI\" is the file that lists the users.",
               "Can't add the user. The file name \"" + tooLong +
                   ".INI\" is too long for its folder (File name too long)."}));
}

// One user however the name is typed: case and Unicode normal form do not make another.
TEST(UserNames, SameUserInAnyCaseOrNormalForm) {
  const std::string composed = "Zo\xC3\xAB", decomposed = "Zoe\xCC\x88";
  EXPECT_TRUE(Tenax::state::SameUserName(composed, decomposed));
  EXPECT_TRUE(Tenax::state::SameUserName("ZO\xC3\x8B", decomposed));
  EXPECT_FALSE(Tenax::state::SameUserName("Zoe", composed));
  EXPECT_EQ(Tenax::state::UserNameProblem(decomposed, {composed}),
            "There is a user \"" + composed + "\" already.");
  // Bytes that are no UTF-8 still compare, by themselves.
  EXPECT_TRUE(Tenax::state::SameUserName("A\xFF", "a\xFF"));
  EXPECT_FALSE(Tenax::state::SameUserName("A\xFF", "A\xFE"));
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
