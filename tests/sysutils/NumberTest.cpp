// Number conversions: integer and floating-point texts, truncation, formatting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "LocaleSettings.h"

namespace {

// TruncTest expects an error for these two values, FloatToStrFTest the words NAN and INF.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Leading blanks, one sign and leading zeros are accepted. The range is judged by value and not by
// length: twenty digits ending in 1 give 1, while 2147483648 is one too many. The negative side
// reaches one further, to -2147483648.
TEST(StrToIntTest, AcceptsSignedDecimalsInTheIntegerRange) {
  struct Case {
    const char* Text;
    // An optional rather than a reserved number, since 0 and INT32_MIN are themselves valid
    // results in the table.
    std::optional<std::int32_t> Value;  // empty: a conversion error
  };
  const Case Cases[] = {
      {"0", 0},
      {"42", 42},
      {"   42", 42},
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"00000000000000000001", 1},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"99999999999999999999", {}},
      {"42 ", {}},  // nothing may follow the digits
      {"4 2", {}},
      {"- 4", {}},
      {"+-1", {}},
      {"", {}},
      {"   ", {}},
      {"+", {}},
      {"-", {}},
      {"1.0", {}},
      {"1e3", {}},
      {"1,000", {}},
      {"$1F", {}},
      {"0x10", {}},
      {"abc", {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    if (C.Value) {
      EXPECT_EQ(StrToInt(C.Text), *C.Value);
    } else {
      EXPECT_THROW(StrToInt(C.Text), EConvertError);
    }
  }
}

TEST(StrToIntTest, ErrorNamesTheText) {
  try {
    StrToInt("abc");
    // Reached only when StrToInt returns normally. FAIL records the failure and returns; it does
    // not throw, so the handler below is not involved.
    FAIL() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "'abc' is not a valid integer value");
  }
}

// Unlike StrToInt, blanks are accepted on both sides. Thousand separators are not skipped: "1,000"
// is an error with the full stop as decimal separator and 1.0 with the comma. A number too small
// becomes 0, one too large is an error.
TEST(StrToFloatTest, FollowsTheDecimalSeparatorOfEachLocale) {
  struct Case {
    const char* Text;
    std::optional<double> FullStop;  // empty: a conversion error
    std::optional<double> Comma;
  };
  const Case Cases[] = {
      {"1.5", 1.5, {}},   {"1,5", {}, 1.5},     {" -.5 ", -0.5, {}}, {"-,5", {}, -0.5},
      {"+3", 3, 3},       {"2.5   ", 2.5, {}},  {"   7", 7, 7},      {"5.", 5, {}},
      {".", 0, {}},  // a lone separator counts as 0
      {",", {}, 0},       {"1e10", 1e10, 1e10}, {"1E+5", 1e5, 1e5},  {"1e-3", 1e-3, 1e-3},
      {"1.5e2", 150, {}}, {"1,5E2", {}, 150},   {"1e", 1, 1},  // the exponent's digits may be
                                                               // absent
      {"1e+", 1, 1},      {"1e-400", 0, 0},                    // underflow is zero
      {"1e400", {}, {}},  {"1e5.5", {}, {}},    {"1.2.3", {}, {}},   {"1,2,3", {}, {}},
      {"1 5", {}, {}},    {"1 e5", {}, {}},     {"1,000", {}, 1.0},  {"1.000", 1.0, {}},
      {"e5", {}, {}},     {"-", {}, {}},        {"", {}, {}},        {"   ", {}, {}},
      {"+-1", {}, {}},    {"0x10", {}, {}},     {"inf", {}, {}},     {"nan", {}, {}},
      {"abc", {}, {}},
  };
  // Each locale is paired with the column of Case that holds its expected values, through a
  // pointer to member.
  const std::pair<TFormatSettings, std::optional<double> Case::*> Locales[] = {
      {FullStopSettings(), &Case::FullStop}, {CommaSettings(), &Case::Comma}};
  for (const auto& [Settings, Expected] : Locales) {
    // Made anew in each round, so the first locale's settings are taken back before the second's
    // are put in place.
    TSettingsGuard Guard(Settings);
    for (const Case& C : Cases) {
      SCOPED_TRACE(std::string(C.Text) + " with separator " + Settings.DecimalSeparator);
      const std::optional<double>& Want = C.*Expected;
      // Asks whether a value is expected, not whether it is nonzero: "." and "1e-400" expect 0 and
      // must take this branch.
      if (Want) {
        EXPECT_DOUBLE_EQ(StrToFloat(C.Text), *Want);
      } else {
        EXPECT_THROW(StrToFloat(C.Text), EConvertError);
      }
    }
  }
}

TEST(StrToFloatTest, SeparatorOfSeveralBytesAndErrorMessage) {
  TFormatSettings Arabic = FullStopSettings();
  Arabic.DecimalSeparator = "\u066B";
  TSettingsGuard Guard(Arabic);
  // The escape takes exactly four hex digits, so the 25 after it is plain text. The separator is
  // two bytes in UTF-8 and has to be matched as a whole.
  EXPECT_DOUBLE_EQ(StrToFloat("1\u066B25"), 1.25);
  try {
    StrToFloat("1.25");
    FAIL() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'1.25' is not a valid floating point value");
  }
}

// The limits are uneven. -9223372036854775808.0 is exactly INT64_MIN and is accepted, but
// INT64_MAX has no exact double: the nearest is 9223372036854775808.0, already one too large. The
// upper bound must therefore exclude that double.
TEST(TruncTest, TowardZeroAndInvalidOpOutOfRange) {
  EXPECT_EQ(Trunc(7.9), 7);
  EXPECT_EQ(Trunc(-7.9), -7);
  EXPECT_EQ(Trunc(-0.5), 0);
  EXPECT_EQ(Trunc(9.2e18), 9200000000000000000LL);
  EXPECT_EQ(Trunc(-9223372036854775808.0), INT64_MIN);
  for (double X : {9223372036854775808.0, -9.3e18, 1e20, Inf, -Inf, NaN}) {
    SCOPED_TRACE(X);
    EXPECT_THROW(Trunc(X), EInvalidOp);
  }
}

// The accented letters are several bytes each in UTF-8 and must come through byte for byte.
TEST(LowerCaseTest, LowersAsciiLettersOnly) {
  EXPECT_EQ(LowerCase("Yes;NO t1"), "yes;no t1");
  EXPECT_EQ(LowerCase("ÄÖÜ É"), "ÄÖÜ É");
}

// Precision counts significant digits. Digits counts decimals for ffFixed, ffNumber and
// ffCurrency, but the least number of exponent digits for ffExponent: 2 gives "E+03", 0 gives
// "E-4". Rounding to the precision comes first: 2.675 is stored as 2.67499999999999982 to 18
// digits, but 15 digits make it 2.675, hence 2.68. ffGeneral turns to an exponent when the
// integral digits exceed the precision, as 123456 does at 3, and between 0.00001 and 0.000001.
TEST(FloatToStrFTest, Formats) {
  struct Case {
    double Value;
    TFloatFormat Format;
    int Precision, Digits;
    const char* FullStop;
    const char* Comma;
  };
  const Case Cases[] = {
      // Integers written by code: digits and sign, nothing else.
      {-5, ffFixed, 18, 0, "-5", "-5"},
      {1234567, ffFixed, 18, 0, "1234567", "1234567"},
      {2147483647, ffFixed, 18, 0, "2147483647", "2147483647"},
      {-2147483648.0, ffFixed, 18, 0, "-2147483648", "-2147483648"},
      {0, ffFixed, 18, 0, "0", "0"},
      {0, ffFixed, 18, 2, "0.00", "0,00"},
      // Rounding half away from zero on the decimal digits.
      {2.5, ffFixed, 18, 0, "3", "3"},
      {-2.5, ffFixed, 18, 0, "-3", "-3"},
      {0.125, ffFixed, 18, 2, "0.13", "0,13"},
      {0.005, ffFixed, 18, 2, "0.01", "0,01"},
      {9.999, ffFixed, 18, 2, "10.00", "10,00"},
      {-0.001, ffFixed, 18, 2, "0.00", "0,00"},  // no sign on a zero
      {1234.5, ffFixed, 18, 3, "1234.500", "1234,500"},
      {2.675, ffFixed, 15, 2, "2.68", "2,68"},  // to 15 digits it is 2.67500...
      {1e20, ffFixed, 18, 0, "1E20", "1E20"},   // more integral digits than the precision
      {1234567.891, ffNumber, 18, 2, "1,234,567.89", "1.234.567,89"},
      {-123, ffNumber, 18, 0, "-123", "-123"},
      {-1234.5, ffCurrency, 18, 2, "-$1,234.50", "-€1.234,50"},
      {1234.5, ffExponent, 5, 2, "1.2345E+03", "1,2345E+03"},
      {-0.00012, ffExponent, 3, 0, "-1.20E-4", "-1,20E-4"},
      {1.5, ffGeneral, 15, 0, "1.5", "1,5"},
      {100, ffGeneral, 15, 0, "100", "100"},
      {0.00001, ffGeneral, 15, 0, "0.00001", "0,00001"},
      {0.000001, ffGeneral, 15, 0, "1E-6", "1E-6"},
      {123456, ffGeneral, 3, 0, "1.23E5", "1,23E5"},
      {1e20, ffGeneral, 15, 2, "1E20", "1E20"},
      {NaN, ffFixed, 18, 2, "NAN", "NAN"},
      {Inf, ffGeneral, 15, 0, "INF", "INF"},
      {-Inf, ffNumber, 15, 0, "-INF", "-INF"},
  };
  for (const bool Comma : {false, true}) {
    // The guard copies the settings into the global in its constructor, so the temporary chosen
    // here may end with this statement.
    TSettingsGuard Guard(Comma ? CommaSettings() : FullStopSettings());
    for (const Case& C : Cases) {
      SCOPED_TRACE(testing::Message()
                   << C.Value << " format " << static_cast<int>(C.Format) << " comma " << Comma);
      EXPECT_EQ(FloatToStrF(C.Value, C.Format, C.Precision, C.Digits),
                Comma ? C.Comma : C.FullStop);
    }
  }
}

}  // namespace
