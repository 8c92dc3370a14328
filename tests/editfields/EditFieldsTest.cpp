// TEditFields: its type and initial values, the typed accessors, and validation on real focus
// changes in a shown form.
#include <gtest/gtest.h>

#include <QApplication>
#include <climits>
#include <vector>

#include "LocaleSettings.h"
#include "TenaxU.h"
#include "TypedFieldDriver.h"

namespace {

TEST(EditFieldsTest, TypeAndValuesAfterConstruction) {
  static_assert(sizeof(TRestrictType) == 1);
  const TRestrictType Order[] = {rtNone,  rtString,   rtSmallint, rtInteger, rtBoolean,
                                 rtFloat, rtCurrency, rtDate,     rtTime,    rtDateTime};
  for (int I = 0; I < 10; ++I) EXPECT_EQ(static_cast<int>(Order[I]), I);

  TForm Form(nullptr);
  auto* Field = new TEditFields(&Form);
  EXPECT_EQ(Field->Owner(), &Form);
  EXPECT_TRUE(dynamic_cast<TMaskEdit*>(Field));
  EXPECT_EQ(Field->DisplayValues(), "");
  EXPECT_EQ(Field->RestrictToType(), rtNone);
  EXPECT_EQ(Field->GetRestrictToType(), rtNone);
  EXPECT_TRUE(Field->EmptyTextOK());
}

TEST(EditFieldsTest, GetAsIntegerTruncatesAndRaises) {
  struct Case {
    const char* Text;
    std::int32_t FullStop;
    std::int32_t Comma;
  };
  const Case Cases[] = {
      {"7", 7, 7},
      {"-2147483648", INT32_MIN, INT32_MIN},
      {"2147483647", INT32_MAX, INT32_MAX},
      {"1e3", 1000, 1000},
      {" 12 ", 12, 12},
  };
  TEditFields Field(nullptr);
  Field.SetRestrictToType(rtBoolean);  // plays no part
  for (const bool Comma : {false, true}) {
    TSettingsGuard Guard(Comma ? CommaSettings() : FullStopSettings());
    for (const Case& C : Cases) {
      Field.SetText(C.Text);
      EXPECT_EQ(Field.GetAsInteger(), Comma ? C.Comma : C.FullStop) << C.Text;
    }
    Field.SetText(Comma ? "7,9" : "7.9");
    EXPECT_EQ(Field.GetAsInteger(), 7);
    Field.SetText(Comma ? "-7,9" : "-7.9");
    EXPECT_EQ(Field.GetAsInteger(), -7);
    for (const char* Bad : {"abc", "", "1,000.5", "1.000,5"}) {
      Field.SetText(Bad);
      EXPECT_THROW(Field.GetAsInteger(), EConvertError) << Bad;
    }
    for (const char* Big : {"2147483648", "-2147483649", "1e20", "1e300"}) {
      Field.SetText(Big);
      EXPECT_THROW(Field.GetAsInteger(), EInvalidOp) << Big;
    }
  }
}

TEST(EditFieldsTest, SettersWriteTextAsGiven) {
  TEditFields Field(nullptr);
  for (const bool Comma : {false, true}) {
    TSettingsGuard Guard(Comma ? CommaSettings() : FullStopSettings());
    // Digits and a sign only: no grouping, no decimal separator, in every locale.
    for (auto [Value, Text] : {std::pair{-5, "-5"},
                               {1234567, "1234567"},
                               {0, "0"},
                               {INT32_MIN, "-2147483648"},
                               {INT32_MAX, "2147483647"}}) {
      Field.SetAsInteger(Value);
      EXPECT_EQ(Field.Text(), Text);
      EXPECT_EQ(Field.GetAsInteger(), Value);
    }
    Field.SetAsDateTime(EncodeDate(2003, 1, 2) + EncodeTime(13, 5, 9, 0));
    EXPECT_EQ(Field.Text(), Comma ? "02.01.2003 13:05:09" : "1/2/2003 1:05:09 PM");
  }
  Field.SetAsString("  any text; at all ");
  EXPECT_EQ(Field.Text(), "  any text; at all ");
  EXPECT_EQ(Field.GetAsString(), "  any text; at all ");
}

void ProcessMessages() {
  QApplication::processEvents();
}

// Two fields on a shown form; the focus moves between them as the user would move it.
TEST(EditFieldsFocusTest, LeavingTheFieldRevertsARefusedText) {
  TSettingsGuard Guard(FullStopSettings());
  TForm Form(nullptr);
  Form.SetBounds(0, 0, 300, 200);
  auto* Employees = new TEditFields(&Form);
  Employees->SetParent(&Form);
  Employees->SetBounds(8, 8, 121, 21);
  Employees->SetRestrictToType(rtInteger);
  Employees->SetText("6");
  auto* LastChanged = new TEditFields(&Form);
  LastChanged->SetParent(&Form);
  LastChanged->SetBounds(8, 40, 121, 21);
  LastChanged->SetRestrictToType(rtDateTime);
  LastChanged->SetText("LastChanged");

  std::vector<std::string> Events;
  Employees->OnEnter = [&](TObject*) { Events.push_back("enter " + Employees->Text()); };
  Employees->OnExit = [&](TObject*) { Events.push_back("exit " + Employees->Text()); };
  LastChanged->OnEnter = [&](TObject*) { Events.push_back("enter LastChanged"); };

  Form.Show();
  ProcessMessages();
  Employees->SetFocus();
  ProcessMessages();
  ASSERT_TRUE(Employees->Focused());

  Employees->SetText("six");
  LastChanged->SetFocus();
  ProcessMessages();
  ASSERT_TRUE(LastChanged->Focused());
  EXPECT_EQ(Employees->Text(), "6");
  EXPECT_EQ(Events, (std::vector<std::string>{"enter 6", "exit six", "enter LastChanged"}));

  // A refused entry text is put back as it was.
  LastChanged->SetText("2/30/2003");
  Employees->SetFocus();
  ProcessMessages();
  EXPECT_EQ(LastChanged->Text(), "LastChanged");

  // An accepted text stays exactly as typed.
  Employees->SetText("  +12");
  LastChanged->SetFocus();
  ProcessMessages();
  EXPECT_EQ(Employees->Text(), "  +12");
  EXPECT_EQ(Employees->GetAsInteger(), 12);
  Form.Hide();
}

// Going to another window and back neither leaves nor enters the field: the text typed before
// is checked against the text the field held before the switch, when the field is left.
TEST(EditFieldsFocusTest, SwitchingWindowsIsNoExit) {
  TForm Form(nullptr);
  auto* Employees = new TEditFields(&Form);
  Employees->SetParent(&Form);
  Employees->SetRestrictToType(rtInteger);
  Employees->SetText("6");
  auto* Pay = new TEditFields(&Form);
  Pay->SetParent(&Form);
  Pay->SetTop(40);
  TForm Other(nullptr);
  auto* Elsewhere = new TEdit(&Other);
  Elsewhere->SetParent(&Other);

  int Enters = 0, Exits = 0;
  Employees->OnEnter = [&](TObject*) { ++Enters; };
  Employees->OnExit = [&](TObject*) { ++Exits; };
  Form.Show();
  ProcessMessages();
  Employees->SetFocus();
  ProcessMessages();
  Employees->SetText("six");

  Other.Show();
  Elsewhere->SetFocus();
  ProcessMessages();
  ASSERT_TRUE(Elsewhere->Focused());
  EXPECT_EQ(Employees->Text(), "six");
  Employees->SetFocus();
  ProcessMessages();
  ASSERT_TRUE(Employees->Focused());
  EXPECT_EQ((std::pair{Enters, Exits}), (std::pair{1, 0}));

  Pay->SetFocus();
  ProcessMessages();
  EXPECT_EQ(Employees->Text(), "6");
  EXPECT_EQ((std::pair{Enters, Exits}), (std::pair{1, 1}));
  Other.Hide();
  Form.Hide();
}

// Focus entry and exit called directly, as the platform calls them.
class TProbe : public TEditFields {
 public:
  using TEditFields::DoEnter;
  using TEditFields::DoExit;
  using TEditFields::TEditFields;
  void Enter() { DoEnter(); }
  void Leave() { DoExit(); }
};

TEST(ExitValidationKeptTest, EntryTextIsEmptyUntilFirstEntry) {
  TProbe Field(nullptr);
  Field.SetRestrictToType(rtInteger);
  Field.SetText("abc");
  Field.DoExit();
  EXPECT_EQ(Field.Text(), "");
}

TEST(ExitValidationKeptTest, SetAsIntegerIsNotValidated) {
  TProbe Field(nullptr);
  Field.SetRestrictToType(rtSmallint);
  Field.SetAsInteger(40000);
  Field.DoEnter();
  Field.DoExit();
  EXPECT_EQ(Field.Text(), "40000");
}

TEST(ExitValidationEventsTest, OnExitSeesAndMayChangeTheUncheckedText) {
  TProbe Field(nullptr);
  Field.SetRestrictToType(rtInteger);
  std::vector<std::string> Seen;
  Field.OnExit = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Field);
    Seen.push_back(Field.Text());
    if (Field.Text() == "fix me") Field.SetText("42");
  };
  EXPECT_EQ(TypeAndLeave(Field, "abc"), Entry);
  EXPECT_EQ(TypeAndLeave(Field, "fix me"), "42");
  EXPECT_EQ(Seen, (std::vector<std::string>{"abc", "fix me"}));
}

TEST(ExitValidationEventsTest, RaisingHandlersStopTheirStep) {
  TProbe Field(nullptr);
  Field.SetRestrictToType(rtInteger);
  Field.SetText("1");
  Field.DoEnter();

  // OnExit raising: no validation, the error goes on.
  Field.OnExit = [](TObject*) { throw Exception("exit handler failed"); };
  Field.SetText("abc");
  EXPECT_THROW(Field.DoExit(), Exception);
  EXPECT_EQ(Field.Text(), "abc");
  Field.OnExit = nullptr;

  // OnEnter raising: the entry text stays what it was.
  Field.OnEnter = [](TObject*) { throw Exception("enter handler failed"); };
  Field.SetText("2");
  EXPECT_THROW(Field.DoEnter(), Exception);
  Field.SetText("abc");
  Field.DoExit();
  EXPECT_EQ(Field.Text(), "1");

  // OnEnter runs before the entry text is taken, so a text it sets is the one kept.
  Field.OnEnter = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Field);
    Field.SetText("7");
  };
  EXPECT_EQ(TypeAndLeave(Field, "abc"), "7");
}

}  // namespace
