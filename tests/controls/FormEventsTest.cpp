// Form events: show and hide around the window's time on screen, destruction, closing, halting.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "Platform.h"
#include "TestSupport.h"

namespace {

// Logs its destruction, as a component of the form.
class Witness : public TComponent {
 public:
  // The log is held by reference and written to in the destructor, so it has to outlive the
  // component.
  Witness(TComponent* owner, std::vector<std::string>& log) : TComponent(owner), FLog(log) {}
  ~Witness() override { FLog.push_back("component destroyed"); }

 private:
  std::vector<std::string>& FLog;
};

// The handlers keep references to the form and the log after this returns. The tests declare the
// log before the form, so that it is still there when the form's destruction writes to it.
void Hook(TCustomForm& form, std::vector<std::string>& log) {
  // The widget's visibility goes into the entry: "show (on screen)" or "hide (off screen)" would
  // mean that the event came after the window had changed, and the comparison of the logs would
  // fail.
  form.OnShow = [&](TObject*) {
    log.push_back(form.Handle()->isVisible() ? "show (on screen)" : "show");
  };
  form.OnHide = [&](TObject*) {
    log.push_back(form.Handle()->isVisible() ? "hide" : "hide (off screen)");
  };
  form.OnDestroy = [&](TObject*) { log.push_back("destroy"); };
}

}  // namespace

TEST(FormEvents, ShowBeforeScreenHideBeforeLeavingMinimiseFiresNeither) {
  std::vector<std::string> log;
  TForm form(nullptr);
  Hook(form, log);
  form.Show();
  form.Show();  // already showing: nothing
  EXPECT_TRUE(form.Visible());
  // Minimising and restoring go through the Qt widget, as a window manager would do it. Events are
  // processed after each so that their effects are in before the next step.
  form.Handle()->showMinimized();
  QApplication::processEvents();
  form.Handle()->showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(form.Visible());
  form.Hide();
  EXPECT_FALSE(form.Visible());
  form.Show();
  form.Hide();
  EXPECT_EQ(log, (std::vector<std::string>{"show", "hide", "show", "hide"}));
}

TEST(FormEvents, DestroyingAShowingFormHidesItBeforeItsComponentsGo) {
  std::vector<std::string> log;
  auto* form = new TForm(nullptr);
  Hook(*form, log);
  // Owned by the form, so it is destroyed with it, and its entry marks when the components go.
  new Witness(form, log);
  form->Show();
  TComponent::Free(form);
  // The handlers for hide and destroy run while the form's components still exist, so they can use
  // them.
  EXPECT_EQ(log, (std::vector<std::string>{"show", "hide", "destroy", "component destroyed"}));

  log.clear();
  // A form that was not shown has nothing to hide, so destruction logs no hide.
  auto* hidden = new TForm(nullptr);
  Hook(*hidden, log);
  TComponent::Free(hidden);
  EXPECT_EQ(log, (std::vector<std::string>{"destroy"}));
}

TEST(FormEvents, AnExceptionLeavingOnShowIsDisplayedAndTheShowCompletes) {
  // While it exists, the responder takes the messages that would otherwise wait for a user, and
  // keeps them for the test.
  TScriptedResponder responder;
  TForm form(nullptr);
  form.OnShow = [](TObject*) { throw Exception("Unable to write to x.ini"); };
  form.Show();
  EXPECT_TRUE(form.Visible());
  // An assertion, since the lines below read the first message.
  ASSERT_EQ(responder.Messages.size(), 1u);
  EXPECT_EQ(responder.Messages[0].Text, "Unable to write to x.ini");
  EXPECT_EQ(responder.Messages[0].DlgType, mtError);
  form.Hide();
}

TEST(FormEvents, ClosingAnOrdinaryFormRunsQueriesThenHides) {
  std::vector<std::string> log;
  TForm form(nullptr);
  Hook(form, log);
  // The first attempt is refused, the second allowed.
  bool allow = false;
  form.OnCloseQuery = [&](TObject*, bool& can) {
    log.push_back("query");
    can = allow;
  };
  form.OnClose = [&](TObject*, TCloseAction&) { log.push_back("close"); };
  form.Show();
  // Refused by the query, so OnClose doesn't run and the form stays. The close box and Close()
  // take the same path: one logs "query", the other "query", "close", "hide".
  form.Handle()->close();  // the close box
  EXPECT_TRUE(form.Visible());
  allow = true;
  form.Close();
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(log, (std::vector<std::string>{"show", "query", "query", "close", "hide"}));
}

TEST(FormEvents, CodeChangesFireTheControlsOwnEvents) {
  TForm form(nullptr);
  auto* check = new TCheckBox(&form);
  auto* radio = new TRadioButton(&form);
  auto* edit = new TEdit(&form);
  for (TControl* c : std::initializer_list<TControl*>{check, radio, edit}) c->SetParent(&form);
  int checkClicks = 0, radioClicks = 0, edits = 0;
  // Adds one only if the sender is the check box itself, so a wrong sender fails the count as
  // well.
  check->OnClick = [&](TObject* s) { checkClicks += s == check; };
  radio->OnClick = [&](TObject*) { ++radioClicks; };
  edit->OnChange = [&](TObject*) { ++edits; };
  check->SetChecked(true);
  check->SetChecked(true);  // unchanged: no click
  // The second click: going from checked to grayed is a change of state too.
  check->SetState(cbGrayed);
  radio->SetChecked(true);
  radio->SetChecked(false);  // unchecking is no click
  edit->SetText("x");
  // The same text again is no change, so one edit is counted.
  edit->SetText("x");
  EXPECT_EQ(checkClicks, 2);
  EXPECT_EQ(radioClicks, 1);
  EXPECT_FALSE(radio->Checked());
  EXPECT_EQ(edits, 1);
}

// The child halves of the process tests below: they run only in a child process.
TEST(FormEventsChild, HaltFromAClickHandler) {
  // Without the variable the test skips itself, so a plain run of the whole program isn't halted
  // halfway.
  const char* file = getenv("TENAX_CHILD_FILE");
  if (!file) GTEST_SKIP();
  TForm* form = nullptr;
  Application->CreateForm(form);
  auto* button = new TButton(form);
  button->SetParent(form);
  // The file is written from OnHide, so its content proves that the halt went through hiding the
  // form.
  form->OnHide = [file](TObject*) { WriteAll(file, "saved on hide"); };
  button->OnClick = [](TObject*) { Halt(0); };
  form->Show();
  button->Click();
  // Reached only if Halt comes back to the handler, which it must not.
  ADD_FAILURE() << "Halt returned";
}

TEST(FormEventsChild, CloseTheMainWindow) {
  const char* file = getenv("TENAX_CHILD_FILE");
  if (!file) GTEST_SKIP();
  TForm* form = nullptr;
  Application->CreateForm(form);
  std::string log;
  form->OnHide = [&](TObject*) { log += "hide;"; };
  form->OnClose = [&](TObject*, TCloseAction&) { log += "close;"; };
  // Close the window once the loop runs; the main form stays on screen until teardown.
  QTimer::singleShot(0, [&] {
    // The form is still visible right after its window is closed: closing ends the loop, and the
    // hide comes with the teardown.
    form->Handle()->close();
    log += form->Visible() ? "still shown;" : "hidden;";
  });
  Application->Run();
  Application->Teardown();
  // Written after the teardown, so that the "hide;" logged there is included.
  WriteAll(file, log);
}

TEST(FormEventsChild, StopRequestedBySignal) {
  const char* file = getenv("TENAX_CHILD_FILE");
  if (!file) GTEST_SKIP();
  TForm* form = nullptr;
  Application->CreateForm(form);
  form->OnHide = [file](TObject*) { WriteAll(file, "saved on hide"); };
  // The signal is raised from inside the running loop. Run has to return for the teardown to hide
  // the form and write the file.
  QTimer::singleShot(0, [] { raise(SIGTERM); });
  Application->Run();
  Application->Teardown();
}

TEST(FormEvents, AStopRequestEndsTheRunLikeClosingTheMainWindow) {
  TempDir dir;
  const std::string file = dir.File("out.txt");
  // The exit code shows that the child ended normally, the file that its OnHide ran; neither would
  // do alone.
  EXPECT_EQ(RunChildTest("FormEventsChild.StopRequestedBySignal", "TENAX_CHILD_FILE", file), 0);
  EXPECT_EQ(ReadAll(file), "saved on hide");
}

TEST(FormEvents, HaltRunsTheTeardownAndExitsWithZero) {
  TempDir dir;
  const std::string file = dir.File("out.txt");
  EXPECT_EQ(RunChildTest("FormEventsChild.HaltFromAClickHandler", "TENAX_CHILD_FILE", file), 0);
  EXPECT_EQ(ReadAll(file), "saved on hide");
}

TEST(FormEvents, ClosingTheMainWindowEndsTheRunAndTeardownHidesIt) {
  TempDir dir;
  const std::string file = dir.File("out.txt");
  EXPECT_EQ(RunChildTest("FormEventsChild.CloseTheMainWindow", "TENAX_CHILD_FILE", file), 0);
  // In order: OnClose, the check right after closing, then OnHide during the teardown.
  EXPECT_EQ(ReadAll(file), "close;still shown;hide;");
}
