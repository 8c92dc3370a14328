// Whole-form mode (every component the form owns) and dialog mode (the form's colour and font
// dialogs added to the panel's controls).
#include <QCoreApplication>
#include <QTimer>

#include "PanelFixture.h"

namespace {

using V = std::vector<std::string>;

struct WholeForm : PanelFixture {
  TEdit* inside = nullptr;
  TEdit* outside = nullptr;
  TCheckBox* check = nullptr;
  TColorDialog* colors = nullptr;
  TFontDialog* fonts = nullptr;
  TComponent* timer = nullptr;  // any component that is neither control nor dialog

  WholeForm() {
    inside = Add<TEdit>(panel, "Edit1");
    outside = Add<TEdit>(form, "Edit2");
    check = Add<TCheckBox>(form, "CheckBox1");
    colors = Add<TColorDialog>(nullptr, "ColorDialog1");
    fonts = Add<TFontDialog>(nullptr, "FontDialog1");
    timer = Add<TComponent>(nullptr, "Timer1");
  }
  void SetState(const std::string& text, TColor color, const std::string& face) {
    inside->SetText(text);
    outside->SetText(text);
    check->SetChecked(!text.empty());
    colors->SetColor(color);
    fonts->Font().SetName(face);
  }
  std::string State() const {
    return inside->Text() + "|" + outside->Text() + "|" + std::to_string(check->Checked()) + "|" +
           std::to_string(colors->Color()) + "|" + fonts->Font().Name();
  }
};

}  // namespace

TEST_F(WholeForm, KeepsEveryComponentOfTheFormAcrossHideAndShow) {
  panel->SetSaveWholeFormSettings(true);
  SetState("kept", clBtnFace, "Courier New");
  fonts->SetDevice(fdBoth);
  form->Show();
  form->Hide();
  EXPECT_EQ(panel->ErrorDetail(), "");
  EXPECT_EQ(Section("Form1\\Timer1"), V{"SAVED=1"});
  EXPECT_EQ(Section("Form1\\ColorDialog1"), (V{"SAVED=1", "Color=-2147483633"}));
  EXPECT_EQ(Section("Form1\\FontDialog1"), (V{"SAVED=1", "DEVICE=fdBoth"}));
  EXPECT_EQ(Key("Form1\\FontDialog1\\Font", "NAME"), "Courier New");
  EXPECT_EQ(Key("Form1\\TenaxPanel1", "SAVED"), "1");
  const std::string kept = State();

  SetState("", clRed, "Arial");
  fonts->SetDevice(fdScreen);
  form->Show();
  EXPECT_EQ(panel->ErrorDetail(), "");
  EXPECT_EQ(State(), kept);
  EXPECT_EQ(fonts->Device(), fdBoth);

  // In panel mode only the controls on the panel come back.
  form->Hide();
  panel->SetSaveWholeFormSettings(false);
  SetState("", clRed, "Arial");
  form->Show();
  EXPECT_EQ(State(), "kept||0|255|Arial");
  form->Hide();
  EXPECT_EQ(Section("Form1\\Edit2"), V{"<no section>"});
}

TEST_F(WholeForm, DeletesTheOldFileOnlyWhileFirstShowHolds) {
  const std::string gone = "[Form1\\Gone]\nSAVED=1\n";
  const struct {
    bool First, LongMemory, Kept;
  } cases[] = {{true, false, false}, {false, false, true}, {true, true, true}};
  for (const auto& c : cases) {
    SetStateFile(gone);
    FirstShow = c.First;
    panel->SetLongMemory(c.LongMemory);
    EXPECT_TRUE(panel->SaveFormConfig("TenaxAll.INI", form, false));
    EXPECT_EQ(Key("Form1\\Gone", "SAVED") == "1", c.Kept) << c.First << c.LongMemory;
  }
  // The dialogs writer used for the whole form deletes whatever FirstShow says, and excludes.
  SetStateFile(gone);
  panel->SetLongMemory(false);
  panel->SetExcludeComponents("Edit2");
  EXPECT_TRUE(panel->SaveDialogsConfig(false));
  EXPECT_EQ(Key("Form1\\Gone", "SAVED"), "<none>");
  EXPECT_EQ(Key("Form1\\Edit2", "SAVED"), "<none>");
  EXPECT_EQ(Key("Form1\\Edit1", "SAVED"), "1");

  // A form that owns nothing: nothing written, the file deleted all the same.
  TForm empty(nullptr);
  empty.SetName("Empty");
  FirstShow = true;
  EXPECT_TRUE(panel->SaveFormConfig("TenaxAll.INI", &empty, false));
  EXPECT_FALSE(StateFileExists());
  EXPECT_TRUE(panel->LoadFormConfig("TenaxAll.INI", &empty, false));
}

TEST_F(WholeForm, ExclusionInWholeFormMode) {
  auto* group = Add<TGroupBox>(form, "GroupBox1");
  auto* onGroup = Add<TEdit>(group, "Edit3");
  onGroup->SetText("on the group");
  SetState("saved", clRed, "Arial");
  panel->SetExcludeComponents("Edit2;GroupBox1");
  ASSERT_TRUE(panel->SaveFormConfig("TenaxAll.INI", form, false));
  EXPECT_EQ(Key("Form1\\Edit2", "TEXT"), "saved");  // written all the same

  SetState("", clRed, "Arial");
  onGroup->SetText("");
  EXPECT_TRUE(panel->LoadFormConfig("TenaxAll.INI", form, false)) << panel->ErrorDetail();
  EXPECT_EQ(outside->Text(), "");
  EXPECT_EQ(inside->Text(), "saved");
  // An excluded container does not keep what is on it from being restored.
  EXPECT_EQ(onGroup->Text(), "on the group");
}

TEST_F(WholeForm, TrackBarDefaultAndMissingForm) {
  auto* track = Add<TTrackBar>(panel, "TrackBar1");
  track->SetMax(10);
  SetStateFile("[Form1]\nSAVED=1\n[Form1\\TrackBar1]\nSAVED=1\n");
  EXPECT_TRUE(panel->LoadFormConfig("TenaxAll.INI", form, false));
  EXPECT_EQ(track->Position(), 7);
  EXPECT_TRUE(panel->LoadConfig());
  EXPECT_EQ(track->Position(), 3);

  TScriptedResponder responder;
  EXPECT_TRUE(panel->LoadFormConfig("TenaxAll.INI", nullptr, false));
  ASSERT_EQ(responder.Messages.size(), 1u);
  EXPECT_EQ(responder.Messages[0].Text, "Must Finish Creating the Form before you Load its config");
  EXPECT_EQ(responder.Messages[0].DlgType, mtError);
}

// Dialog mode rewrites the root section and the dialogs' sections and nothing else.
TEST_F(WholeForm, DialogModeWritesOnlyTheDialogs) {
  SetState("", clRed, "Arial");
  fonts->SetDevice(fdPrinter);
  const std::string before =
      "[Form1]\nSAVED=1\n[Form1\\Edit1]\nSAVED=1\nTEXT=old\n[Other]\nX=1\n"
      "[Form1\\ColorDialog1]\nSAVED=1\nColor=7\nEXTRA=1\n";
  SetStateFile(before);
  ASSERT_TRUE(panel->SaveDialogsConfig(true)) << panel->ErrorDetail();
  EXPECT_EQ(StateFile(),
            "[Form1\\Edit1]\nSAVED=1\nTEXT=old\n[Other]\nX=1\n"
            "[Form1]\nSAVED=1\n"
            "[Form1\\ColorDialog1]\nSAVED=1\nColor=255\n"
            "[Form1\\FontDialog1]\nSAVED=1\nDEVICE=fdPrinter\n"
            "[Form1\\FontDialog1\\Font]\nCOLOR=-2147483640\nHEIGHT=-11\nPIXELSPERINCH=96\n"
            "SIZE=8\nNAME=Arial\nPITCH=Default\n");

  // An excluded dialog's old section stays as it was.
  SetStateFile(before);
  panel->SetExcludeComponents("ColorDialog1");
  ASSERT_TRUE(panel->SaveDialogsConfig(true));
  EXPECT_EQ(Section("Form1\\ColorDialog1"), (V{"SAVED=1", "Color=7", "EXTRA=1"}));

  // Reading dialogs only touches no control, and skips the excluded dialog.
  colors->SetColor(clBlue);
  fonts->Font().SetName("Courier");
  inside->SetText("now");
  SetStateFile(before + "[Form1\\FontDialog1]\nSAVED=1\n[Form1\\FontDialog1\\Font]\nNAME=Serif\n");
  EXPECT_TRUE(panel->LoadFormConfig("TenaxAll.INI", form, true)) << panel->ErrorDetail();
  EXPECT_EQ(inside->Text(), "now");
  EXPECT_EQ(colors->Color(), clBlue);
  EXPECT_EQ(fonts->Font().Name(), "Serif");
}

// The hooks in dialog mode: the panel's controls, then the dialogs; ErrorDetail tells of the
// dialogs alone. With SaveDialogs off (as the demo has it) dialogs are saved, never restored.
TEST_F(WholeForm, DialogModeThroughTheHooks) {
  panel->SetDoDialogs(true);
  SetState("kept", clRed, "Courier New");
  form->Show();
  EXPECT_EQ(panel->ErrorDetail(), "Not SavedNo. Errors : 0.  ");
  form->Hide();
  EXPECT_EQ(panel->ErrorDetail(), "");
  EXPECT_EQ(Key("Form1\\Edit1", "TEXT"), "kept");
  EXPECT_EQ(Key("Form1\\ColorDialog1", "Color"), "255");
  EXPECT_EQ(Key("Form1\\Edit2", "SAVED"), "<none>");

  SetState("", clBlue, "Arial");
  panel->SetSaveDialogs(false);
  form->Show();
  EXPECT_EQ(State(), "kept||0|16711680|Arial");
  form->Hide();
  EXPECT_EQ(Key("Form1\\ColorDialog1", "Color"), "16711680");
  panel->SetSaveDialogs(true);
  SetState("", clRed, "Arial");
  form->Show();
  EXPECT_EQ(State(), "kept||0|16711680|Arial");
}

TEST_F(WholeForm, FontDialogRestore) {
  const std::string head = "[Form1]\nSAVED=1\n[Form1\\FontDialog1]\nSAVED=1\n";
  const std::string font = "[Form1\\FontDialog1\\Font]\nNAME=Serif\nSIZE=12\n";
  const struct {
    std::string Name, File;
    TFontDialogDevice Device;
    std::string Face;
  } cases[] = {
      {"NoFontSection", head + "DEVICE=fdScreen\n", fdBoth, "Arial"},
      {"NoName", head + "DEVICE=fdScreen\n[Form1\\FontDialog1\\Font]\nSIZE=12\n", fdBoth, "Arial"},
      {"Screen", head + "DEVICE=fdScreen\n" + font, fdScreen, "Serif"},
      {"Both", head + "DEVICE=fdBoth\n" + font, fdBoth, "Serif"},
      {"Printer", head + "DEVICE=fdPrinter\n" + font, fdPrinter, "Serif"},
      {"NoDevice", head + font, fdPrinter, "Serif"},
      {"OtherWord", head + "DEVICE=fdscreen\n" + font, fdPrinter, "Serif"},
  };
  for (const auto& c : cases) {
    fonts->SetDevice(fdBoth);
    fonts->Font().SetName("Arial");
    fonts->Font().SetSize(8);
    SetStateFile(c.File);
    EXPECT_TRUE(panel->LoadFormConfig("TenaxAll.INI", form, true)) << c.Name;
    EXPECT_EQ(fonts->Device(), c.Device) << c.Name;
    EXPECT_EQ(fonts->Font().Name(), c.Face) << c.Name;
    EXPECT_EQ(fonts->Font().Size(), c.Face == "Arial" ? 8 : 12) << c.Name;
  }
  for (auto [device, word] : {std::pair{fdScreen, "fdScreen"}, std::pair{fdPrinter, "fdPrinter"},
                              std::pair{fdBoth, "fdBoth"}}) {
    fonts->SetDevice(device);
    ASSERT_TRUE(panel->SaveDialogsConfig(true));
    EXPECT_EQ(Key("Form1\\FontDialog1", "DEVICE"), word);
  }
}

TEST_F(WholeForm, FailingComponents) {
  auto* rich = Add<TRichEdit>(form, "RichEdit1");
  rich->Lines().SetText("rich");
  SetState("first", clRed, "Arial");
  panel->SetraiseExceptions(false);
  ASSERT_TRUE(panel->SaveFormConfig("TenaxAll.INI", form, false)) << panel->ErrorDetail();
  const std::string before = StateFile();

  const std::string side = GetWindowsDir() + "Tenax104.rtf";
  ASSERT_EQ(Key("Form1\\RichEdit1", "SAVEFILE"), side);
  std::filesystem::remove(side);
  const std::string blocked = BlockSideFile("RichEdit1");
  SetState("second", clRed, "Arial");
  EXPECT_FALSE(panel->SaveFormConfig("TenaxAll.INI", form, false));
  EXPECT_EQ(panel->ErrorDetail(), blocked + "No. Errors : 1.  ");
  EXPECT_EQ(Key("Form1\\Edit2", "TEXT"), "second");  // the walk went on

  SetStateFile(before);
  panel->SetraiseExceptions(true);
  SetState("third", clRed, "Arial");
  EXPECT_THROW(panel->SaveFormConfig("TenaxAll.INI", form, false), Exception);
  EXPECT_EQ(panel->ErrorDetail(), "No. Errors : 0.  ");
  EXPECT_EQ(StateFile(), before);

  // The restore of the rich edit fails on its missing side file; the rest comes back.
  std::filesystem::remove(side);
  SetState("", clRed, "Arial");
  panel->SetraiseExceptions(false);
  EXPECT_FALSE(panel->LoadFormConfig("TenaxAll.INI", form, false));
  EXPECT_EQ(panel->ErrorDetail(), "Exception: Cannot open file " + side +
                                          " (No such file or directory);   No. Errors : 1.  ");
  EXPECT_EQ(State(), "first|first|1|255|Arial");
  EXPECT_EQ(rich->Lines().Count(), 0);
  panel->SetraiseExceptions(true);
  EXPECT_THROW(panel->LoadFormConfig("TenaxAll.INI", form, false), EFOpenError);
  EXPECT_EQ(panel->ErrorDetail(), "No. Errors : 0.  ");
}

// A state file that cannot be opened for a reason that waiting does not mend (a folder in its
// place) is reported at the first attempt in every walk: one failed attempt in the count, the
// form untouched, and no 61 attempts spent on it.
TEST_F(WholeForm, LastingOpenFailuresAreReportedAtOnce) {
  auto* rich = Add<TRichEdit>(panel, "RichEdit1");
  rich->Lines().SetText("rich");
  panel->SetraiseExceptions(false);
  std::filesystem::create_directory(dir.Path() / "TenaxAll.INI");
  const std::string unreadable =
      "Error Opening File: Cannot open file TenaxAll.INI (Is a directory)";
  const struct {
    const char* Name;
    std::function<bool()> Walk;
    std::string Detail;
  } walks[] = {
      {"SaveFormConfig", [&] { return panel->SaveFormConfig("TenaxAll.INI", form, false); },
       unreadable + "No. Errors : 1.  "},
      {"SaveConfig", [&] { return panel->SaveConfig(); }, unreadable + "No. Errors : 1.  "},
      {"LoadFormConfig", [&] { return panel->LoadFormConfig("TenaxAll.INI", form, false); },
       unreadable + "No. Errors : 1.  "},
      {"LoadConfig", [&] { return panel->LoadConfig(); }, unreadable + "No. Errors : 1.  "},
  };
  for (const auto& w : walks) {
    int shown = 0;
    // No message is processed: there is no retry to wait for.
    QTimer::singleShot(0, [&] { ++shown; });
    EXPECT_FALSE(w.Walk()) << w.Name;
    EXPECT_EQ(panel->ErrorDetail(), w.Detail) << w.Name;
    EXPECT_EQ(shown, 0) << w.Name;
    EXPECT_EQ(rich->Lines().Text(), "rich\n") << w.Name;
    QCoreApplication::processEvents();
  }
}
