// Modal windows: real modal loops, and the responder that answers them in tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "Platform.h"

namespace {
// A dialog with an OK (default) and a Cancel button.
struct Dialog {
  // Declared first because members are initialised in this order and the buttons need the form as
  // their owner.
  TForm form{nullptr};
  TBitBtn* ok = new TBitBtn(&form);
  TBitBtn* cancel = new TBitBtn(&form);
  Dialog() {
    form.SetName("Dialog");
    ok->SetParent(&form);
    ok->SetKind(bkOK);
    cancel->SetParent(&form);
    cancel->SetKind(bkCancel);
  }
};

// Queues a call for the next turn of the event loop. Made before ShowModal, it runs inside the
// modal loop, which would otherwise block the test.
void Later(std::function<void()> f) { QTimer::singleShot(0, std::move(f)); }
}  // namespace

TEST(Modal, RealLoopEndsWithTheButtonsModalResult) {
  Dialog d;
  EXPECT_EQ(d.ok->Caption(), "OK");
  EXPECT_TRUE(d.ok->Default());
  EXPECT_TRUE(d.cancel->Cancel());
  Later([&] { d.ok->Click(); });
  EXPECT_EQ(d.form.ShowModal(), mrOk);
  EXPECT_FALSE(d.form.Visible());

  // The same form is shown again, so a result left from the first run would be noticed.
  Later([&] { d.form.Handle()->close(); });  // the close box
  EXPECT_EQ(d.form.ShowModal(), mrCancel);
}

TEST(Modal, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  Dialog d;
  for (auto [key, expected] : {std::pair{Qt::Key_Return, mrOk}, std::pair{Qt::Key_Escape, mrCancel}}) {
    // The key is copied by name because C++17 lambdas can't capture a structured binding.
    Later([&, key = key] {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(d.form.Handle(), &press);
    });
    EXPECT_EQ(d.form.ShowModal(), expected);
  }
}

TEST(Modal, CloseQueryCanKeepAModalFormOpen) {
  Dialog d;
  int asked = 0;
  // The first query gets 1 > 1 and refuses, the second 2 > 1 and allows.
  d.form.OnCloseQuery = [&](TObject*, bool& can) { can = ++asked > 1; };
  Later([&] {
    d.ok->Click();
    // Queued from within the loop, so the second click arrives only if the refused close left the
    // loop running.
    Later([&] { d.ok->Click(); });
  });
  EXPECT_EQ(d.form.ShowModal(), mrOk);
  EXPECT_EQ(asked, 2);
}

TEST(Modal, ResponderAnswersFormsMessagesAndDialogs) {
  TScriptedResponder responder;
  Dialog d;
  bool shownDuring = false;
  responder.OnShowModal = [&](TCustomForm& f) {
    shownDuring = f.Visible();
    d.ok->Click();
    // No answer of its own, so the result of the click stands. The second handler does the
    // reverse: it returns a result without a click.
    return mrNone;
  };
  EXPECT_EQ(d.form.ShowModal(), mrOk);
  EXPECT_TRUE(shownDuring);
  EXPECT_FALSE(d.form.Visible());
  EXPECT_EQ(responder.ModalForms, std::vector<std::string>{"Dialog"});

  responder.OnShowModal = [](TCustomForm&) { return mrCancel; };
  EXPECT_EQ(d.form.ShowModal(), mrCancel);

  EXPECT_EQ(MessageDlg("Hello", mtInformation, {mbOK}), mrOk);
  ShowMessage("Bye");
  EXPECT_EQ(responder.MessageTexts(), (std::vector<std::string>{"Hello", "Bye"}));
  EXPECT_EQ(responder.Messages[0].DlgType, mtInformation);

  TFontDialog fonts(nullptr);
  responder.OnExecute = [](TCommonDialog& dialog) {
    // The font dialog is the only one executed here, so the cast holds.
    static_cast<TFontDialog&>(dialog).Font().SetStyle({fsBold});
    return true;
  };
  EXPECT_TRUE(fonts.Execute());
  EXPECT_TRUE(fonts.Font().Style().Contains(fsBold));
  EXPECT_EQ(fonts.Device(), fdScreen);
}

TEST(Modal, ExceptionsFromAResponderStillHideTheForm) {
  TScriptedResponder responder;
  Dialog d;
  // The return type is spelled out because a lambda that only throws would otherwise return void.
  responder.OnShowModal = [](TCustomForm&) -> TModalResult { throw Exception("boom"); };
  EXPECT_THROW(d.form.ShowModal(), Exception);
  EXPECT_FALSE(d.form.Visible());
  EXPECT_FALSE(d.form.Modal());
}
