// The demonstration's handlers, driven through the modal responder.
#include <gtest/gtest.h>

#include "FontForm.h"
#include "MainForm.h"
#include "TestSupport.h"

namespace {
// Each test gets its own folder as the Windows directory and freshly created forms. The folder is
// set before either form is created, so nothing a form does while it is being built can use a
// directory left over from elsewhere.
struct DemoForm : ::testing::Test {
  TempDir dir;
  TScriptedResponder responder;
  DemoForm() {
    SetWindowsDirectory(dir.Path().string());
    Application->CreateForm(Form1);
    Application->CreateForm(FontForm);
  }
  ~DemoForm() override {
    // This body runs before the members are destroyed, so both forms go while the folder and the
    // responder still exist. The globals are then nulled, because the next test must not find
    // pointers to freed forms.
    TComponent::Free(FontForm);
    TComponent::Free(Form1);
    FontForm = nullptr;
    Form1 = nullptr;
    SetWindowsDirectory("");
  }
};
}  // namespace

TEST_F(DemoForm, ShowPropertiesReportsInOrder) {
  struct Case {
    bool doTea, showAll;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {false, false, {"There is no AfterNoonTea", "You have not checked \"Show all\", we will stop"}},
      {true, false,
       {"We are providing afternoon Tea", "We will be having Coffee, Tea & Scones",
        "You have not checked \"Show all\", we will stop"}},
      {true, true,
       {"We are providing afternoon Tea", "We will be having Coffee, Tea & Scones",
        "Edit1 text = Edit1", "RadioButton1 is NOT Checked", "We will print 5 Pages",
        "Our Speed will be 0",
        "We have 6 Employees\rOn 7.00 Per Hour\rOur Info Was Last \rUpdated: LastChanged",
        "We will Pay Monthly"}},
  };
  Form1->RadioGroup1->SetItemIndex(1);
  Form1->ListBox1->SetItemIndex(1);
  for (const auto& c : cases) {
    // The responder lives through the whole loop, so its records are emptied for each case to be
    // compared with its own messages only.
    responder.Messages.clear();
    responder.ModalForms.clear();
    Form1->DoTea->SetChecked(c.doTea);
    Form1->ShowAll->SetChecked(c.showAll);
    Form1->Button1->Click();
    EXPECT_EQ(responder.MessageTexts(), c.messages);
    EXPECT_EQ(responder.ModalForms.size(), c.showAll ? 1u : 0u);
    // The case with "Show all" is last, so TabSheet1 in the first two does not show that the page
    // is switched back after EmployeeTab.
    EXPECT_EQ(Form1->PageControl1->ActivePage(), c.showAll ? Form1->EmployeeTab : Form1->TabSheet1);
  }
}

TEST_F(DemoForm, PreviewShowsTheHeadingAndBodyFonts) {
  Form1->ShowAll->SetChecked(true);
  Form1->Label1->Font().SetStyle({fsBold});
  Form1->Label2->Font().SetHeight(-20);
  // Stays false if no modal form comes up at all, so the last check fails then too, not only when
  // a font is wrong.
  bool checked = false;
  responder.OnShowModal = [&](TCustomForm& f) {
    // The identity of the form is tested first; the fonts are looked at only if the modal form is
    // FontForm.
    checked = &f == FontForm && FontForm->Head->Font().Style().Contains(fsBold) &&
              FontForm->Body->Font().Height() == -20;
    FontForm->BitBtn1->Click();
    return mrNone;
  };
  Form1->Button1->Click();
  EXPECT_TRUE(checked);
}

TEST_F(DemoForm, EmployeeButtonsGoThroughTheTypedAccessors) {
  Form1->Button7->Click();  // Sack 'em all
  EXPECT_EQ(Form1->Employees->Text(), "0");
  EXPECT_NE(Form1->LastChanged->Text(), "LastChanged");
  Form1->Button6->Click();  // Less Employees, on 0
  // The count is not held at zero: 0 goes to -1, and the two clicks on Button5 then bring it to 1.
  EXPECT_EQ(Form1->Employees->Text(), "-1");
  Form1->Button5->Click();
  Form1->Button5->Click();
  EXPECT_EQ(Form1->Employees->Text(), "1");

  // A text that is no number: the error reaches the exception display, nothing changes.
  Form1->Employees->SetText("many");
  // The handler is called directly instead of through Click(), so the exception comes straight to
  // the test.
  EXPECT_THROW(Form1->Button5Click(Form1->Button5), EConvertError);
  EXPECT_EQ(Form1->Employees->Text(), "many");
}

TEST_F(DemoForm, DoTeaShowsTheTeaChoicesExactlyWhenChecked) {
  Form1->DoTea->SetChecked(false);
  EXPECT_FALSE(Form1->RadioGroup1->Visible());
  Form1->DoTea->SetChecked(true);
  EXPECT_TRUE(Form1->RadioGroup1->Visible());
}

TEST_F(DemoForm, FontDialogsApplyToLabelsAndTheRichEditSelection) {
  responder.OnExecute = [](TCommonDialog& d) {
    // The cast is unchecked, so this callback may be installed only while the clicks open font
    // dialogs.
    static_cast<TFontDialog&>(d).Font().SetStyle({fsUnderline});
    return true;
  };
  Form1->Label1->Click();
  EXPECT_TRUE(Form1->Label1->Font().Style().Contains(fsUnderline));

  // Cancelled: the label keeps its own font.
  responder.OnExecute = [](TCommonDialog&) { return false; };
  Form1->Label2->Font().SetStyle({fsItalic});
  Form1->Label2->Click();
  EXPECT_EQ(Form1->Label2->Font().Style(), TFontStyles({fsItalic}));

  // The rich edit's selection gets the dialog's font, confirmed or not.
  Form1->RichEdit1->SelectAll();
  // The cancelling callback is still installed here, which covers the "or not" half; it sets no
  // style, so the italic is not its doing.
  Form1->RicheditFont->Click();
  TFont applied;
  Form1->RichEdit1->SelAttributes().AssignTo(applied);
  EXPECT_TRUE(applied.Style().Contains(fsItalic));
}

TEST_F(DemoForm, ThePanelHasTheDemoSettingsAndThreeUsers) {
  TTenaxPanel& p = *Form1->TenaxPanel1;
  EXPECT_TRUE(p.raiseExceptions());
  EXPECT_FALSE(p.SaveDialogs());
  EXPECT_TRUE(p.DoDialogs());
  EXPECT_EQ(p.MasterFileName(), "SunnyDay");
  EXPECT_EQ(p.UserNames().Count(), 3);
  EXPECT_EQ(p.UserIndex(), 0);
  EXPECT_EQ(p.INIFileName(), "TenaxAll.Ini");
  std::vector<std::string> files = p.UserINIFileNames().ToVector();
  // std::unique drops only adjacent duplicates, hence the sort: a, b, a becomes a, a, b and the
  // returned iterator falls short of the end.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(std::unique(files.begin(), files.end()), files.end()) << "each user has a file";
}
