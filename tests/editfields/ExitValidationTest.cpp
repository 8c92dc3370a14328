// The exit validation of a typed edit field, type by type, in a full-stop and a comma locale.
// One table for every such field: each test program links it with its own MakeTypedField.
#include <gtest/gtest.h>

#include <vector>

#include "LocaleSettings.h"
#include "TypedFieldDriver.h"

namespace {

// A row pairs a text to type with whether it survives leaving the field. ExpectValidation sets up
// one field from MakeTypedField and plays the rows through TypeAndLeave, comparing what is left
// with either the typed text or Entry. The parameterised tests run their tables once for each
// locale, since the separators decide which texts are valid. The last two tests call Enter and
// Leave themselves, because they need to choose the text the field holds on entry.
struct Case {
  const char* Typed;
  bool Stays;  // false: the field reverts to the entry text
};

// One field serves all rows of a call. That works because TypeAndLeave writes Entry and enters
// again before each text, so no row starts from the leftovers of the one before. An empty
// DisplayValues leaves rtBoolean with its built-in words.
void ExpectValidation(TRestrictType Type, const std::vector<Case>& Cases,
                      const std::string& DisplayValues = "", bool EmptyTextOK = true) {
  const auto Field = MakeTypedField();
  Field->SetRestrictToType(Type);
  Field->SetDisplayValues(DisplayValues);
  Field->SetEmptyTextOK(EmptyTextOK);
  for (const Case& C : Cases) {
    // The separator is part of the trace because the same row may run in both locales with
    // opposite outcomes: for rtFloat "1,5" stays with a comma separator and reverts with a full
    // stop.
    SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(Type) << ", '" << C.Typed
                                    << "', decimal separator " << FormatSettings.DecimalSeparator);
    // A reverting row is recognised by Entry coming back, so no row may type Entry itself. For
    // example, {"", false} expects "entry text" and {"", true} expects "".
    EXPECT_EQ(TypeAndLeave(*Field, C.Typed), C.Stays ? C.Typed : Entry);
  }
}

class ExitValidationTest : public testing::TestWithParam<bool> {
 protected:
  bool Comma() const { return GetParam(); }
  // Built with the fixture, so the locale is already in force when the test body makes its field,
  // and it stays so until the body has ended.
  TSettingsGuard FGuard{GetParam() ? CommaSettings() : FullStopSettings()};
};

// The generator's result ends the test name, as in Locales/ExitValidationTest.Integer/Comma. gtest
// accepts only letters, digits and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Locales, ExitValidationTest, testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "Comma" : "FullStop"; });

TEST_P(ExitValidationTest, EmptyAndBlankTexts) {
  // Walks the enum by number from rtNone, 0, to rtDateTime, 9. A type added after rtDateTime would
  // be left out until this bound is moved.
  for (int T = 0; T <= static_cast<int>(rtDateTime); ++T) {
    const auto Type = static_cast<TRestrictType>(T);
    ExpectValidation(Type, {{"", true}}, "", true);
    ExpectValidation(Type, {{"", false}}, "", false);
  }
  // Blanks pass the tests as an empty text would; the conversion that follows refuses them,
  // except for the currency, which has none.
  for (TRestrictType Type : {rtSmallint, rtInteger, rtFloat, rtDate, rtTime, rtDateTime})
    ExpectValidation(Type, {{"   ", false}});
  ExpectValidation(rtCurrency, {{"   ", true}});
  // With EmptyTextOK off, the currency refuses blanks too, although it kept them in the check
  // above. Blanks therefore count as empty for the numeric types, while rtNone and rtString below
  // keep them even then.
  for (TRestrictType Type : {rtSmallint, rtInteger, rtFloat, rtCurrency})
    ExpectValidation(Type, {{"   ", false}}, "", false);
  for (TRestrictType Type : {rtNone, rtString})
    ExpectValidation(Type, {{"   ", true}, {"anything at all", true}}, "", false);
}

TEST_P(ExitValidationTest, Integer) {
  // Length and range are separate limits. "00000000001" is refused for its eleven characters
  // although its value is 1, yet "-2147483648" also has eleven and stays, so a minus sign must not
  // use up the room for digits. "2147483648" has only ten characters and fails by range, one above
  // the maximum. Neither locale's separator is accepted, not even in "5.0" or "1.000".
  ExpectValidation(rtInteger,
                   {
                       {"2147483647", true},   {"-2147483647", true},
                       {"-2147483648", true},  // the type's smallest value
                       {"+5", true},           {"   5", true},
                       {"5   ", true},         {"0000000001", true},  // ten characters
                       {"-0", true},           {"2147483648", false},
                       {"-2147483649", false}, {"00000000001", false},  // eleven characters
                       {"-", false},           {"+", false},
                       {"--5", false},         {"5.0", false},
                       {"5,0", false},         {"1e3", false},
                       {"1,000", false},       {"1.000", false},
                       {"5 5", false},         {"abc", false},
                       {"$10", false},
                   });
}

TEST_P(ExitValidationTest, Smallint) {
  // "99999" has five characters, as many as "32767", so only the range can refuse it. "-32768" has
  // six and stays, while the six digits of "032767" do not. Unlike rtInteger, which keeps "5   ",
  // this type refuses trailing blanks.
  ExpectValidation(rtSmallint, {
                                   {"32767", true},
                                   {"-32767", true},
                                   {"-32768", true},  // the type's smallest value
                                   {"+5", true},
                                   {"   5", true},
                                   {"0", true},
                                   {"32768", false},
                                   {"-32769", false},
                                   {"032767", false},  // six characters
                                   {"99999", false},
                                   {"5   ", false},  // StrToInt takes nothing after the digits
                                   {"1.0", false},
                                   {"-", false},
                               });
}

TEST_P(ExitValidationTest, Float) {
  // These rows hold neither separator, so they must give the same result in both locales. Blanks
  // are accepted around a number but not inside it, as "   7" and "1 5" show.
  const std::vector<Case> Common = {
      {"1e10", true},  {"1E+5", true}, {"-7", true},     {"   7", true},
      {"1e", false},   {"1 5", false}, {"-", false},     {"abc", false},
      {"1e5e", false}, {"+-1", false}, {"1e5e5", false}, {"0x10", false},
  };
  ExpectValidation(rtFloat, Common);
  if (!Comma()) {
    ExpectValidation(rtFloat, {
                                  {"1.5", true},
                                  {"-.5", true},
                                  {"2.5   ", true},
                                  {"1.5e-3", true},
                                  {".", true},  // a lone separator converts to 0
                                  {"1.2.3", false},
                                  {"1e5.5", false},
                                  {"1 .5", false},
                                  {"1,5", false},
                              });
  } else {
    // The comma locale's fractions are accepted, and the full stop is no separator there.
    ExpectValidation(rtFloat, {
                                  {"1,5", true},
                                  {"-,5", true},
                                  {"2,5   ", true},
                                  {"1,5e-3", true},
                                  {"1,2,3", false},
                                  {"1e5,5", false},
                                  {"1.5", false},
                              });
  }
}

TEST_P(ExitValidationTest, Currency) {
  // The rows fix the grouping rule: at least three digits follow each group separator, and any
  // number may precede the first. So "1,2345.00" and "12345,678.00" stay, while "1,23.00" and
  // "1,23,456.00" fail on the two digits of "23". A text carries one negative mark at most, which
  // is why "(-5.00)" fails though brackets or a minus alone pass. "12.345" has one decimal too
  // many.
  if (!Comma()) {
    // "$", "," groups, "." decimals, 2 decimals.
    ExpectValidation(rtCurrency, {
                                     {"$1,234.50", true},
                                     {"(1,234.50)", true},
                                     {"1234.5-", true},
                                     {"-$7", true},
                                     {"$7-", true},
                                     {"12345,678.00", true},
                                     {"$1,234,567.00", true},
                                     {",123.00", true},
                                     {"7", true},
                                     {".5", true},
                                     {"1,234", false},  // a group needs a decimal separator
                                     {"1,23,456.00", false},
                                     {"1,2345.00", true},
                                     {"1,,234.00", false},
                                     {"1,23.00", false},
                                     {"(-5.00)", false},
                                     {"(5.00", false},
                                     {"12.345", false},
                                     {"$ 12.00", false},
                                     {"$", false},
                                     {".", false},  // no digit at all
                                     {"-.", false},
                                     {"$.", false},
                                     {"()", false},
                                     {"--7", false},
                                     {"1.2.3", false},
                                     {"€7", false},
                                 });
  } else {
    // "€" (three bytes), "." groups, "," decimals, 2 decimals.
    ExpectValidation(rtCurrency, {
                                     {"€1.234,50", true},
                                     {"1.234,50€", true},
                                     {"-€7", true},
                                     {"(1.234,50)", true},
                                     {"7,00", true},
                                     {"1.234.567,89", true},
                                     {"1.234,50 €", false},  // no blank beside the symbol
                                     {"1,234.50", false},
                                     {"1.234", false},
                                     {"€", false},
                                     {",", false},
                                     {"$7", false},
                                 });
  }
}

TEST_P(ExitValidationTest, BooleanWholeWordsOnly) {
  // "es" and "t;true" guard against looking the text up inside a joined list of words: "es" is
  // part of "yes" but no word of its own. Case is ignored, blanks are not.
  ExpectValidation(rtBoolean, {
                                  {"Yes", true},
                                  {"TRUE", true},
                                  {"n", true},
                                  {"0", true},
                                  {"1", true},
                                  {"F", true},
                                  {"maybe", false},
                                  {"2", false},
                                  {" yes", false},
                                  {"yes ", false},
                                  {"t;true", false},  // a text holding the separator
                                  {"y;yes", false},
                                  {";", false},
                                  {"es", false},
                              });
  // "s;n" occurs in "Yes;No" when case is ignored, from the end of one word to the start of the
  // next, so a plain substring search would wrongly keep it.
  ExpectValidation(rtBoolean,
                   {
                       {"no", true},
                       {"YES", true},
                       {"maybe", false},
                       {"s;n", false},  // fragments of the list
                       {"e", false},
                       {"Yes;No", false},
                       {"true", false},  // the built-in words count only without a list
                   },
                   "Yes;No");
  // Lists as users write them: any run of characters that are no letters or digits separates
  // words; a text holding such a character is still no single word.
  struct ListCase {
    // Handed to the field as its display values; Cases holds the texts tried against this list.
    const char* List;
    std::vector<Case> Cases;
  };
  // "On-Off 1/0" splits at the hyphen, the blank and the slash into four words. In "Sí;Non" the
  // two UTF-8 bytes of "í" must count as a letter: otherwise "s" would become a word. "S\xC3" ends
  // after the first of those bytes and must not match either.
  const ListCase Lists[] = {
      {"Yes,No", {{"yes", true}, {"NO", true}, {"Yes,No", false}, {"s,N", false}}},
      {"Yes, No", {{"Yes", true}, {"no", true}, {" No", false}, {"Yes, No", false}}},
      {"Yes/No", {{"YES", true}, {"No", true}, {"Yes/No", false}, {"/", false}}},
      {"Yes No", {{"yes", true}, {"no", true}, {"Yes No", false}, {"esN", false}}},
      {" ;Ja | Nein; ", {{"ja", true}, {"NEIN", true}, {"Ja | Nein", false}, {"", true}}},
      {"On-Off 1/0", {{"on", true}, {"off", true}, {"1", true}, {"0", true}, {"On-Off", false}}},
      {"Sí;Non", {{"sí", true}, {"non", true}, {"s", false}, {"S\xC3", false}}},
      {";;, ", {{";", false}, {"x", false}, {",", false}}},
  };
  for (const ListCase& L : Lists) {
    // ExpectValidation's own trace does not show the display values, so the list is added here.
    SCOPED_TRACE(testing::Message() << "list '" << L.List << "'");
    ExpectValidation(rtBoolean, L.Cases, L.List);
  }
  // An empty text is never a word: it stays only by EmptyTextOK, whatever the list holds.
  ExpectValidation(rtBoolean, {{"", false}, {"No", true}}, "Yes;;No", false);
}

TEST_P(ExitValidationTest, DatesAndTimes) {
  if (!Comma()) {
    ExpectValidation(rtDate, {{"1/2/2003", true}, {"2/30/2003", false}, {"2.1.2003", false}});
    // Fractions of a second use the locale's decimal separator: "10:30:15,5" reverts here and
    // stays in the comma locale, where "10:30:15.5" reverts instead.
    ExpectValidation(rtTime, {{"10:30 PM", true}, {"25:00", false}, {"10:30:15,5", false}});
    // The date may be left out, so "10:30" alone stays, but a valid date does not rescue the hour
    // in "1/2/2003 25:00".
    ExpectValidation(rtDateTime, {{"1/2/2003 10:30", true},
                                  {"10:30", true},
                                  {"1/2/2003 25:00", false},
                                  {"LastChanged", false}});
  } else {
    // The day comes first in this locale, so "30.2.2003" is the same impossible 30 February as
    // "2/30/2003" above.
    ExpectValidation(rtDate, {{"2.1.2003", true}, {"30.2.2003", false}, {"1/2/2003", false}});
    ExpectValidation(rtTime, {{"22:30", true}, {"10:30:15,5", true}, {"10:30:15.5", false}});
    ExpectValidation(rtDateTime, {{"2.1.2003 10:30", true}, {"1/2/2003 10:30", false}});
  }
}

TEST(ExitValidationKeptTest, EntryTextIsPutBackEvenWhenItFails) {
  // This is a plain TEST without the fixture's guard, so it sets the locale itself.
  TSettingsGuard Guard(FullStopSettings());
  const auto Field = MakeTypedField();
  Field->SetRestrictToType(rtDateTime);
  Field->SetText("LastChanged");  // a designer's default text
  Field->Enter();
  Field->SetText("not a date");
  Field->Leave();
  EXPECT_EQ(Field->Text(), "LastChanged");
  // The second round changes nothing in between: the text put back becomes the entry text again,
  // and leaving must keep it although it is no date.
  Field->Enter();
  Field->Leave();
  EXPECT_EQ(Field->Text(), "LastChanged");
}

TEST(ExitValidationKeptTest, TextWrittenByCodeIsNotValidated) {
  const auto Field = MakeTypedField();
  Field->SetRestrictToType(rtSmallint);
  Field->SetText("40000");
  EXPECT_EQ(Field->Text(), "40000");
  // Entering takes "40000" as the entry text, so the refusal on leaving, 40000 being above 32767,
  // puts the same text back.
  Field->Enter();
  Field->Leave();
  EXPECT_EQ(Field->Text(), "40000");  // reverted to itself
  Field->SetText("abc");
  // Changing the type does not check the text already there; "abc" stays although it is no
  // integer, since validation belongs to Leave.
  Field->SetRestrictToType(rtInteger);
  EXPECT_EQ(Field->Text(), "abc");
}

}  // namespace
