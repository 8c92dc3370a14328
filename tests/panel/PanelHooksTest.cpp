// The panel's life: its initial values and the hooks through which a form's showing and hiding
// restore and save it.
#include "PanelFixture.h"

namespace {

// An edit that logs the save reading its colour and the restore setting its text.
class TLoggingEdit : public TEdit {
 public:
  TLoggingEdit(TComponent* owner, std::vector<std::string>* log) : TEdit(owner), FLog(log) {}

 protected:
  TColor DefaultColor() const override {
    FLog->push_back("save " + Name());
    return TEdit::DefaultColor();
  }
  void SetTextCore(const std::string& Value) override {
    FLog->push_back("load " + Name());
    TEdit::SetTextCore(Value);
  }

 private:
  std::vector<std::string>* FLog;
};

struct PanelHooks : PanelFixture {
  std::vector<std::string> log;
  // A form whose own handlers log, with panels made after the handlers, as a form reader does.
  TForm* LoggingForm(const std::string& name) {
    auto* f = new TForm(nullptr);
    f->SetName(name);
    f->OnShow = [this](TObject*) { log.push_back("form show"); };
    f->OnHide = [this](TObject*) { log.push_back("form hide"); };
    return f;
  }
  TTenaxPanel* PanelWithEdit(TForm* f, const std::string& panelName, const std::string& edit) {
    auto* p = new TTenaxPanel(f);
    p->SetName(panelName);
    p->SetParent(f);
    auto* e = new TLoggingEdit(f, &log);
    e->SetName(edit);
    e->SetParent(p);
    e->SetText("design");
    log.clear();
    return p;
  }
};

}  // namespace

TEST_F(PanelHooks, InitialValues) {
  EXPECT_TRUE(panel->AutoSave());
  EXPECT_FALSE(panel->SaveCaptions() || panel->SaveEnabled() || panel->SaveVisible() ||
               panel->SaveFonts() || panel->SaveColors());
  EXPECT_TRUE(panel->SaveDialogs());
  EXPECT_FALSE(panel->DoDialogs() || panel->SaveWholeFormSettings() || panel->LongMemory() ||
               panel->Exclusive());
  // Starts True though a description leaves out False, its declared default.
  EXPECT_TRUE(panel->raiseExceptions());
  EXPECT_FALSE(TTenaxPanel::raiseExceptionsDefault);
  EXPECT_TRUE(panel->AllowUserSelectMods());
  EXPECT_EQ(panel->INIFileName(), "TenaxAll.INI");
  EXPECT_EQ(panel->MasterFileName(), "");
  EXPECT_EQ(panel->UserIndex(), -1);
  EXPECT_EQ(panel->UserNames().Count() + panel->UserINIFileNames().Count(), 0);
  EXPECT_EQ(panel->ErrorDetail() + panel->ExcludeComponents(), "");
}

// Two panels on one form: on each event the newer runs first and the form's own handler last.
// Sharing one state file without LongMemory, the older panel's save, which runs second, leaves
// only its own controls.
TEST_F(PanelHooks, PanelsRunNewestFirstThenTheFormsOwnHandler) {
  TForm* f = LoggingForm("Form2");
  PanelWithEdit(f, "Older", "Edit1");
  PanelWithEdit(f, "Newer", "Edit2");
  SetStateFile(
      "[Form2]\nSAVED=1\n[Form2\\Edit1]\nSAVED=1\nTEXT=1\n[Form2\\Edit2]\nSAVED=1\nTEXT=2\n");
  f->Show();
  EXPECT_EQ(log, (std::vector<std::string>{"load Edit2", "load Edit1", "form show"}));
  log.clear();
  f->Hide();
  EXPECT_EQ(log, (std::vector<std::string>{"save Edit2", "save Edit1", "form hide"}));
  EXPECT_EQ(Key("Form2\\Edit1", "SAVED"), "1");
  EXPECT_EQ(Key("Form2\\Edit2", "SAVED"), "<none>");
  TComponent::Free(f);
}

TEST_F(PanelHooks, HandlerAssignedLaterReplacesTheHook) {
  TForm* f = LoggingForm("Form2");
  PanelWithEdit(f, "TenaxPanel1", "Edit1");
  f->OnShow = [this](TObject*) { log.push_back("new show"); };
  SetStateFile("[Form2]\nSAVED=1\n[Form2\\Edit1]\nSAVED=1\n");
  f->Show();
  EXPECT_EQ(log, (std::vector<std::string>{"new show"}));
  TComponent::Free(f);  // hides: the hide hook is still there and saves
  EXPECT_EQ(log.back(), "form hide");
}

TEST_F(PanelHooks, AutoSaveOffStillReadsTheMasterFileAndNothingElse) {
  auto* edit = Add<TEdit>(panel, "Edit1");
  edit->SetText("design");
  SetStateFile("[Form1]\nSAVED=1\n[Form1\\Edit1]\nSAVED=1\nTEXT=saved\n", "other.INI");
  const std::string master = "[Form1\\TenaxPanel1]\nSAVED=1\nINIFILENAME=other.INI\nUSERINDEX=0\n";
  SetStateFile(master, "master.ini");
  panel->SetMasterFileName("master.ini");
  panel->SetAutoSave(false);
  form->Show();
  EXPECT_EQ(panel->INIFileName(), "other.INI");
  EXPECT_EQ(edit->Text(), "design");
  form->Hide();
  EXPECT_EQ(StateFile("master.ini"), master);
  EXPECT_FALSE(StateFileExists());

  // With it on, the same show restores and the hide saves both files.
  panel->SetAutoSave(true);
  form->Show();
  EXPECT_EQ(edit->Text(), "saved");
  form->Hide();
  EXPECT_EQ(Key("Form1\\TenaxPanel1", "USERINDEX", "master.ini"), "0");
}

TEST_F(PanelHooks, FailureLeavesTheHookAndIsDisplayed) {
  TScriptedResponder responder;
  TForm* f = LoggingForm("Form2");
  PanelWithEdit(f, "TenaxPanel1", "Edit1");
  std::filesystem::create_directory(dir.Path() / "TenaxAll.INI");
  f->Show();
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(log, std::vector<std::string>{});  // the form's own handler was skipped
  EXPECT_EQ(responder.MessageTexts(), std::vector<std::string>{"Cannot open file TenaxAll.INI (Is a directory)"});
  TComponent::Free(f);
}

// A panel made while a main form exists also loads on the main form's first activation.
TEST_F(PanelHooks, MainFormActivationLoadsOncePerProcessAndOutlivesItsPanels) {
  TForm* main = nullptr;
  Application->CreateForm(main);
  ASSERT_EQ(Application->MainForm(), main);
  int activations = 0;
  main->OnActivate = [&](TObject* sender) { activations += sender == main; };

  TForm* f2 = LoggingForm("Form2");
  TTenaxPanel* older = PanelWithEdit(f2, "TenaxPanel1", "Edit1");
  TForm* f3 = LoggingForm("Form3");
  TTenaxPanel* newest = PanelWithEdit(f3, "TenaxPanel1", "Edit1");
  SetStateFile(
      "[Form2]\nSAVED=1\n[Form2\\Edit1]\nSAVED=1\nTEXT=2\n[Form3]\nSAVED=1\n"
      "[Form3\\Edit1]\nSAVED=1\nTEXT=3\n");

  // Only the newest loads: it clears FirstShow before the older one is reached.
  main->OnActivate(main);
  EXPECT_EQ(log, std::vector<std::string>{"load Edit1"});
  EXPECT_EQ(newest->ErrorDetail(), "");
  EXPECT_FALSE(FirstShow);
  EXPECT_EQ(activations, 1);
  log.clear();
  main->OnActivate(main);
  EXPECT_EQ(log, std::vector<std::string>{});
  EXPECT_EQ(activations, 2);

  // AutoSave off: the hook only forwards, and the next panel in the chain may load.
  FirstShow = true;
  newest->SetAutoSave(false);
  main->OnActivate(main);
  EXPECT_EQ(log, std::vector<std::string>{"load Edit1"});  // the older one
  EXPECT_EQ(older->ErrorDetail(), "");
  EXPECT_FALSE(FirstShow);
  log.clear();
  FirstShow = true;
  older->SetAutoSave(false);
  main->OnActivate(main);
  EXPECT_EQ(log, std::vector<std::string>{});
  EXPECT_TRUE(FirstShow);

  // Destroyed panels are never called again; the event still reaches the main form's handler.
  TComponent::Free(f3);
  TComponent::Free(f2);
  log.clear();
  FirstShow = true;
  main->OnActivate(main);
  EXPECT_EQ(log, std::vector<std::string>{});
  EXPECT_TRUE(FirstShow);
  EXPECT_EQ(activations, 5);
  TComponent::Free(main);
}

// A panel on the application's first form hooks no activation.
TEST_F(PanelHooks, PanelOnTheFirstFormHooksOnlyShowAndHide) {
  ASSERT_EQ(Application->MainForm(), nullptr);
  TForm* first = nullptr;
  struct TFirst : TForm {
    explicit TFirst(TComponent* owner) : TForm(owner) {
      SetName("First");
      auto* p = new TTenaxPanel(this);
      p->SetName("TenaxPanel1");
    }
  };
  TFirst* created = nullptr;
  Application->CreateForm(created);
  first = created;
  EXPECT_EQ(Application->MainForm(), first);
  EXPECT_FALSE(first->OnActivate);
  EXPECT_TRUE(first->OnShow && first->OnHide);
  TComponent::Free(first);
}

TEST_F(PanelHooks, NoHooksInADesignerAndNoneWithoutAFormToHook) {
  TForm designed(nullptr);
  designed.SetComponentState(csDesigning, true);
  auto* p = new TTenaxPanel(&designed);
  EXPECT_TRUE(p->ComponentState().Contains(csDesigning));
  EXPECT_FALSE(designed.OnShow || designed.OnHide);

  // The failure goes to the application's exception display, and construction completes.
  TScriptedResponder responder;
  TComponent notAForm(nullptr);
  auto* orphan = new TTenaxPanel(&notAForm);
  EXPECT_EQ(orphan->INIFileName(), "TenaxAll.INI");
  ASSERT_EQ(responder.Messages.size(), 1u);
  EXPECT_EQ(responder.Messages[0].Text,
            "A TTenaxPanel must be owned by a form to save and restore it");
  EXPECT_EQ(responder.Messages[0].DlgType, mtError);
}
