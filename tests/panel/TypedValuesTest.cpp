// Typed fields across locales: the panel keeps a number, date or time field's value beside its
// text in a form no locale changes, and shows it in the locale of the restore.
#include <cmath>

#include "../sysutils/LocaleSettings.h"
#include "PanelFixture.h"
#include "state/TypedValues.h"

namespace {

namespace st = Tenax::state;

// The settings of a few locales, from what glibc gives for them.
TFormatSettings Locale(const std::string& Name) {
  if (Name == "de_DE")
    return FormatSettingsFromLocaleInfo({",", ".", ".", "€", 2, "%d.%m.%Y", "%T", "", "", ""});
  if (Name == "en_US")
    return FormatSettingsFromLocaleInfo(
        {".", ",", ",", "$", 2, "%m/%d/%Y", "%r", "%I:%M:%S %p", "AM", "PM"});
  if (Name == "en_GB")
    return FormatSettingsFromLocaleInfo(
        {".", ",", ",", "£", 2, "%d/%m/%y", "%T", "%l:%M:%S %P", "am", "pm"});
  return FormatSettingsFromLocaleInfo(
      {".", "", "", "", -1, "%m/%d/%y", "%H:%M:%S", "%I:%M:%S %p", "AM", "PM"});
}

struct TypedFieldsFixture : PanelFixture {
  TEditFields* Float = Field("FloatField", rtFloat);
  TEditFields* Money = Field("MoneyField", rtCurrency);
  TEditFields* Date = Field("DateField", rtDate);
  TEditFields* Time = Field("TimeField", rtTime);
  TEditFields* Stamp = Field("StampField", rtDateTime);

  TEditFields* Field(const std::string& Name, TRestrictType Type) {
    auto* f = Add<TEditFields>(panel, Name);
    f->SetRestrictToType(Type);
    return f;
  }
  // The five fields saved with these texts under the locale From.
  void SaveUnder(const std::string& From, const std::vector<std::string>& Texts) {
    TSettingsGuard locale(Locale(From));
    TEditFields* fields[] = {Float, Money, Date, Time, Stamp};
    for (int i = 0; i < 5; ++i) fields[i]->SetText(Texts[i]);
    ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
    for (TEditFields* f : fields) f->SetText("");
  }
};

TEST_F(TypedFieldsFixture, AValueSavedUnderOneLocaleMeansTheSameUnderAnother) {
  SaveUnder("de_DE", {"1234,5", "1.234,50", "01.02.2026", "13:05:00", "01.02.2026 13:05:00"});
  // The text stays for existing readers; the value goes beside it.
  EXPECT_EQ(Key("Form1\\FloatField", "TEXT"), "1234,5");
  EXPECT_EQ(Key("Form1\\FloatField", "VALUE"), "1234.5");
  EXPECT_EQ(Key("Form1\\MoneyField", "VALUE"), "1234.5");
  EXPECT_EQ(Key("Form1\\DateField", "VALUE"), "2026-02-01");
  EXPECT_EQ(Key("Form1\\TimeField", "VALUE"), "13:05:00");
  EXPECT_EQ(Key("Form1\\StampField", "VALUE"), "2026-02-01T13:05:00");

  struct Case {
    const char* Locale;
    std::vector<std::string> Shown;
  };
  const Case cases[] = {
      {"C", {"1234.5", "1234.50", "02/01/26", "13:05:00", "02/01/26 13:05:00"}},
      // A text that says the same value there stays as it is ("13:05:00" reads as 1:05 PM).
      {"en_US", {"1234.5", "1234.50", "02/01/2026", "13:05:00", "02/01/2026 01:05:00 PM"}},
      {"en_GB", {"1234.5", "1234.50", "01/02/26", "13:05:00", "01/02/26 13:05:00"}},
      // The same locale: the texts as they were typed.
      {"de_DE", {"1234,5", "1.234,50", "01.02.2026", "13:05:00", "01.02.2026 13:05:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Locale);
    TSettingsGuard locale(Locale(c.Locale));
    ASSERT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
    EXPECT_EQ((std::vector<std::string>{Float->Text(), Money->Text(), Date->Text(), Time->Text(),
                                        Stamp->Text()}),
              c.Shown);
    // Each text is a valid value there, and the value saved.
    EXPECT_EQ(StrToFloat(Float->Text()), 1234.5);
    EXPECT_EQ(TypedTextValue(rtCurrency, Money->Text()), 1234.5);
    EXPECT_EQ(StrToDate(Date->Text()), EncodeDate(2026, 2, 1));
    EXPECT_EQ(StrToTime(Time->Text()), EncodeTime(13, 5, 0, 0));
    EXPECT_EQ(StrToDateTime(Stamp->Text()), EncodeDate(2026, 2, 1) + EncodeTime(13, 5, 0, 0));
    for (TEditFields* f : {Float, Money, Date, Time, Stamp}) f->SetText("");
  }
}

TEST_F(TypedFieldsFixture, AnAmericanDateIsNotReadAsABritishOne) {
  SaveUnder("en_US", {"0.5", "$12.50", "2/1/2026", "1:05 PM", "2/1/2026 1:05 PM"});
  TSettingsGuard locale(Locale("en_GB"));
  ASSERT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  // "2/1/2026" would read as the 2nd of January there.
  EXPECT_EQ(Date->Text(), "01/02/26");
  EXPECT_EQ(Stamp->Text(), "01/02/26 13:05:00");
  EXPECT_EQ(Time->Text(), "1:05 PM");  // the same time there
  EXPECT_EQ(Money->Text(), "12.50");
  EXPECT_EQ(Float->Text(), "0.5");
}

TEST_F(TypedFieldsFixture, WhatIsNoValueIsKeptAsTextAlone) {
  // Empty, or a text the user left invalid (restored as it was, as before).
  SaveUnder("de_DE", {"", "12 Euro", "31.02.2026", "25:00", "morgen"});
  for (const char* name : {"FloatField", "MoneyField", "DateField", "TimeField", "StampField"})
    EXPECT_EQ(Key(std::string("Form1\\") + name, "VALUE"), "<none>") << name;
  TSettingsGuard locale(Locale("en_US"));
  ASSERT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(Money->Text(), "12 Euro");
  EXPECT_EQ(Date->Text(), "31.02.2026");
  EXPECT_EQ(Stamp->Text(), "morgen");
}

TEST_F(TypedFieldsFixture, AFileWithoutValuesReadsByItsTexts) {
  SetStateFile(
      "[Form1]\nSAVED=1\n[Form1\\FloatField]\nSAVED=1\nTEXT=1234,5\n"
      "[Form1\\DateField]\nSAVED=1\nTEXT=01.02.2026\n");
  TSettingsGuard locale(Locale("en_US"));
  ASSERT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(Float->Text(), "1234,5");
  EXPECT_EQ(Date->Text(), "01.02.2026");
}

TEST_F(TypedFieldsFixture, AValueThatIsNoValueFailsTheFieldWhichKeepsItsText) {
  panel->SetraiseExceptions(false);
  const std::tuple<const char*, TEditFields*, const char*> cases[] = {
      {"FloatField", Float, "1234,5"},
      {"FloatField", Float, "inf"},
      {"FloatField", Float, "1 000"},
      {"DateField", Date, "2026-02-30"},
      {"DateField", Date, "01.02.2026"},
      {"TimeField", Time, "24:00:00"},
      {"StampField", Stamp, "2026-02-01 13:05:00"},
      {"StampField", Stamp, "2026-02-01T13:05"},
  };
  for (const auto& [field, f, value] : cases) {
    SCOPED_TRACE(std::string(field) + "=" + value);
    SetStateFile(std::string("[Form1]\nSAVED=1\n[Form1\\") + field +
                 "]\nSAVED=1\nTEXT=kept\nVALUE=" + value + "\n");
    EXPECT_FALSE(panel->LoadConfig());
    EXPECT_NE(panel->ErrorDetail().find(std::string("The VALUE of Form1\\") + field),
              std::string::npos)
        << panel->ErrorDetail();
    EXPECT_EQ(f->Text(), "kept");
  }
}

// The locale-free forms themselves: what reads, what is refused, and that writing reads back.
TEST(TypedValueForms, NumbersAndDatesReadBackAndNothingElseReads) {
  for (double v : {1234.5, -0.25, 0.1, 1e20, 5e-324, 123456789.125})
    EXPECT_EQ(st::NumberFromValueText(*st::NumberValueText(v)), v) << v;
  EXPECT_EQ(st::NumberValueText(std::nan("")), std::nullopt);
  for (const char* bad : {"", "1,5", "+1", " 1", "1 ", "inf", "nan", "1e", "0x10", "--1"})
    EXPECT_EQ(st::NumberFromValueText(bad), std::nullopt) << bad;

  using K = st::TValueKind;
  const std::tuple<K, const char*, bool> texts[] = {
      {K::Date, "2024-02-29", true},
      {K::Date, "2026-02-29", false},
      {K::Date, "0000-01-01", false},
      {K::Date, "2026-2-1", false},
      {K::Time, "23:59:59.999", true},
      {K::Time, "24:00:00", false},
      {K::Time, "13:05", false},
      {K::Time, "13:05:00.5", false},
      {K::DateTime, "0001-01-01T00:00:00", true},
      {K::DateTime, "2026-02-01 13:05:00", false},
      {K::DateTime, "2026-02-01T13:05:00Z", false},
      {K::Date, "2026-02-01T13:05:00", false},
  };
  for (const auto& [kind, text, valid] : texts) {
    const auto parts = st::DateTimeFromValueText(kind, text);
    EXPECT_EQ(parts.has_value(), valid) << text;
    if (parts) {
      EXPECT_EQ(st::DateTimeValueText(kind, *parts), text);
    }
  }
}

}  // namespace
