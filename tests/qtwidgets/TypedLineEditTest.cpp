// Tenax::TypedLineEdit beyond the shared table: its properties as Designer and QUiLoader set
// them, real focus changes in a shown window, and the opt-in feedback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFocusEvent>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include "LocaleSettings.h"
#include "tenax/TypedLineEdit.h"

namespace {

using Tenax::TypedLineEdit;

// Goes through property() and setProperty() by name rather than the C++ setters, so it is the
// meta-object that is tested: a property missing there fails here even if its setter works.
TEST(TypedLineEditTest, PropertiesAsDesignerSetsThem) {
  TypedLineEdit Edit;
  EXPECT_EQ(Edit.property("valueType").toInt(), TypedLineEdit::None);
  EXPECT_EQ(Edit.property("displayValues").toString(), "");
  EXPECT_TRUE(Edit.property("emptyTextOK").toBool());
  EXPECT_FALSE(Edit.property("invalidTextFeedback").toBool());

  // The enumeration's keys, in the typed edit field's order, as a .ui file names them.
  const QMetaEnum Types = QMetaEnum::fromType<TypedLineEdit::ValueType>();
  // The order matters, because the loop compares by index: I = 6 must give "Currency". The driver
  // of the shared table casts its own type numbers straight to ValueType, so a reordered
  // enumeration would make those tests select other types.
  const char* Keys[] = {"None",  "String",   "Smallint", "Integer", "Boolean",
                        "Float", "Currency", "Date",     "Time",    "DateTime"};
  // The loop looks at ten keys and would not notice an eleventh, so the count is checked first.
  ASSERT_EQ(Types.keyCount(), 10);
  for (int I = 0; I < 10; ++I) EXPECT_STREQ(Types.key(I), Keys[I]);
  EXPECT_EQ(Types.keyToValue("Tenax::TypedLineEdit::Currency"), TypedLineEdit::Currency);

  // setProperty() returns true only for a declared property whose value could be converted. For an
  // unknown name it adds a dynamic property and returns false, so the result is worth checking as
  // well as the getters below.
  EXPECT_TRUE(Edit.setProperty("valueType", "Currency"));
  EXPECT_TRUE(Edit.setProperty("displayValues", "Ja;Nein"));
  EXPECT_TRUE(Edit.setProperty("emptyTextOK", false));
  EXPECT_TRUE(Edit.setProperty("invalidTextFeedback", true));
  EXPECT_EQ(Edit.valueType(), TypedLineEdit::Currency);
  EXPECT_EQ(Edit.displayValues(), "Ja;Nein");
  EXPECT_FALSE(Edit.emptyTextOK());
  EXPECT_TRUE(Edit.invalidTextFeedback());
}

// Leaving by any focus change within the window validates; switching windows or opening a
// popup (the context menu) does not.
TEST(TypedLineEditTest, OnlyALeaveWithinTheWindowValidates) {
  // The flag says whether a focus-out with that reason counts as leaving the field, and so whether
  // a refused text is put back.
  const std::pair<Qt::FocusReason, bool> Reasons[] = {
      {Qt::TabFocusReason, true},    {Qt::BacktabFocusReason, true},
      {Qt::MouseFocusReason, true},  {Qt::ShortcutFocusReason, true},
      {Qt::OtherFocusReason, true},  {Qt::ActiveWindowFocusReason, false},
      {Qt::PopupFocusReason, false},
  };
  for (const auto& [Reason, Validates] : Reasons) {
    // A new edit for each reason, so that no text or entry state carries over from the reason
    // before.
    TypedLineEdit Edit;
    Edit.setValueType(TypedLineEdit::Integer);
    Edit.setText("6");
    QFocusEvent In(QEvent::FocusIn, Qt::TabFocusReason);
    // The text at focus-in, "6", is the one to go back to. The events are sent straight to an edit
    // that is never shown, which lets the test choose the reason freely.
    QApplication::sendEvent(&Edit, &In);
    Edit.setText("six");
    QFocusEvent Out(QEvent::FocusOut, Reason);
    QApplication::sendEvent(&Edit, &Out);
    // "six" is no Integer, so a validating exit brings back "6" and the other two reasons leave
    // "six" standing.
    EXPECT_EQ(Edit.text(), Validates ? "6" : "six") << Reason;
  }
}

// Window is declared first because the two edits take it as their parent while the members are
// initialised. It also deletes them, so the pointers are valid only as long as the struct lives.
struct TwoFields {
  QWidget Window;
  TypedLineEdit* Employees = new TypedLineEdit(&Window);
  TypedLineEdit* Pay = new TypedLineEdit(&Window);
  TwoFields() {
    auto* Layout = new QVBoxLayout(&Window);
    Layout->addWidget(Employees);
    Layout->addWidget(Pay);
    Employees->setValueType(TypedLineEdit::Integer);
    Pay->setValueType(TypedLineEdit::Currency);
  }
  void Show() {
    Window.show();
    QApplication::processEvents();
  }
  // Moves focus as the tab key would, a reason that validates the field being left, then runs the
  // event loop so that the change has been handled before the caller checks it.
  static void Focus(QWidget* W) {
    W->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }
};

TEST(TypedLineEditTest, LeavingRevertsARefusedTextAndSaysWhich) {
  TSettingsGuard Guard(FullStopSettings());
  TwoFields F;
  F.Employees->setText("6");
  QSignalSpy Reverted(F.Employees, &TypedLineEdit::textReverted);
  F.Show();
  TwoFields::Focus(F.Employees);
  // If the window never got focus there would be no entry and no exit, and the checks below would
  // say nothing about reverting; hence ASSERT and not EXPECT.
  ASSERT_TRUE(F.Employees->hasFocus());

  F.Employees->setText("six");
  TwoFields::Focus(F.Pay);
  ASSERT_TRUE(F.Pay->hasFocus());
  EXPECT_EQ(F.Employees->text(), "6");
  ASSERT_EQ(Reverted.count(), 1);
  // The signal carries the refused text, which by now is gone from the field.
  EXPECT_EQ(Reverted.at(0).at(0).toString(), "six");

  // An accepted text stays exactly as typed, and no signal comes.
  TwoFields::Focus(F.Employees);
  F.Employees->setText("  +12");
  TwoFields::Focus(F.Pay);
  EXPECT_EQ(F.Employees->text(), "  +12");
  // Still the one signal from "six".
  EXPECT_EQ(Reverted.count(), 1);
}

TEST(TypedLineEditTest, SwitchingWindowsIsNoExit) {
  TwoFields F;
  F.Employees->setText("6");
  QWidget Other;
  auto* Elsewhere = new QLineEdit(&Other);
  F.Show();
  TwoFields::Focus(F.Employees);
  F.Employees->setText("six");

  Other.show();
  // Activating the other window first makes Employees lose focus for the window-switch reason. The
  // tab reason used for Elsewhere afterwards no longer concerns it.
  QApplication::setActiveWindow(&Other);
  TwoFields::Focus(Elsewhere);
  ASSERT_TRUE(Elsewhere->hasFocus());
  EXPECT_EQ(F.Employees->text(), "six");
  QApplication::setActiveWindow(&F.Window);
  QApplication::processEvents();
  ASSERT_TRUE(F.Employees->hasFocus());
  EXPECT_EQ(F.Employees->text(), "six");

  // Leaving within the window compares with the text from before the switch.
  TwoFields::Focus(F.Pay);
  // Coming back was a focus-in with "six" in the field. Had that been taken as a new entry, "six"
  // would be the text to return to; getting "6" shows that the entry from before the switch still
  // holds.
  EXPECT_EQ(F.Employees->text(), "6");
}

TEST(TypedLineEditTest, FeedbackIsOffByDefault) {
  TwoFields F;
  F.Employees->setText("6");
  const QColor Base = F.Employees->palette().color(QPalette::Base);
  F.Show();
  TwoFields::Focus(F.Employees);
  F.Employees->setText("six");
  TwoFields::Focus(F.Pay);
  EXPECT_EQ(F.Employees->text(), "6");
  EXPECT_EQ(F.Employees->palette().color(QPalette::Base), Base);
  EXPECT_FALSE(F.Employees->findChild<QTimer*>("feedbackTimer"));
  // The tooltip is one for the whole application, so this relies on no earlier test leaving one
  // up.
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST(TypedLineEditTest, FeedbackHighlightsBrieflyAndNamesTheExpectedValue) {
  TSettingsGuard Guard(FullStopSettings());
  TwoFields F;
  F.Pay->setInvalidTextFeedback(true);
  F.Show();
  const QColor Base = F.Pay->palette().color(QPalette::Base);
  TwoFields::Focus(F.Pay);
  F.Pay->setText("ten dollars");
  TwoFields::Focus(F.Employees);

  // Pay was empty when it was entered, so going back means an empty text.
  EXPECT_EQ(F.Pay->text(), "");
  EXPECT_NE(F.Pay->palette().color(QPalette::Base), Base);
  EXPECT_TRUE(QToolTip::isVisible());
  // The ending "or nothing" is there because emptyTextOK is on by default.
  EXPECT_EQ(QToolTip::text(), "Expected an amount such as $1,234.50, or nothing.");

  // The highlight goes when its timer runs out, and the field follows its window's palette
  // again, as it did before.
  auto* Timer = F.Pay->findChild<QTimer*>("feedbackTimer");
  ASSERT_TRUE(Timer && Timer->isActive());
  QSignalSpy Done(Timer, &QTimer::timeout);
  // The minute is only an upper limit; wait() returns once the timer has fired.
  ASSERT_TRUE(Done.wait(60000));
  EXPECT_EQ(F.Pay->palette().color(QPalette::Base), Base);
  // The colour alone would not prove this: setting a copy of the old palette would match Base too,
  // but would leave the attribute set and cut the field off from later changes of its window's
  // palette.
  EXPECT_FALSE(F.Pay->testAttribute(Qt::WA_SetPalette));
  // Takes the shared tooltip down for the tests that expect none.
  QToolTip::hideText();
}

TEST(TypedLineEditTest, ExpectedValueFollowsTypeAndLocale) {
  // One setting of the field, with the text expected under full-stop settings and under comma
  // settings.
  struct Case {
    TypedLineEdit::ValueType Type;
    const char* Words;
    bool EmptyOK;
    const char* FullStop;
    const char* Comma;
  };
  const Case Cases[] = {
      {TypedLineEdit::Integer, "", false, "Expected a whole number from -2147483648 to 2147483647.",
       "Expected a whole number from -2147483648 to 2147483647."},
      {TypedLineEdit::Float, "", true, "Expected a number such as -12.5 or 1.5e3, or nothing.",
       "Expected a number such as -12,5 or 1,5e3, or nothing."},
      {TypedLineEdit::Currency, "", false, "Expected an amount such as $1,234.50.",
       "Expected an amount such as €1.234,50."},
      {TypedLineEdit::Boolean, "", false,
       "Expected one of the words t, true, f, false, y, yes, n, no, 0, 1.",
       "Expected one of the words t, true, f, false, y, yes, n, no, 0, 1."},
      {TypedLineEdit::Boolean, "Ja;Nein", false, "Expected one of the words Ja;Nein.",
       "Expected one of the words Ja;Nein."},
      {TypedLineEdit::Date, "", false, "Expected a date such as 12/31/2026.",
       "Expected a date such as 31.12.2026."},
      {TypedLineEdit::Time, "", false, "Expected a time such as 13:30.",
       "Expected a time such as 13:30."},
  };
  // One edit serves both locales and is made before either guard, so the text has to follow the
  // settings in force at the call and not those at construction.
  TypedLineEdit Edit;
  for (const bool Comma : {false, true}) {
    TSettingsGuard Guard(Comma ? CommaSettings() : FullStopSettings());
    for (const Case& C : Cases) {
      Edit.setValueType(C.Type);
      // Set even when empty; otherwise "Ja;Nein" would stay on and spoil the plain Boolean case in
      // the second round.
      Edit.setDisplayValues(C.Words);
      Edit.setEmptyTextOK(C.EmptyOK);
      EXPECT_EQ(Edit.expectedValueText(), Comma ? C.Comma : C.FullStop);
    }
  }
}

// The typed accessors are the typed edit field's: the same texts out and in.
TEST(TypedLineEditTest, TypedAccessorsInCode) {
  TSettingsGuard Guard(FullStopSettings());
  TypedLineEdit Edit;
  Edit.setValueType(TypedLineEdit::Smallint);
  // Only the first element names std::pair; that fixes the type, and the rest can be plain braces.
  for (const auto& [Value, Text] : {std::pair{-5, "-5"},
                                    {1234567, "1234567"},
                                    {INT32_MIN, "-2147483648"},
                                    {INT32_MAX, "2147483647"}}) {
    Edit.setAsInteger(Value);  // no check: out of the type's range, and still written
    EXPECT_EQ(Edit.text(), Text);
    // Starts as the opposite of the expected result, so that a call which never writes to it
    // fails. The refused texts below start from true for the same reason.
    bool Ok = false;
    EXPECT_EQ(Edit.asInteger(&Ok), Value);
    EXPECT_TRUE(Ok);
  }
  // Fractions are cut towards zero: -7.9 gives -7, where rounding or flooring would give -8. Outer
  // spaces are ignored and an exponent is read.
  for (const auto& [Text, Value] :
       {std::pair{"7.9", 7}, {"-7.9", -7}, {" 12 ", 12}, {"1e3", 1000}}) {
    Edit.setText(Text);
    EXPECT_EQ(Edit.asInteger(), Value) << Text;
  }
  // 2147483648 is one more than INT32_MAX. A refused text gives 0, which a field holding "0" would
  // give too, so only Ok tells them apart.
  for (const char* Bad : {"abc", "", "2147483648", "1e300"}) {
    Edit.setText(Bad);
    bool Ok = true;
    EXPECT_EQ(Edit.asInteger(&Ok), 0) << Bad;
    EXPECT_FALSE(Ok) << Bad;
  }
  // The type is still Smallint, and the date and time are written all the same. 13:05:09 comes out
  // on the twelve-hour clock.
  Edit.setAsDateTime(QDateTime(QDate(2003, 1, 2), QTime(13, 5, 9)));
  EXPECT_EQ(Edit.text(), "1/2/2003 1:05:09 PM");
  // A null date-time empties the field.
  Edit.setAsDateTime(QDateTime());
  EXPECT_EQ(Edit.text(), "");
}

}  // namespace
