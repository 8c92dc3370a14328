// Format settings derived from POSIX locale data.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "LocaleSettings.h"

namespace {

// What localeconv and nl_langinfo give for a few locales (glibc's data, in UTF-8).
TLocaleInfo C() {
  // Fields in order: decimal separator, numeric grouping, monetary grouping, currency sign,
  // currency decimals, date format, time format, 12-hour time format, then the two designators.
  // Here -1 means that the locale names no number of currency decimals; the derived settings then
  // have 2.
  return {".", "", "", "", -1, "%m/%d/%y", "%H:%M:%S", "%I:%M:%S %p", "AM", "PM"};
}

struct Case {
  const char* Name;
  TLocaleInfo Info;
  TFormatSettings Expected;
};

// Nine of the ten parameters are strings, so two swapped arguments still compile. Each format
// comes just before its separator. The fields set here are the ones ExpectSameSettings compares.
TFormatSettings Settings(std::string Dec, std::string Thou, std::string Cur, int CurDec,
                         std::string DateFmt, std::string DateSep, std::string TimeFmt,
                         std::string TimeSep, std::string Am, std::string Pm) {
  TFormatSettings S;
  S.DecimalSeparator = Dec;
  S.ThousandSeparator = Thou;
  S.CurrencyString = Cur;
  S.CurrencyDecimals = CurDec;
  S.ShortDateFormat = DateFmt;
  S.DateSeparator = DateSep;
  S.LongTimeFormat = TimeFmt;
  S.TimeSeparator = TimeSep;
  S.TimeAMString = Am;
  S.TimePMString = Pm;
  return S;
}

// Compares field by field with EXPECT, so one run reports each field that differs. A field added
// to TFormatSettings goes unchecked until it is added here and in Settings.
void ExpectSameSettings(const TFormatSettings& A, const TFormatSettings& B) {
  EXPECT_EQ(A.DecimalSeparator, B.DecimalSeparator);
  EXPECT_EQ(A.ThousandSeparator, B.ThousandSeparator);
  EXPECT_EQ(A.CurrencyString, B.CurrencyString);
  EXPECT_EQ(A.CurrencyDecimals, B.CurrencyDecimals);
  EXPECT_EQ(A.ShortDateFormat, B.ShortDateFormat);
  EXPECT_EQ(A.DateSeparator, B.DateSeparator);
  EXPECT_EQ(A.LongTimeFormat, B.LongTimeFormat);
  EXPECT_EQ(A.TimeSeparator, B.TimeSeparator);
  EXPECT_EQ(A.TimeAMString, B.TimeAMString);
  EXPECT_EQ(A.TimePMString, B.TimePMString);
}

// The derived date format has "/" wherever the locale has its own separator, which goes to
// DateSeparator: "%d.%m.%Y" becomes "dd/mm/yyyy" with ".". A time format of "%r" stands for the
// 12-hour format, so en_US gets "hh:nn:ss ampm", while "%T" gives 24 hours even where designators
// exist. "%e" and "%l" become the one-letter "d" and "h". "%D" as a time format holds no time, so
// the default "hh:nn:ss" stays.
TEST(FormatSettingsTest, DerivedFromLocaleData) {
  const Case Cases[] = {
      {"C", C(), Settings(".", ",", "", 2, "mm/dd/yy", "/", "hh:nn:ss", ":", "AM", "PM")},
      {"en_US",
       {".", ",", ",", "$", 2, "%m/%d/%Y", "%r", "%I:%M:%S %p", "AM", "PM"},
       Settings(".", ",", "$", 2, "mm/dd/yyyy", "/", "hh:nn:ss ampm", ":", "AM", "PM")},
      {"en_GB",
       {".", ",", ",", "£", 2, "%d/%m/%y", "%T", "%l:%M:%S %P", "am", "pm"},
       Settings(".", ",", "£", 2, "dd/mm/yy", "/", "hh:nn:ss", ":", "am", "pm")},
      {"de_DE",
       {",", ".", ".", "€", 2, "%d.%m.%Y", "%T", "", "", ""},
       Settings(",", ".", "€", 2, "dd/mm/yyyy", ".", "hh:nn:ss", ":", "", "")},
      // Digits grouped by a narrow no-break space.
      {"fr_FR",
       {",", "\u202F", "\u202F", "€", 2, "%d/%m/%Y", "%H:%M:%S", "", "", ""},
       Settings(",", "\u202F", "€", 2, "dd/mm/yyyy", "/", "hh:nn:ss", ":", "", "")},
      {"fi_FI",
       {",", "\u00A0", "\u00A0", "€", 2, "%d.%m.%Y", "%H.%M.%S", "", "", ""},
       Settings(",", "\u00A0", "€", 2, "dd/mm/yyyy", ".", "hh:nn:ss", ".", "", "")},
      // A separator with a blank and one closing the date.
      {"hu_HU",
       {",", " ", " ", "Ft", 2, "%Y. %m. %d.", "%H:%M:%S", "", "", ""},
       Settings(",", " ", "Ft", 2, "yyyy/mm/dd", ".", "hh:nn:ss", ":", "", "")},
      // Words between the numbers cannot be typed back: "/" and ":" instead.
      {"ja_JP",
       {".", ",", ",", "￥", 0, "%Y年%m月%d日", "%H時%M分%S秒", "%p%I時%M分%S秒", "午前", "午後"},
       Settings(".", ",", "￥", 0, "yyyy/mm/dd", "/", "hh:nn:ss", ":", "午前", "午後")},
      {"ISO dates, designator first",
       {".", "", "", "", 2, "%F", "%p %l:%M", "", "AM", "PM"},
       Settings(".", ",", "", 2, "yyyy/mm/dd", "-", "ampm h:nn", ":", "AM", "PM")},
      {"%e and %D",
       {".", "", "", "", 2, "%e.%m.%Y", "%D", "", "", ""},
       Settings(".", ",", "", 2, "d/mm/yyyy", ".", "hh:nn:ss", ":", "", "")},
      // A 12-hour clock without designators could not be read back: 24 hours.
      {"12-hour without designators",
       {".", "", "", "", 2, "%m/%d/%Y", "%I:%M:%S %p", "", "", ""},
       Settings(".", ",", "", 2, "mm/dd/yyyy", "/", "hh:nn:ss", ":", "", "")},
      // Numeric grouping absent: the monetary one, else whichever of "," and "." is free.
      {"comma without numeric grouping",
       {",", "", ".", "€", 2, "%d.%m.%Y", "%T", "", "", ""},
       Settings(",", ".", "€", 2, "dd/mm/yyyy", ".", "hh:nn:ss", ":", "", "")},
      {"comma without any grouping",
       {",", "", "", "", -1, "%d.%m.%Y", "%T", "", "", ""},
       Settings(",", ".", "", 2, "dd/mm/yyyy", ".", "hh:nn:ss", ":", "", "")},
      // Names of months and days: the date stays as the defaults.
      {"names",
       {".", ",", ",", "$", 2, "%a %d %b %Y", "%H:%M", "", "", ""},
       Settings(".", ",", "$", 2, "mm/dd/yy", "/", "hh:nn", ":", "", "")},
  };
  for (const Case& Cs : Cases) {
    // The expectations sit in a helper, so a failure's own line does not tell which locale it
    // belongs to; the trace does.
    SCOPED_TRACE(Cs.Name);
    ExpectSameSettings(FormatSettingsFromLocaleInfo(Cs.Info), Cs.Expected);
  }
}

TEST(FormatSettingsTest, DateOrderFromTheFirstLetter) {
  TFormatSettings S;
  // The first entry spells out std::pair because the element type is deduced from it; the bare
  // braces after it only convert to that type. Keep one typed entry when changing the list.
  for (auto [Format, Order] : {std::pair{"m/d/yyyy", doMDY},
                               {"dd.MM.yyyy", doDMY},
                               {"yyyy-mm-dd", doYMD},
                               {"'Day' d/m/y", doDMY}}) {
    // S is reused and only this field changes between rounds, so a change in the order can come
    // from nothing else.
    S.ShortDateFormat = Format;
    EXPECT_EQ(S.DateOrder(), Order) << Format;
  }
}

TEST(FormatSettingsTest, ReadsInstalledLocales) {
  for (const char* Name : {"C", "POSIX", "C.UTF-8"}) {
    SCOPED_TRACE(Name);
    ExpectSameSettings(TFormatSettings::Create(Name), FormatSettingsFromLocaleInfo(C()));
  }
  // Asking for a locale by name is strict: one that is not installed is an error.
  // GetFormatSettings, given the same name through the environment, falls back instead.
  EXPECT_THROW(TFormatSettings::Create("xx_NOWHERE.UTF-8"), Exception);
}

// Sets an environment variable for its lifetime.
class TEnvGuard {
 public:
  TEnvGuard(const char* Name, const char* Value) : FName(Name) {
    // The old value is copied into a string because the pointer from getenv may no longer hold
    // after the setenv below.
    if (const char* Old = getenv(Name)) FOld = Old;
    setenv(Name, Value, 1);
  }
  ~TEnvGuard() {
    // An empty FOld means the variable was not set at all, which differs from being set to an
    // empty text, so it is removed again.
    if (FOld) {
      setenv(FName, FOld->c_str(), 1);
    } else {
      unsetenv(FName);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the tests pass literals.
  const char* FName;
  std::optional<std::string> FOld;
};

TEST(FormatSettingsTest, GetFormatSettingsReadsTheEnvironment) {
  // Starts from the comma settings so that a GetFormatSettings that did nothing would be noticed:
  // the decimal separator has to change from "," to ".". The guard also puts the global settings
  // back at the end.
  TSettingsGuard Saved(CommaSettings());
  {
    // LC_ALL overrides the other LC_ variables and LANG, so setting it alone decides the locale.
    TEnvGuard Env("LC_ALL", "C.UTF-8");
    GetFormatSettings();
    ExpectSameSettings(FormatSettings, FormatSettingsFromLocaleInfo(C()));
  }
  // A locale that is not installed costs nothing but its own values.
  FormatSettings = CommaSettings();
  TEnvGuard Env("LC_ALL", "xx_NOWHERE.UTF-8");
  // The comma values in place before the call must not survive it: the fallback is the C locale's
  // data, not the previous settings.
  EXPECT_NO_THROW(GetFormatSettings());
  ExpectSameSettings(FormatSettings, FormatSettingsFromLocaleInfo(C()));
}

// When a locale that groups digits is installed, its data comes through; skipped elsewhere.
TEST(FormatSettingsTest, ReadsAnInstalledCommaLocale) {
  TFormatSettings S;
  try {
    S = TFormatSettings::Create("de_DE.UTF-8");
  } catch (const Exception&) {
    // GTEST_SKIP returns from the test, so the checks below run only on settings that were really
    // read.
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  EXPECT_EQ(S.DecimalSeparator, ",");
  EXPECT_EQ(S.ThousandSeparator, ".");
  EXPECT_EQ(S.CurrencyString, "€");
  // The date is checked by order and separator rather than by its format text, so one or two day
  // letters would both pass.
  EXPECT_EQ(S.DateOrder(), doDMY);
  EXPECT_EQ(S.DateSeparator, ".");
}

}  // namespace
