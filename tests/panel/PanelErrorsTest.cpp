// What saves and restores record in ErrorDetail, what they raise, and that the previous state
// file survives a save that does not complete.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#include "PanelFixture.h"

extern char** environ;

namespace {

// An edit whose text, when the save reads it, runs Act first.
class TSabotagedEdit : public TEdit {
 public:
  using TEdit::TEdit;
  mutable std::function<void()> Act;

 protected:
  std::string GetText() const override {
    if (auto act = std::exchange(Act, nullptr)) act();
    return TEdit::GetText();
  }
};

struct PanelErrors : PanelFixture {
  TRichEdit* Rich(TWinControl* parent, const std::string& name) {
    auto* r = Add<TRichEdit>(parent, name);
    r->Lines().SetText("contents of " + name);
    return r;
  }
};

}  // namespace

TEST_F(PanelErrors, FailingControlAtTopLevelIsCountedAndTheWalkGoesOn) {
  panel->SetraiseExceptions(false);
  Rich(panel, "RichEdit1");
  Add<TEdit>(panel, "Edit1")->SetText("after");
  const std::string entry = BlockSideFile("RichEdit1");
  EXPECT_FALSE(panel->SaveConfig());
  EXPECT_EQ(panel->ErrorDetail(), entry + "No. Errors : 1.  ");
  EXPECT_EQ(Key("Form1\\Edit1", "TEXT"), "after");
  // The state file never names a side file that was not written.
  EXPECT_EQ(Key("Form1\\RichEdit1", "SAVEFILE"), "<none>");
}

TEST_F(PanelErrors, FailuresInsideContainersAreCountedByTheirOwnLevel) {
  panel->SetraiseExceptions(false);
  auto* group = Add<TGroupBox>(panel, "GroupBox1");
  Rich(group, "RichEdit1");
  const std::string nested = BlockSideFile("RichEdit1");
  // Only the nested control failed: the panel's own level succeeded.
  EXPECT_TRUE(panel->SaveConfig());
  EXPECT_EQ(panel->ErrorDetail(), nested + "No. Errors : 1.  ");

  Rich(panel, "RichEdit2");
  const std::string top = BlockSideFile("RichEdit2");
  EXPECT_FALSE(panel->SaveConfig());
  EXPECT_EQ(panel->ErrorDetail(), nested + "No. Errors : 1.  " + top + "No. Errors : 1.  ");
}

TEST_F(PanelErrors, RaisedFailureLeavesThePreviousStateFileWhole) {
  auto* group = Add<TGroupBox>(panel, "GroupBox1");
  Rich(group, "RichEdit1");
  auto* edit = Add<TEdit>(panel, "Edit1");
  edit->SetText("first");
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  const std::string before = StateFile();
  ASSERT_NE(before, "");

  edit->SetText("second");
  std::filesystem::remove(GetWindowsDir() + "Tenax104.rtf");
  BlockSideFile("RichEdit1");
  ASSERT_TRUE(panel->raiseExceptions());
  EXPECT_THROW(panel->SaveConfig(), Exception);
  // Each level the failure left appended its own count, which does not include it.
  EXPECT_EQ(panel->ErrorDetail(), "No. Errors : 0.  No. Errors : 0.  ");
  EXPECT_EQ(StateFile(), before);
  // Nor does anything else abort a save halfway: exceptions of other kinds pass, unrecorded.
  auto* odd = Add<TSabotagedEdit>(panel, "Edit2");
  odd->Act = [] { throw std::runtime_error("not ours"); };
  panel->SetraiseExceptions(false);
  EXPECT_THROW(panel->SaveConfig(), std::runtime_error);
  EXPECT_EQ(StateFile(), before);
}

TEST_F(PanelErrors, RichEditWithoutANameFailsAsThatControl) {
  panel->SetraiseExceptions(false);
  Rich(panel, "");
  Add<TEdit>(panel, "Edit1");
  EXPECT_FALSE(panel->SaveConfig());
  EXPECT_EQ(panel->ErrorDetail(),
            "Exception: A rich edit without a name (or on a form without one) has no side "
            "file;   No. Errors : 1.  ");
  EXPECT_EQ(Key("Form1\\Edit1", "SAVED"), "1");
}

TEST_F(PanelErrors, FailingCommitIsOneMoreFailure) {
  auto* edit = Add<TSabotagedEdit>(panel, "Edit1");
  auto sabotage = [this] {
    std::filesystem::remove_all(dir.Path() / "TenaxAll.INI");
    std::filesystem::create_directory(dir.Path() / "TenaxAll.INI");
  };
  panel->SetraiseExceptions(false);
  edit->Act = sabotage;
  EXPECT_FALSE(panel->SaveConfig());
  EXPECT_EQ(panel->ErrorDetail(),
            "Exception: Unable to write to TenaxAll.INI (Is a directory);   No. Errors : 1.  ");

  std::filesystem::remove(dir.Path() / "TenaxAll.INI");
  panel->SetraiseExceptions(true);
  edit->Act = sabotage;
  EXPECT_THROW(panel->SaveConfig(), EIniFileException);
  EXPECT_EQ(panel->ErrorDetail(), "No. Errors : 0.  ");
}

TEST_F(PanelErrors, RestoreFailures) {
  auto* sheet = Add<TTabSheet>(nullptr, "TabSheet1");
  sheet->SetPageControl(Add<TPageControl>(panel, "PageControl1"));
  auto* nested = Add<TRichEdit>(sheet, "RichEdit1");
  auto* drive = Add<TDriveComboBox>(panel, "DriveComboBox1");
  nested->Lines().SetText("to be cleared");
  const std::string missing = dir.File("missing.rtf");
  SetStateFile(
      "[Form1]\nSAVED=1\n[Form1\\PageControl1]\nSAVED=1\n[Form1\\TabSheet1]\nSAVED=1\n"
      "[Form1\\RichEdit1]\nSAVED=1\nSAVEFILE=" +
      missing + "\n[Form1\\DriveComboBox1]\nSAVED=1\nDRIVE=\n");
  panel->SetraiseExceptions(false);
  EXPECT_FALSE(panel->LoadConfig());
  EXPECT_EQ(panel->ErrorDetail(),
            "Exception: Cannot open file " + missing +
                " (No such file or directory);   No. Errors : 1.  " +
                "Exception: The stored drive of DriveComboBox1 is empty;   No. Errors : 1.  ");
  EXPECT_EQ(nested->Lines().Count(), 0);
  EXPECT_EQ(drive->Drive(), 'c');

  // Raised: the walk stops at the first failure, and each level it leaves (tab sheet, page
  // control, panel) appends its own count.
  panel->SetraiseExceptions(true);
  EXPECT_THROW(panel->LoadConfig(), EFOpenError);
  EXPECT_EQ(panel->ErrorDetail(), "No. Errors : 0.  No. Errors : 0.  No. Errors : 0.  ");
}

TEST_F(PanelErrors, NothingSavedRestoresNothingAndRaisesNothing) {
  auto* edit = Add<TEdit>(panel, "Edit1");
  edit->SetText("design");
  for (const std::string& file : {std::string(), std::string("[Form1]\nSAVED=0\n[Form1\\Edit1]\n"
                                                             "SAVED=1\nTEXT=x\n")}) {
    if (!file.empty()) SetStateFile(file);
    ASSERT_TRUE(panel->raiseExceptions());
    EXPECT_FALSE(panel->LoadConfig());
    EXPECT_EQ(panel->ErrorDetail(), "Not SavedNo. Errors : 0.  ");
    EXPECT_FALSE(panel->LoadFormConfig("TenaxAll.INI", form, false));
    EXPECT_EQ(panel->ErrorDetail(), "Not SavedNo. Errors : 0.  ");
    EXPECT_EQ(edit->Text(), "design");
  }
}

// A state file that is there but cannot be read, and one that cannot be written, fail to
// open: a failure that waiting does not mend is reported at the first attempt (no 61 attempts
// spent on it), with the open error alone, in all four walks.
TEST_F(PanelErrors, FileThatCannotBeOpened) {
  Add<TEdit>(panel, "Edit1")->SetText("kept");
  std::filesystem::create_directory(dir.Path() / "TenaxAll.INI");
  const std::string unreadable =
      "Error Opening File: Cannot open file TenaxAll.INI (Is a directory)No. Errors : 1.  ";
  panel->SetraiseExceptions(false);
  const std::vector<std::pair<const char*, std::function<bool()>>> walks = {
      {"SaveConfig", [&] { return panel->SaveConfig(); }},
      {"LoadConfig", [&] { return panel->LoadConfig(); }},
      {"SaveFormConfig", [&] { return panel->SaveFormConfig("TenaxAll.INI", form, false); }},
      {"SaveDialogsConfig", [&] { return panel->SaveDialogsConfig(true); }},
      {"LoadFormConfig", [&] { return panel->LoadFormConfig("TenaxAll.INI", form, false); }},
  };
  for (const auto& [name, walk] : walks) {
    EXPECT_FALSE(walk()) << name;
    EXPECT_EQ(panel->ErrorDetail(), unreadable) << name;
  }
  panel->SetraiseExceptions(true);
  for (const auto& [name, walk] : walks) {
    EXPECT_THROW(walk(), EFOpenError) << name;
    EXPECT_EQ(panel->ErrorDetail(), unreadable) << name;
  }

  // A folder that cannot be made: the save fails to open and writes nothing.
  WriteAll(dir.Path() / "blocker", "a file, not a folder");
  panel->SetINIFileName(dir.File("blocker/TenaxAll.INI"));
  panel->SetraiseExceptions(false);
  EXPECT_FALSE(panel->SaveConfig());
  EXPECT_EQ(panel->ErrorDetail(), "Error Opening File: Unable to write to " + panel->INIFileName() +
                                      " (Not a directory)No. Errors : 1.  ");
  EXPECT_FALSE(panel->SaveFormConfig(panel->INIFileName(), form, false));
  EXPECT_EQ(panel->ErrorDetail(), "Error Opening File: Unable to write to " + panel->INIFileName() +
                                      " (Not a directory)No. Errors : 1.  ");
}

// A save over the file the panel's last save wrote starts as a fresh one would: a folder that
// refuses changes since fails it at the open, writing nothing; a damaged file is kept aside and
// reported by the save that replaced it only.
TEST_F(PanelErrors, ASaveOverItsOwnFileChecksAgain) {
  auto* edit = Add<TEdit>(panel, "Edit1");
  edit->SetText("first");
  panel->SetraiseExceptions(false);
  WriteAll(dir.Path() / "TenaxAll.INI", std::string("[Form1]\nSAVED=1\0\n", 17));
  ASSERT_TRUE(panel->SaveConfig());
  const std::string copy = dir.File("TenaxAll.INI.damaged");
  EXPECT_EQ(panel->ErrorDetail(), "TenaxAll.INI was damaged: kept as " + copy + ";   ");
  ASSERT_TRUE(panel->SaveConfig());
  EXPECT_EQ(panel->ErrorDetail(), "");
  const std::string saved = StateFile();

  {
    ImmutableFolder locked(dir.Path());
    if (!locked.Made()) GTEST_SKIP() << "this file system or user cannot make a folder immutable";
    edit->SetText("second");
    EXPECT_FALSE(panel->SaveConfig());
    EXPECT_EQ(panel->ErrorDetail().rfind("Error Opening File: Unable to write to TenaxAll.INI", 0),
              0u)
        << panel->ErrorDetail();
  }
  EXPECT_EQ(StateFile(), saved);
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  EXPECT_EQ(Key("Form1\\Edit1", "TEXT"), "second");
}

TEST_F(PanelErrors, PanelWithoutControls) {
  SetStateFile("[Form1]\nSAVED=1\n");
  panel->SetLongMemory(true);
  EXPECT_TRUE(panel->SaveConfig());
  EXPECT_TRUE(StateFileExists());
  panel->SetLongMemory(false);
  EXPECT_TRUE(panel->SaveConfig());
  EXPECT_EQ(panel->ErrorDetail(), "");
  // Nothing takes the old state's place.
  EXPECT_FALSE(StateFileExists());
  // The restore does not even open the file (a folder in its place would fail the open).
  std::filesystem::create_directory(dir.Path() / "TenaxAll.INI");
  EXPECT_TRUE(panel->LoadConfig());
  EXPECT_EQ(panel->ErrorDetail(), "");
}

// --- a save killed halfway ---

namespace {

constexpr int kEdits = 300;

}  // namespace

// Saves forever, each round giving every edit the same new text.
TEST_F(PanelErrors, ChildSavesInALoop) {
  const char* folder = getenv("TENAX_PANEL_SAVE_DIR");
  if (!folder) GTEST_SKIP();
  SetWindowsDirectory(folder);
  std::vector<TEdit*> edits;
  for (int i = 0; i < kEdits; ++i) edits.push_back(Add<TEdit>(panel, "Edit" + std::to_string(i)));
  for (int round = 0;; ++round) {
    for (TEdit* e : edits) e->SetText("round " + std::to_string(round));
    panel->SaveConfig();
  }
}

TEST(PanelKilledMidSave, LeavesThePreviousOrTheNewFileWhole) {
  TempDir dir;
  std::mt19937 random(12345);
  const std::string file = dir.File("TenaxAll.INI");
  for (int round = 0; round < 8; ++round) {
    const std::string before = ReadAll(file);
    const pid_t pid = SpawnChildTest("PanelErrors.ChildSavesInALoop", "TENAX_PANEL_SAVE_DIR",
                                     dir.Path().string());
    ASSERT_GT(pid, 0);
    // Wait for a save of this child to land, however long that takes on a loaded machine (a
    // child that dies ends the wait), then kill it at a random moment of the next ones.
    int status = 0;
    bool ended = false;
    while (ReadAll(file) == before && !(ended = waitpid(pid, &status, WNOHANG) == pid))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(ended) << "the saving child ended by itself";
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);

    TIniFile ini(file);
    ASSERT_TRUE(ini.ReadBool("Form1", "SAVED", false)) << "round " << round;
    const std::string text = ini.ReadString("Form1\\Edit0", "TEXT", "<none>");
    EXPECT_EQ(text.rfind("round ", 0), 0u) << text;
    for (int i = 1; i < kEdits; ++i)
      ASSERT_EQ(ini.ReadString("Form1\\Edit" + std::to_string(i), "TEXT", "<none>"), text)
          << "round " << round << ", Edit" << i;
    EXPECT_EQ(ini.ReadString("Form1\\Edit" + std::to_string(kEdits - 1) + "\\Font", "PITCH", ""),
              "Default");
  }
}

// A control's own event during a restore may start another save or restore of the same panel.
TEST_F(PanelErrors, OperationsStartedByEventsDuringAWalk) {
  auto* check = Add<TCheckBox>(panel, "CheckBox1");
  auto* edit = Add<TEdit>(panel, "Edit1");
  check->SetChecked(true);
  edit->SetText("saved");
  ASSERT_TRUE(panel->SaveConfig());
  check->SetChecked(false);
  edit->SetText("");
  int nested = 0;
  check->OnClick = [&](TObject*) {
    ++nested;
    panel->SaveConfig();  // saves the half-restored state
    panel->SetMasterFileName("master.ini");
    panel->SaveMaster();
    panel->SetMasterFileName("");
  };
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(nested, 1);
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(edit->Text(), "saved");
  EXPECT_EQ(Key("Form1\\TenaxPanel1", "SAVED", "master.ini"), "1");
  EXPECT_EQ(Key("Form1\\Edit1", "TEXT"), "");

  // Likewise during a save: the value read sets off a restore.
  auto* odd = Add<TSabotagedEdit>(panel, "Edit2");
  odd->Act = [&] { panel->LoadFormConfig("TenaxAll.INI", form, false); };
  edit->SetText("second");
  EXPECT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  EXPECT_EQ(Key("Form1\\Edit2", "SAVED"), "1");
}
