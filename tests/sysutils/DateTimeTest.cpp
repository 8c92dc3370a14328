// Dates and times: encoding, parsing by the locale's settings, the century window, formatting.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "LocaleSettings.h"

namespace {

int ThisYear() {
  int Y, M, D;
  DecodeDate(Now(), Y, M, D);
  return Y;
}

// Adding the time to the day is right only from day zero on. Before it the fraction counts away
// from zero, so 1899-12-29 06:00 is -1.25, while this sum would give -0.75; the tests write such
// values as numbers.
TDateTime At(int Y, int Mo, int D, int H = 0, int N = 0, int S = 0, int MS = 0) {
  return EncodeDate(Y, Mo, D) + EncodeTime(H, N, S, MS);
}

TDateTime Clock(int H, int N = 0, int S = 0, int MS = 0) {
  return EncodeTime(H, N, S, MS);
}

// One row of a parsing table: the text and the value, or no value for a conversion error.
struct ParseCase {
  std::string Text;
  std::optional<TDateTime> Value;
};

// Takes the parser as a function pointer, so that StrToDate, StrToTime and StrToDateTime share one
// kind of table.
void ExpectParses(TDateTime (*Parse)(const std::string&), const std::vector<ParseCase>& Cases) {
  for (const ParseCase& C : Cases) {
    SCOPED_TRACE("'" + C.Text + "'");
    // This asks whether a value is present, not whether it is nonzero: a row with 0 expects
    // midnight on day zero, and only a row with {} expects an error.
    if (C.Value) {
      // The tolerance is in days: 1e-9 is about 0.09 ms, well below the one millisecond that the
      // finest cases differ by, and wide enough for rounding in the sums.
      EXPECT_NEAR(Parse(C.Text), *C.Value, 1e-9);
    } else {
      EXPECT_THROW(Parse(C.Text), EConvertError);
    }
  }
}

TEST(EncodeDateTest, DaysSinceTheEndOf1899) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  // Day zero is 30 December 1899, which makes 1 January 1900 day 2. From 1 January 2000, 31 + 28
  // days lead to 29 February: 36526 + 59 = 36585.
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(2000, 2, 29), 36585);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // The refused dates cover the leap rule (1900 divides by 100 but not by 400), a month of 30
  // days, months 0 and 13, and the years just outside 1 to 9999.
  for (auto [Y, M, D] : {std::tuple{2003, 2, 29},
                         {1900, 2, 29},
                         {2003, 4, 31},
                         {2003, 13, 1},
                         {2003, 0, 1},
                         {0, 1, 1},
                         {10000, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << Y << "-" << M << "-" << D);
    EXPECT_THROW(EncodeDate(Y, M, D), EConvertError);
  }
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
}

TEST(DecodeDateTest, RoundTripsAndCountsTimeForwardBeforeDayZero) {
  for (TDateTime V : {At(1, 1, 1), At(1899, 12, 30, 12), At(1900, 3, 1, 23, 59, 59, 999),
                      At(2000, 2, 29, 6, 30), At(9999, 12, 31, 0, 0, 1)}) {
    int Y, Mo, D, H, N, S, MS;
    DecodeDate(V, Y, Mo, D);
    DecodeTime(V, H, N, S, MS);
    // Values are compared after encoding them again, so a carry between fields, such as
    // 23:59:59.999 turning into the next day, would show up as a difference.
    EXPECT_NEAR(At(Y, Mo, D, H, N, S, MS), V, 1e-9);
  }
  // -1.25 is 1899-12-29 at 06:00, not 18:00.
  int Y, Mo, D, H, N, S, MS;
  // The whole part, -1, picks the day before day zero, and the fraction 0.25 is then counted
  // forward from that day's midnight, which gives 6 hours.
  DecodeDate(-1.25, Y, Mo, D);
  DecodeTime(-1.25, H, N, S, MS);
  EXPECT_EQ((std::tuple{Y, Mo, D, H}), (std::tuple{1899, 12, 29, 6}));
}

TEST(StrToDateTest, FullStopLocaleMonthFirst) {
  TSettingsGuard Guard(FullStopSettings());
  const int Year = ThisYear();
  // A closing separator is accepted only after all three numbers: "1/2/2003/" reads, "1/2/" does
  // not. One number alone is no date, and a time after the date is refused here, though
  // StrToDateTime takes it.
  ExpectParses(StrToDate, {
                              {"1/2/2003", At(2003, 1, 2)},
                              {"01/02/2003", At(2003, 1, 2)},
                              {" 1 / 2 / 2003 ", At(2003, 1, 2)},
                              {"12/31/1999", At(1999, 12, 31)},
                              {"2/29/2000", At(2000, 2, 29)},
                              {"1/2/2003/", At(2003, 1, 2)},  // a separator may close a date
                              {"1/2", At(Year, 1, 2)},        // no year: this year
                              {"1/2/0099", At(99, 1, 2)},     // four digits: as written
                              {"2/30/2003", {}},
                              {"2/29/1900", {}},
                              {"2/29/2003", {}},
                              {"13/1/2003", {}},
                              {"0/1/2003", {}},
                              {"1/0/2003", {}},
                              {"1/2/0000", {}},
                              {"1/2/10000", {}},
                              {"1/2/", {}},
                              {"1//2003", {}},
                              {"1-2-2003", {}},
                              {"1.2.2003", {}},
                              {"1/2/2003x", {}},
                              {"1/2/2003 10:00", {}},
                              {"12", {}},
                              {"", {}},
                              {"   ", {}},
                          });
}

TEST(StrToDateTest, CommaLocaleDayFirstAndYearFirstOrder) {
  const int Year = ThisYear();
  {
    TSettingsGuard Guard(CommaSettings());
    ExpectParses(StrToDate, {
                                {"2.1.2003", At(2003, 1, 2)},
                                {"31.12.1999", At(1999, 12, 31)},
                                {"2.1", At(Year, 1, 2)},
                                {"30.2.2003", {}},
                                {"1/2/2003", {}},
                                {"12.31.1999", {}},
                            });
  }
  TFormatSettings Iso = FullStopSettings();
  // The order of the numbers comes from ShortDateFormat, where "/" stands for whatever
  // DateSeparator holds. So "2003-01-02" reads year first, and "01-02-2003" fails, as 2003 would
  // have to be the day.
  Iso.ShortDateFormat = "yyyy/mm/dd";
  Iso.DateSeparator = "-";
  TSettingsGuard Guard(Iso);
  ExpectParses(StrToDate, {
                              {"2003-01-02", At(2003, 1, 2)},
                              {"1-2", At(Year, 1, 2)},  // two numbers: month, then day
                              {"2003-02-30", {}},
                              {"01-02-2003", {}},
                          });
}

TEST(StrToDateTest, TwoDigitYearsFallWithinFiftyYearsOfToday) {
  TSettingsGuard Guard(FullStopSettings());
  const int Year = ThisYear();
  struct Case {
    int Typed;
    int Meant;
  };
  // The window spans exactly 100 years, so each two-digit number has one meaning. If this year
  // were 2030, it would run from 1980 to 2079: "80" means 1980 and "79" means 2079. The cases are
  // computed from today's year so that they hold whenever the test runs.
  const Case Cases[] = {
      {(Year - 50) % 100, Year - 50},  // the earliest year of the window
      {(Year + 49) % 100, Year + 49},  // the latest
      {Year % 100, Year},
      {(Year - 1) % 100, Year - 1},
      {(Year + 1) % 100, Year + 1},
  };
  for (const Case& C : Cases) {
    // Years below 10 are tried with and without the leading zero, "5" and "05"; for the others
    // both texts are the same.
    for (const std::string& Typed :
         {std::to_string(C.Typed), (C.Typed < 10 ? "0" : "") + std::to_string(C.Typed)}) {
      SCOPED_TRACE(Typed);
      EXPECT_EQ(StrToDate("3/4/" + Typed), EncodeDate(C.Meant, 3, 4));
    }
  }
}

TEST(StrToTimeTest, FullStopLocaleWithDesignators) {
  TSettingsGuard Guard(FullStopSettings());
  // With a designator the hour must lie in 1 to 12, and 12 counts as 0 before PM adds its 12
  // hours: "12:00 AM" is 0:00, "12:00 PM" is 12:00, and "0:00 AM" and "13:00 PM" fail. Digits
  // after the seconds are a decimal fraction, so ".5" is 500 ms, not 5. Unlike a date, a time may
  // not end in a separator.
  ExpectParses(StrToTime, {
                              {"10:30", Clock(10, 30)},
                              {"10:30:15", Clock(10, 30, 15)},
                              {"0:00", 0},
                              {"23:59:59", Clock(23, 59, 59)},
                              {"10", Clock(10)},
                              {" 10 : 30 ", Clock(10, 30)},
                              {"1:02:03.5", Clock(1, 2, 3, 500)},
                              {"1:02:03.123", Clock(1, 2, 3, 123)},
                              {"12:00 AM", 0},
                              {"12:00 PM", Clock(12)},
                              {"1 pm", Clock(13)},
                              {"11:59:59 pm", Clock(23, 59, 59)},
                              {"PM 3:15", Clock(15, 15)},
                              {"3:15PM", Clock(15, 15)},
                              {"0:00 AM", {}},
                              {"13:00 PM", {}},
                              {"AM 1 PM", {}},
                              {"24:00", {}},
                              {"10:60", {}},
                              {"10:30:60", {}},
                              {"10:", {}},
                              {"10:30:", {}},
                              {"10:30:15.", {}},
                              {"10.30", {}},
                              {"10:30 XM", {}},
                              {"PM", {}},
                              {"", {}},
                          });
}

TEST(StrToTimeTest, CommaLocaleAndDesignatorsOfSeveralBytes) {
  {
    TSettingsGuard Guard(CommaSettings());
    // The decimal mark before the fraction follows the locale: ",25" is 250 ms here, and ".25" is
    // an error.
    ExpectParses(StrToTime, {
                                {"10:30:15,25", Clock(10, 30, 15, 250)},
                                {"3 PM", Clock(15)},  // "AM" and "PM" always read
                                {"10:30:15.25", {}},
                            });
  }
  TFormatSettings Japanese = FullStopSettings();
  // Both designators begin with the same character, so a match on that alone cannot tell morning
  // from afternoon. The row with only that character must fail.
  Japanese.TimeAMString = "午前";
  Japanese.TimePMString = "午後";
  TSettingsGuard Guard(Japanese);
  ExpectParses(StrToTime, {
                              {"午後3:00", Clock(15)},
                              {"午前12:30", Clock(0, 30)},
                              {"3:00 午後", Clock(15)},
                              {"3:00 午", {}},
                          });
}

TEST(StrToDateTimeTest, DateTimeOrEither) {
  TSettingsGuard Guard(FullStopSettings());
  // A time alone falls on day zero. In "12/29/1899 6:00" the fraction is subtracted from the
  // negative day, -1 - 0.25 = -1.25. Date and time need a space between them, so "1/2/200310:30"
  // fails.
  ExpectParses(StrToDateTime, {
                                  {"1/2/2003 10:30", At(2003, 1, 2, 10, 30)},
                                  {"1/2/2003   10:30:15 PM ", At(2003, 1, 2, 22, 30, 15)},
                                  {"1/2/2003", At(2003, 1, 2)},
                                  {"1/2/2003/ 10:30", At(2003, 1, 2, 10, 30)},
                                  {"10:30", Clock(10, 30)},
                                  {"12/29/1899 6:00", -1.25},
                                  {"2/30/2003 10:00", {}},
                                  {"1/2/2003 25:00", {}},
                                  {"1/2/200310:30", {}},
                                  {"1/2/2003 10:30 x", {}},
                                  {"LastChanged", {}},
                                  {"", {}},
                              });
  try {
    StrToDateTime("LastChanged");
    FAIL() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'LastChanged' is not a valid date and time");
  }
  // The inner handler checks the message and throws again, so that EXPECT_THROW can check the type
  // as well. 30 February is wrong in any year, so the case does not depend on the year filled in.
  EXPECT_THROW(
      {
        try {
          StrToDate("2/30");
        } catch (const EConvertError& E) {
          EXPECT_EQ(E.Message(), "'2/30' is not a valid date");
          throw;
        }
      },
      EConvertError);
}

TEST(DateTimeToStrTest, DateThenTimeUnlessMidnightAndReadsBack) {
  struct Case {
    TDateTime Value;
    const char* FullStop;
    const char* Comma;
  };
  // Only an exact midnight drops the time: one second past it, "12:00:01 AM" is written out. The
  // value -1.25 checks that a time before day zero is shown as 6:00 and not 18:00.
  const Case Cases[] = {
      {At(2003, 1, 2, 13, 5, 9), "1/2/2003 1:05:09 PM", "02.01.2003 13:05:09"},
      {At(2003, 1, 2), "1/2/2003", "02.01.2003"},
      {At(2003, 11, 12, 0, 0, 1), "11/12/2003 12:00:01 AM", "12.11.2003 00:00:01"},
      {At(1999, 12, 31, 12), "12/31/1999 12:00:00 PM", "31.12.1999 12:00:00"},
      {-1.25, "12/29/1899 6:00:00 AM", "29.12.1899 06:00:00"},
  };
  for (const bool Comma : {false, true}) {
    TSettingsGuard Guard(Comma ? CommaSettings() : FullStopSettings());
    for (const Case& C : Cases) {
      const std::string Text = DateTimeToStr(C.Value);
      EXPECT_EQ(Text, Comma ? C.Comma : C.FullStop);
      EXPECT_NEAR(StrToDateTime(Text), C.Value, 1e-9) << Text;
    }
    // What the field shows after "now" is written into it is valid when the user leaves it.
    const TDateTime T = Now();
    // The text holds no milliseconds, so up to one second, 1/86400 of a day, may be lost on the
    // way back.
    EXPECT_NEAR(StrToDateTime(DateTimeToStr(T)), T, 1.0 / 86400);
  }
}

TEST(DateTimeToStrTest, FormatLetters) {
  TFormatSettings S = FullStopSettings();
  const TDateTime V = At(2003, 4, 5, 14, 7, 8, 9);
  struct Case {
    const char* DateFormat;
    const char* TimeFormat;
    const char* Expected;
  };
  // Quoted parts are copied as they stand. A designator anywhere in the format switches the hours
  // to twelve, even when it comes first: with "a/p h:nn", 14:07 becomes "p 2:07". The slash inside
  // "am/pm" and "a/p" belongs to the designator and is not replaced by the date separator.
  const Case Cases[] = {
      {"yyyy/mm/dd", "hh:mm", "2003/04/05 14:07"},  // "m" after an hour is a minute
      {"d/m/yy", "h:n:s.zzz", "5/4/03 14:7:8.009"},
      {"dd' de 'mm", "hh'h'nn am/pm", "05 de 04 02h07 pm"},
      {"dd/mm/yyyy", "a/p h:nn", "05/04/2003 p 2:07"},
      {"dd/mm/yyyy", "\"T\"hh:nn:ss", "05/04/2003 T14:07:08"},
  };
  for (const Case& C : Cases) {
    S.ShortDateFormat = C.DateFormat;
    S.LongTimeFormat = C.TimeFormat;
    TSettingsGuard Guard(S);
    EXPECT_EQ(DateTimeToStr(V), C.Expected);
  }
  // Separators of the settings stand for "/" and ":"; empty designators show as AM and PM.
  S.ShortDateFormat = "dd/mm/yyyy";
  S.DateSeparator = "-";
  S.TimeSeparator = ".";
  S.LongTimeFormat = "h:nn ampm";
  S.TimePMString = "";
  TSettingsGuard Guard(S);
  EXPECT_EQ(DateTimeToStr(V), "05-04-2003 2.07 PM");
  // The format has no seconds, so 14:07:08.009 reads back as 14:07. The "." between the numbers is
  // taken as the time separator, making "2.07" two hours and seven minutes, and "PM" is understood
  // although TimePMString is empty.
  EXPECT_NEAR(StrToDateTime("05-04-2003 2.07 PM"), At(2003, 4, 5, 14, 7), 1e-9);
}

}  // namespace
