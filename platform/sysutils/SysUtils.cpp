/*
 * Turns numbers, dates and times into text and back, following the shared FormatSettings, which
 * the conversions read on each call. A date and time is one floating-point number: whole days from
 * 30 December 1899 plus the time as a fraction of a day. Text is read through a small scanner and
 * accepted only when nothing but blanks is left over; output is built from a format pattern or
 * from a value's rounded decimal digits. GetFormatSettings fills the shared settings from the
 * environment's locale, translating its strftime formats into patterns that the scanner can read
 * back.
 */
#include "sysutils/SysUtils.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <vector>

// Holds the defaults of TFormatSettings until GetFormatSettings replaces it. Conversions look at
// it afresh each time, so a change shows in the next call.
TFormatSettings FormatSettings;

namespace {

constexpr std::int64_t MSecsPerDay = 86400000;
// Upper bound for Precision in FloatToStrF. It also keeps the "%e" text of ToDecimal far below the
// size of its buffer.
constexpr int MaxFloatPrecision = 18;

// Plain ASCII test: it does not depend on the locale, and unlike isdigit it is defined for the
// negative char values that UTF-8 bytes can have.
bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

// Number of characters in a UTF-8 text (bytes that do not continue a sequence).
std::size_t Utf8Length(const std::string& S) {
  // Continuation bytes have the form 10xxxxxx. The mask also drops the sign extension of a
  // negative char, so the test works whether char is signed or not.
  return static_cast<std::size_t>(
      std::count_if(S.begin(), S.end(), [](char C) { return (C & 0xC0) != 0x80; }));
}

// Counts characters, not bytes, so a no-break space, which takes two bytes in UTF-8, still
// qualifies as a separator.
bool IsOneCharacter(const std::string& S) {
  return !S.empty() && Utf8Length(S) == 1;
}

// Removes ordinary spaces at both ends. A no-break space is left in place, and a text of spaces
// alone becomes empty.
std::string TrimBlanks(const std::string& S) {
  const auto First = S.find_first_not_of(' ');
  if (First == std::string::npos) return {};
  return S.substr(First, S.find_last_not_of(' ') - First + 1);
}

std::string Quoted(const std::string& S) {
  return "'" + S + "'";
}

// Being noreturn lets callers use it as the last statement of a function that returns a value, as
// StrToDateTime does.
[[noreturn]] void ConvertError(const std::string& S, const char* What) {
  throw EConvertError(Quoted(S) + " is not a valid " + What);
}

// ---------------------------------------------------------------------------------------------
// Calendar

std::int64_t DaysFromCivil(std::int64_t Y, int M, int D) {
  // Years are counted from March here, so that a leap day falls at the very end of a year; January
  // and February therefore belong to the year before.
  Y -= M <= 2;
  // The calendar repeats every 400 years, which is 146097 days. Subtracting 399 first makes the
  // division round down for negative years instead of toward zero.
  const std::int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const std::int64_t Yoe = Y - Era * 400;
  // With March as month 0, (153 * month + 2) / 5 gives the days before a month: 0, 31, 61, 92 and
  // so on. For 30 December that is 275, plus 29, so day 304 of the year.
  const std::int64_t Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const std::int64_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  // The constant makes 1 January 1970 day 0: four eras of 146097 days plus day 135080 of the
  // current era is 719468. 30 December 1899 comes out as -25569.
  return Era * 146097 + Doe - 719468;
}

void CivilFromDays(std::int64_t Z, int& Y, int& M, int& D) {
  // The inverse of DaysFromCivil, with the same shift and the same year starting in March, so the
  // constants of the two must stay equal.
  Z += 719468;
  const std::int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const std::int64_t Doe = Z - Era * 146097;
  // Takes out the leap days gathered so far before dividing by 365; otherwise the last days of a
  // long run would spill into the next year. Day 109511 of an era gives (109511 - 75 + 2 - 0) /
  // 365 = 299.
  const std::int64_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const std::int64_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const std::int64_t Mp = (5 * Doy + 2) / 153;
  D = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
  M = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
  // January and February were counted with the year before, so they get their calendar year back
  // here.
  Y = static_cast<int>(Yoe + Era * 400 + (M <= 2));
}

// The day whose date value is 0, counted from 1970: -25569. It is subtracted when encoding and
// added when decoding, to pass between date values and the calendar functions.
const std::int64_t DayZero = DaysFromCivil(1899, 12, 30);

bool IsLeapYear(int Y) {
  return Y % 4 == 0 && (Y % 100 != 0 || Y % 400 == 0);
}

// M must be 1 to 12, since it indexes the table; TryEncodeDate tests the month before it calls
// this.
int DaysInMonth(int Y, int M) {
  static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return M == 2 && IsLeapYear(Y) ? 29 : Days[M - 1];
}

// Accepts real calendar dates in the years 1 to 9999. Result is written only on success.
bool TryEncodeDate(int Y, int M, int D, TDateTime& Result) {
  if (Y < 1 || Y > 9999 || M < 1 || M > 12 || D < 1 || D > DaysInMonth(Y, M)) return false;
  Result = static_cast<TDateTime>(DaysFromCivil(Y, M, D) - DayZero);
  return true;
}

bool TryEncodeTime(int H, int N, int S, int MS, TDateTime& Result) {
  if (H < 0 || H > 23 || N < 0 || N > 59 || S < 0 || S > 59 || MS < 0 || MS > 999) return false;
  // The milliseconds are summed exactly as integers and divided once, so there is a single
  // rounding. 06:00 is 21600000 / 86400000 = 0.25.
  Result = static_cast<TDateTime>(((H * 60 + N) * 60 + S) * 1000 + MS) / MSecsPerDay;
  return true;
}

// A date and a time of day joined; before day zero the time counts forward from that day's
// midnight, so it is subtracted from the negative day number.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) {
  // 06:00 on 29 December 1899, day -1, is -1.25 and not -0.75. SplitDateTime undoes exactly this
  // convention.
  return Date < 0 ? Date - Time : Date + Time;
}

// The day number and the milliseconds since that day's midnight, rounded to the millisecond.
void SplitDateTime(TDateTime DateTime, std::int64_t& Day, std::int64_t& MSecOfDay) {
  // Most times have no exact binary fraction, so without rounding a decoded time could fall one
  // millisecond short. The rounding may carry a value just below midnight into the next day.
  const auto Total = static_cast<std::int64_t>(std::llround(DateTime * MSecsPerDay));
  // Division and remainder both go toward zero, which suits the negative side: -1.25 is -108000000
  // ms, giving day -1 and a remainder of -21600000, whose absolute value is 06:00.
  Day = Total / MSecsPerDay;
  MSecOfDay = std::llabs(Total % MSecsPerDay);
}

int CurrentYear() {
  int Y, M, D;
  DecodeDate(Now(), Y, M, D);
  return Y;
}

// A year given with one or two digits: the one from 50 years before the current year up to
// 49 years after it.
int WindowYear(int TwoDigits, int Current) {
  const int Base = Current - 50;
  // Puts the two digits into the century of the window's first year, then moves them up a century
  // if they fall before it. With Current 2024 the base is 1974: 74 stays 1974, while 73 becomes
  // 1973 and then 2073.
  int Y = Base / 100 * 100 + TwoDigits;
  if (Y < Base) Y += 100;
  return Y;
}

// ---------------------------------------------------------------------------------------------
// Scanning dates and times

class TScanner {
 public:
  // Keeps only the address of S, so the text must outlive the scanner and its copies. The position
  // moves just over characters that were matched and so never passes the end.
  explicit TScanner(const std::string& S) : FS(&S) {}

  bool AtEnd() const { return FPos >= FS->size(); }
  std::size_t Pos() const { return FPos; }

  // Skips blanks; true when there was at least one.
  bool SkipBlanks() {
    const std::size_t Start = FPos;
    while (FPos < FS->size() && (*FS)[FPos] == ' ') ++FPos;
    return FPos > Start;
  }

  // Blanks, then up to nine digits; Length is the number of digits.
  bool Number(int& Value, int& Length) {
    // On failure the position stays at the item, but the blanks before it have already been
    // skipped. The same holds for Text and TextNoCase, so a caller that must notice blanks has to
    // try on a copy.
    SkipBlanks();
    std::size_t I = FPos;
    Value = 0;
    while (I < FS->size() && IsDigit((*FS)[I])) {
      // A tenth digit fails the whole number. Nine digits give at most 999999999, which fits an
      // int, so no overflow test is needed in the loop.
      if (I - FPos == 9) return false;
      Value = Value * 10 + ((*FS)[I] - '0');
      ++I;
    }
    Length = static_cast<int>(I - FPos);
    if (Length == 0) return false;
    FPos = I;
    return true;
  }

  // Blanks, then exactly the text T.
  bool Text(const std::string& T) {
    SkipBlanks();
    // An empty T counts as no match. Otherwise an empty separator in the settings would match
    // everywhere without moving the scanner.
    if (T.empty() || FS->compare(FPos, T.size(), T) != 0) return false;
    FPos += T.size();
    return true;
  }

  // Blanks, then T in any letter case (A to Z).
  bool TextNoCase(const std::string& T) {
    SkipBlanks();
    if (T.empty() || FPos + T.size() > FS->size()) return false;
    if (LowerCase(FS->substr(FPos, T.size())) != LowerCase(T)) return false;
    FPos += T.size();
    return true;
  }

 private:
  const std::string* FS;  // a pointer, so that a scanner can be copied to look ahead
  std::size_t FPos = 0;
};

// Reads two or three numbers joined by the date separator. On failure the scanner may already have
// moved, so a caller wanting another reading must start a new one.
bool ScanDate(TScanner& Sc, const TFormatSettings& Fs, TDateTime& Result) {
  int N1, N2, N3, L1, L2, L3;
  if (!Sc.Number(N1, L1) || !Sc.Text(Fs.DateSeparator) || !Sc.Number(N2, L2)) return false;
  int Y = 0, M = 0, D = 0, YearLength = 0;
  const TDateOrder Order = Fs.DateOrder();
  // A third number counts only if both its separator and its digits are there. If not, the copy is
  // dropped and the scanner stays behind the second number, so in "12/5/" the last separator
  // remains unread and StrToDate refuses the text.
  TScanner Ahead = Sc;
  if (Ahead.Text(Fs.DateSeparator) && Ahead.Number(N3, L3)) {
    Sc = Ahead;
    switch (Order) {
      case doMDY:
        std::tie(M, D, Y, YearLength) = std::tuple{N1, N2, N3, L3};
        break;
      case doDMY:
        std::tie(D, M, Y, YearLength) = std::tuple{N1, N2, N3, L3};
        break;
      case doYMD:
        std::tie(Y, M, D, YearLength) = std::tuple{N1, N2, N3, L1};
        break;
    }
    // The number of digits decides, not the value: "24" is placed in the window around the current
    // year, while "0024" means the year 24.
    if (YearLength <= 2) Y = WindowYear(Y, CurrentYear());
    // Locales that end a date with its separator ("2003. 01. 02.").
    TScanner Trailing = Sc;
    // Tried on a copy because Text skips blanks even when it fails, and StrToDateTime must still
    // see the blank between date and time.
    if (Trailing.Text(Fs.DateSeparator)) Sc = Trailing;
  } else {
    Y = CurrentYear();
    // Day and month in the order of the format; a year-first format has the month first.
    std::tie(M, D) = Order == doDMY ? std::tuple{N2, N1} : std::tuple{N1, N2};
  }
  return TryEncodeDate(Y, M, D, Result);
}

// Which designator, if any, stands at the scanner: 0 morning, 12 afternoon, -1 none.
int ScanDesignator(TScanner& Sc, const TFormatSettings& Fs) {
  struct Candidate {
    std::string Text;
    int Base;
  };
  // The English designators are accepted whatever the settings say. Empty settings do no harm
  // here, as TextNoCase never matches an empty text.
  std::vector<Candidate> Candidates = {
      {Fs.TimeAMString, 0}, {"AM", 0}, {Fs.TimePMString, 12}, {"PM", 12}};
  // The longest first, so that a designator is never taken for a shorter one it begins with.
  std::stable_sort(
      Candidates.begin(), Candidates.end(),
      [](const Candidate& A, const Candidate& B) { return A.Text.size() > B.Text.size(); });
  for (const Candidate& C : Candidates)
    if (Sc.TextNoCase(C.Text)) return C.Base;
  return -1;
}

// Reads an hour with optional minutes, seconds and fraction, and a designator at either end.
// Whatever is left out counts as zero, so "14" alone is 14:00.
bool ScanTime(TScanner& Sc, const TFormatSettings& Fs, TDateTime& Result) {
  int Base = ScanDesignator(Sc, Fs);
  int H, N = 0, S = 0, MS = 0, L;
  if (!Sc.Number(H, L)) return false;
  if (Sc.Text(Fs.TimeSeparator)) {
    if (!Sc.Number(N, L)) return false;
    if (Sc.Text(Fs.TimeSeparator)) {
      if (!Sc.Number(S, L)) return false;
      if (Sc.Text(Fs.DecimalSeparator)) {
        int Fraction;
        if (!Sc.Number(Fraction, L)) return false;
        // A fraction of a second, to the millisecond: ".5" is 500 ms.
        for (; L < 3; ++L) Fraction *= 10;
        // Extra digits are cut off, not rounded, so ".9999" is 999 ms and cannot carry into the
        // seconds. L includes leading zeros: ".0625" is read as 625 with length 4 and becomes 62.
        for (; L > 3; --L) Fraction /= 10;
        MS = Fraction;
      }
    }
  }
  // Looks behind the time only if no designator stood in front of it.
  if (Base < 0) Base = ScanDesignator(Sc, Fs);
  if (Base >= 0) {
    if (H < 1 || H > 12) return false;
    // Twelve counts as zero before the half day is added: 12 AM is 0, 12 PM is 12 and 3 PM is 15.
    H = H % 12 + Base;
  }
  return TryEncodeTime(H, N, S, MS, Result);
}

// ---------------------------------------------------------------------------------------------
// Formatting dates and times

std::string Padded(int Value, int Width) {
  // Width is a minimum: 7 with width 2 gives "07", while 123 stays "123".
  std::string S = std::to_string(Value);
  if (static_cast<int>(S.size()) < Width) S.insert(0, Width - S.size(), '0');
  return S;
}

// T must be in lower case, since only the piece of S is folded. Pos may not exceed the size of S,
// or the unsigned subtraction would wrap around.
bool StartsWithNoCase(const std::string& S, std::size_t Pos, const char* T) {
  const std::string Tx(T);
  return S.size() - Pos >= Tx.size() && LowerCase(S.substr(Pos, Tx.size())) == Tx;
}

std::string FormatDateTimeText(const std::string& Format, TDateTime DateTime,
                               const TFormatSettings& Fs) {
  std::int64_t Day, MSecOfDay;
  SplitDateTime(DateTime, Day, MSecOfDay);
  int Y, Mo, D;
  CivilFromDays(Day + DayZero, Y, Mo, D);
  const int H = static_cast<int>(MSecOfDay / 3600000);
  const int N = static_cast<int>(MSecOfDay / 60000 % 60);
  const int S = static_cast<int>(MSecOfDay / 1000 % 60);
  const int MS = static_cast<int>(MSecOfDay % 1000);

  // LowerCase keeps the length of the text, so one index serves both Format and Lower.
  const std::string Lower = LowerCase(Format);
  // Has to be known before the loop starts, because the hour usually stands before the designator
  // in the format.
  const bool TwelveHour = Lower.find("ampm") != std::string::npos ||
                          Lower.find("am/pm") != std::string::npos ||
                          Lower.find("a/p") != std::string::npos;
  // Hours 0 and 12 both show as 12 on a 12-hour clock, and 15 shows as 3.
  const int ShownHour = TwelveHour ? (H % 12 == 0 ? 12 : H % 12) : H;

  std::string Out;
  bool AfterHour = false;  // an "m" that follows an hour is a minute
  std::size_t I = 0;
  while (I < Format.size()) {
    const char C = Format[I];
    const char Lc = Lower[I];
    // Text in either kind of quotes is copied as it stands; without a closing quote it runs to the
    // end of the format. This is how a format can hold a literal "/" or a letter that would
    // otherwise be a field.
    if (C == '"' || C == '\'') {
      const std::size_t End = Format.find(C, I + 1);
      const std::size_t Stop = End == std::string::npos ? Format.size() : End;
      Out += Format.substr(I + 1, Stop - I - 1);
      I = End == std::string::npos ? Stop : End + 1;
      continue;
    }
    // An "a" that begins none of the three designator forms falls through and is copied like other
    // text.
    if (Lc == 'a') {
      const bool Pm = H >= 12;
      if (StartsWithNoCase(Format, I, "ampm")) {
        const std::string& Designator = Pm ? Fs.TimePMString : Fs.TimeAMString;
        Out += Designator.empty() ? (Pm ? "PM" : "AM") : Designator;
        I += 4;
        continue;
      }
      if (StartsWithNoCase(Format, I, "am/pm")) {
        // In the letter case the format gives.
        Out += Pm ? Format.substr(I + 3, 2) : Format.substr(I, 2);
        I += 5;
        continue;
      }
      if (StartsWithNoCase(Format, I, "a/p")) {
        Out += Pm ? Format[I + 2] : Format[I];
        I += 3;
        continue;
      }
    }
    if (Lc == 'd' || Lc == 'm' || Lc == 'y' || Lc == 'h' || Lc == 'n' || Lc == 's' || Lc == 'z') {
      std::size_t Run = 1;
      while (I + Run < Format.size() && Lower[I + Run] == Lc) ++Run;
      const bool Long = Run >= 2;
      switch (Lc) {
        case 'd':
          Out += Padded(D, Long ? 2 : 1);
          break;
        case 'y':
          // One or two letters give a two-digit year and three or more a four-digit one: 2003 is
          // "03" or "2003".
          Out += Run <= 2 ? Padded(Y % 100, 2) : Padded(Y, 4);
          break;
        case 'h':
          Out += Padded(ShownHour, Long ? 2 : 1);
          break;
        case 'n':
          Out += Padded(N, Long ? 2 : 1);
          break;
        case 's':
          Out += Padded(S, Long ? 2 : 1);
          break;
        case 'z':
          Out += Padded(MS, Run >= 3 ? 3 : 1);
          break;
        case 'm':
          Out += Padded(AfterHour ? N : Mo, Long ? 2 : 1);
          break;
      }
      // Only field letters change this flag. Separators, quoted text and designators leave it
      // alone, so in "hh:mm" the colon does not hide the hour, and in "hh:nn mm" the "mm" is the
      // month again.
      AfterHour = Lc == 'h';
      I += Run;
      continue;
    }
    // "/" and ":" stand for the separators of the settings, which is why the formats derived from
    // a locale can be written with them whatever the locale's own separators are.
    if (C == '/') {
      Out += Fs.DateSeparator;
    } else if (C == ':') {
      Out += Fs.TimeSeparator;
    } else {
      Out += C;
    }
    ++I;
  }
  return Out;
}

// ---------------------------------------------------------------------------------------------
// Floating-point text

// A value as significant decimal digits: Value = 0.Digits × 10^Exponent.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

TDecimal ToDecimal(double Value, int Precision) {
  char Buf[64];
  // One digit before the point and Precision - 1 after it make Precision digits in all. 12.5 with
  // Precision 3 prints as "1.25e+01" and becomes Digits "125" with Exponent 2.
  std::snprintf(Buf, sizeof Buf, "%.*e", Precision - 1, Value);
  TDecimal R;
  const char* P = Buf;
  if (*P == '-') R.Negative = true, ++P;
  // Keeps just the digits, so it does not matter which decimal point the process locale makes
  // snprintf write.
  for (; *P && *P != 'e'; ++P)
    if (IsDigit(*P)) R.Digits += *P;
  R.Exponent = (*P == 'e' ? std::atoi(P + 1) : 0) + 1;
  if (R.Digits.find_first_not_of('0') == std::string::npos) R.Exponent = 1;
  return R;
}

// Rounds half away from zero so that at most Keep digits remain (Keep may be 0 or less).
void RoundDecimal(TDecimal& Dec, int Keep) {
  if (Keep >= static_cast<int>(Dec.Digits.size())) return;
  // The value is then below a tenth of the last unit kept and cannot round up to it. 0.004 shown
  // with one decimal has Keep -1 and becomes 0.
  if (Keep < 0) {
    Dec.Digits = "0";
    Dec.Exponent = 1;
    return;
  }
  const bool Up = Dec.Digits[Keep] >= '5';
  Dec.Digits.resize(Keep);
  if (Up) {
    // Nines turn to zeros until a digit can take the carry. If none can, a leading 1 is added and
    // the exponent grows: 9.96 with one decimal keeps "99", which becomes "100" with Exponent 2,
    // that is 10.0. With Keep 0, 0.05 becomes 0.1 in the same way.
    int I = Keep - 1;
    while (I >= 0 && Dec.Digits[I] == '9') Dec.Digits[I--] = '0';
    if (I >= 0) {
      ++Dec.Digits[I];
    } else {
      Dec.Digits.insert(Dec.Digits.begin(), '1');
      ++Dec.Exponent;
    }
  }
  if (Dec.Digits.empty()) {
    Dec.Digits = "0";
    Dec.Exponent = 1;
  }
}

bool IsZero(const TDecimal& Dec) {
  return Dec.Digits.find_first_not_of('0') == std::string::npos;
}

std::string Grouped(const std::string& IntegerDigits, const std::string& Separator) {
  std::string Out;
  const std::size_t N = IntegerDigits.size();
  for (std::size_t I = 0; I < N; ++I) {
    // A separator goes where the number of digits still to come is a multiple of three: seven
    // digits get it before the second and the fifth, as in 1,234,567.
    if (I > 0 && (N - I) % 3 == 0) Out += Separator;
    Out += IntegerDigits[I];
  }
  return Out;
}

// Dec is taken by value because it is rounded here. The text carries no sign; Negative reports it
// apart, so that FloatToStrF can put the sign before the currency string.
std::string FixedDigits(TDecimal Dec, int Decimals, bool Group, const TFormatSettings& Fs,
                        bool& Negative) {
  RoundDecimal(Dec, Dec.Exponent + Decimals);
  // Positions outside the stored digits read as zero, which supplies both padding and leading
  // zeros. 0.05 has Exponent -1, so its decimals are at -1 and 0 and read "05".
  auto DigitAt = [&](int I) {
    return I >= 0 && I < static_cast<int>(Dec.Digits.size()) ? Dec.Digits[I] : '0';
  };
  std::string Integer;
  // Must come after the rounding, which can raise Exponent and so add an integral digit.
  for (int I = 0; I < Dec.Exponent; ++I) Integer += DigitAt(I);
  if (Integer.empty()) Integer = "0";
  std::string Out = Group ? Grouped(Integer, Fs.ThousandSeparator) : Integer;
  if (Decimals > 0) {
    Out += Fs.DecimalSeparator;
    for (int I = 0; I < Decimals; ++I) Out += DigitAt(Dec.Exponent + I);
  }
  // A value that rounds to zero shows no sign.
  Negative = Dec.Negative && !IsZero(Dec);
  return Out;
}

std::string ExponentPart(int Exponent, int MinDigits, bool AlwaysSign) {
  std::string Out = "E";
  if (Exponent < 0) {
    Out += '-';
  } else if (AlwaysSign) {
    Out += '+';
  }
  return Out + Padded(std::abs(Exponent), MinDigits);
}

// Moves the point from before the first digit to behind it, hence Exponent - 1. For 12.5 the
// trimmed form is "1.25E1"; the untrimmed one, with three digits of precision and two of exponent,
// is "1.25E+01".
std::string ExponentText(const TDecimal& Dec, int Digits, bool TrimZeros,
                         const TFormatSettings& Fs) {
  std::string Mantissa = Dec.Digits;
  if (TrimZeros) {
    const std::size_t Last = Mantissa.find_last_not_of('0');
    // For a mantissa of zeros one digit must stay, because Mantissa[0] is read below.
    Mantissa.resize(Last == std::string::npos ? 1 : Last + 1);
  }
  std::string Out = Dec.Negative && !IsZero(Dec) ? "-" : "";
  Out += Mantissa[0];
  if (Mantissa.size() > 1) Out += Fs.DecimalSeparator + Mantissa.substr(1);
  return Out + ExponentPart(IsZero(Dec) ? 0 : Dec.Exponent - 1, Digits, !TrimZeros);
}

std::string GeneralText(const TDecimal& Dec, int Precision, int Digits, const TFormatSettings& Fs) {
  if (IsZero(Dec)) return "0";
  // Plain notation is used while Exponent lies between -4 and Precision: 0.00001 has Exponent -4
  // and is written out, whereas 0.000001 becomes "1E-6" when Digits is 0.
  if (Dec.Exponent > Precision || Dec.Exponent < -4) return ExponentText(Dec, Digits, true, Fs);
  const std::size_t Last = Dec.Digits.find_last_not_of('0');
  // The decimals needed are the significant digits less those before the point: 3 - 2 = 1 for
  // 12.5, and none for 1200, where the difference is negative. FixedDigits therefore drops nothing
  // but zeros.
  const int Significant = static_cast<int>(Last + 1);
  bool Negative;
  const std::string Out =
      FixedDigits(Dec, std::max(0, Significant - Dec.Exponent), false, Fs, Negative);
  return Negative ? "-" + Out : Out;
}

// ---------------------------------------------------------------------------------------------
// Locale

// The strftime conversions of a date or time format, as the items that matter here.
struct TFormatItem {
  char Field;        // 0 for literal text; else 'd', 'm', 'y', 'h', 'n', 's', 'p'
  int Width;         // digits: 1 unpadded, 2 padded, 4 for a four-digit year
  bool TwelveHour;   // for 'h'
  std::string Text;  // for literal text
};

// Splits a strftime format into fields and literal text; false for conversions the parser
// could not read back (names of days and months, week numbers, ...).
bool ParseStrftime(const std::string& F, const std::string& AmPmFormat,
                   std::vector<TFormatItem>& Items, int Depth = 0) {
  // "%r" expands to the locale's own 12-hour format, which could contain "%r" again; the limit
  // ends such a recursion.
  if (Depth > 3) return false;
  auto Literal = [&](const std::string& T) {
    // Neighbouring literals are merged into one item, also across an expanded conversion.
    if (!Items.empty() && Items.back().Field == 0) {
      Items.back().Text += T;
    } else {
      Items.push_back({0, 0, false, T});
    }
  };
  for (std::size_t I = 0; I < F.size(); ++I) {
    if (F[I] != '%') {
      Literal(std::string(1, F[I]));
      continue;
    }
    // Flags, a width and the E or O modifier are skipped without effect, so "%-d" is treated as
    // "%d".
    ++I;
    while (I < F.size() && std::string("-_0^#").find(F[I]) != std::string::npos) ++I;
    while (I < F.size() && IsDigit(F[I])) ++I;
    if (I < F.size() && (F[I] == 'E' || F[I] == 'O')) ++I;
    if (I >= F.size()) return false;
    switch (F[I]) {
      case 'd':
        Items.push_back({'d', 2, false, {}});
        break;
      case 'e':
        Items.push_back({'d', 1, false, {}});
        break;
      case 'm':
        Items.push_back({'m', 2, false, {}});
        break;
      case 'Y':
        Items.push_back({'y', 4, false, {}});
        break;
      case 'y':
        Items.push_back({'y', 2, false, {}});
        break;
      case 'H':
        Items.push_back({'h', 2, false, {}});
        break;
      case 'k':
        Items.push_back({'h', 1, false, {}});
        break;
      case 'I':
        Items.push_back({'h', 2, true, {}});
        break;
      case 'l':
        Items.push_back({'h', 1, true, {}});
        break;
      case 'M':
        Items.push_back({'n', 2, false, {}});
        break;
      case 'S':
        Items.push_back({'s', 2, false, {}});
        break;
      case 'p':
      case 'P':
        Items.push_back({'p', 0, false, {}});
        break;
      case 'D':
        if (!ParseStrftime("%m/%d/%y", AmPmFormat, Items, Depth + 1)) return false;
        break;
      case 'F':
        if (!ParseStrftime("%Y-%m-%d", AmPmFormat, Items, Depth + 1)) return false;
        break;
      case 'T':
        if (!ParseStrftime("%H:%M:%S", AmPmFormat, Items, Depth + 1)) return false;
        break;
      case 'R':
        if (!ParseStrftime("%H:%M", AmPmFormat, Items, Depth + 1)) return false;
        break;
      case 'r':
        if (!ParseStrftime(AmPmFormat.empty() ? "%I:%M:%S %p" : AmPmFormat, AmPmFormat, Items,
                           Depth + 1))
          return false;
        break;
      case 'n':
      case 't':
        Literal(" ");
        break;
      case '%':
        Literal("%");
        break;
      default:
        // Items may hold part of the format by now, so a caller must not use it after a false
        // result.
        return false;
    }
  }
  return true;
}

// The fields in order, with the literal text between them; false unless the format is the
// fields alone, with literal text only between and around them.
bool SplitFields(const std::vector<TFormatItem>& Items, std::vector<TFormatItem>& Fields,
                 std::vector<std::string>& Between, std::string& Before, std::string& After) {
  // Between ends up one entry shorter than Fields, Between[I] being the text after Fields[I].
  // "%d.%m.%Y." gives three fields, "." twice in Between, an empty Before and "." in After.
  Fields.clear();
  Between.clear();
  Before.clear();
  After.clear();
  std::string Pending;
  for (const TFormatItem& It : Items) {
    if (It.Field == 0) {
      Pending += It.Text;
      continue;
    }
    if (Fields.empty()) {
      Before = Pending;
    } else {
      Between.push_back(Pending);
    }
    Pending.clear();
    Fields.push_back(It);
  }
  After = Pending;
  return !Fields.empty();
}

// Sets the short date format and its separator, or returns with both unchanged when the locale's
// format does not fit. "%d.%m.%Y" becomes "dd/mm/yyyy" with the separator ".".
void DateFormatFromLocale(const std::string& DFmt, TFormatSettings& S) {
  std::vector<TFormatItem> Items, Fields;
  std::vector<std::string> Between;
  std::string Before, After;
  if (!ParseStrftime(DFmt, {}, Items) || !SplitFields(Items, Fields, Between, Before, After) ||
      Fields.size() != 3)
    return;
  // Three fields, all of them day, month or year and none repeated, means that each occurs exactly
  // once.
  std::string Seen;
  for (const TFormatItem& F : Fields) {
    if (F.Field != 'd' && F.Field != 'm' && F.Field != 'y') return;
    if (Seen.find(F.Field) != std::string::npos) return;
    Seen += F.Field;
  }
  // Text in front of the date is refused, since ScanDate begins with a number. Text behind it is
  // merely left out of the format.
  if (!TrimBlanks(Before).empty()) return;
  std::string Format;
  for (std::size_t I = 0; I < Fields.size(); ++I) {
    if (I > 0) Format += '/';
    const TFormatItem& F = Fields[I];
    Format += F.Field == 'y' ? std::string(F.Width == 4 ? 4 : 2, 'y')
                             : std::string(static_cast<std::size_t>(F.Width), F.Field);
  }
  S.ShortDateFormat = Format;
  // One character between the numbers is the separator; anything else (the words of
  // "%Y年%m月%d日") cannot be typed back, so such a date is shown and read with "/".
  const std::string Sep = TrimBlanks(Between[0]);
  // A digit cannot serve as separator, as it would run into the numbers. The order of the tests
  // matters: Sep[0] is looked at once Sep is known not to be empty.
  S.DateSeparator =
      Sep == TrimBlanks(Between[1]) && IsOneCharacter(Sep) && !IsDigit(Sep[0]) ? Sep : "/";
}

// S must already hold the AM and PM strings, because a 12-hour format is accepted only if both are
// set. On any return before the end S is unchanged.
void TimeFormatFromLocale(const TLocaleInfo& Info, TFormatSettings& S) {
  std::vector<TFormatItem> Items, Fields;
  std::vector<std::string> Between;
  std::string Before, After;
  if (!ParseStrftime(Info.TimeFormat, Info.TimeFormatAmPm, Items) ||
      !SplitFields(Items, Fields, Between, Before, After) || Fields.size() < 2)
    return;
  // Take the designator off either end.
  bool AmPmFirst = false, AmPmLast = false;
  if (Fields.front().Field == 'p') {
    if (!TrimBlanks(Before).empty() || !TrimBlanks(Between.front()).empty()) return;
    AmPmFirst = true;
    Fields.erase(Fields.begin());
    // Fields and Between are shortened together, so that Between[I] remains the text after
    // Fields[I].
    Between.erase(Between.begin());
  } else if (!TrimBlanks(Before).empty()) {
    return;
  }
  // The size is tested again because a designator may just have been removed from the front; with
  // two fields left, Between.back() exists.
  if (Fields.size() >= 2 && Fields.back().Field == 'p') {
    if (!TrimBlanks(After).empty() || !TrimBlanks(Between.back()).empty()) return;
    AmPmLast = true;
    Fields.pop_back();
    Between.pop_back();
  } else if (!TrimBlanks(After).empty()) {
    return;
  }
  if (Fields.size() < 2 || Fields.size() > 3 || Fields[0].Field != 'h' || Fields[1].Field != 'n' ||
      (Fields.size() == 3 && Fields[2].Field != 's'))
    return;
  const std::string Sep = TrimBlanks(Between[0]);
  // Unlike a date, a time with an unusable separator gets no substitute: the whole default time
  // format stays.
  if (!IsOneCharacter(Sep) || IsDigit(Sep[0])) return;
  if (Fields.size() == 3 && TrimBlanks(Between[1]) != Sep) return;
  const bool TwelveHour = Fields[0].TwelveHour;
  // A 12-hour time without both designators could not be read back.
  if (TwelveHour && (!(AmPmFirst || AmPmLast) || S.TimeAMString.empty() || S.TimePMString.empty()))
    return;
  // "%I:%M:%S %p" ends as "hh:nn:ss ampm". Minutes are written "nn", so they do not depend on
  // following the hour.
  std::string Format = Fields[0].Width == 2 ? "hh:nn" : "h:nn";
  if (Fields.size() == 3) Format += ":ss";
  if (TwelveHour) Format = AmPmFirst ? "ampm " + Format : Format + " ampm";
  // Format and separator are set together at the very end, so the settings never mix a new one
  // with an old one.
  S.LongTimeFormat = Format;
  S.TimeSeparator = Sep;
}

// Converts a text in the locale's character set to UTF-8; empty when it cannot.
std::string ToUtf8(const std::string& S, const char* Codeset) {
  if (S.empty() || Codeset == nullptr || std::string(Codeset) == "UTF-8") return S;
  // Pure ASCII text needs no conversion, so it survives even where iconv does not know the
  // character set.
  if (std::all_of(S.begin(), S.end(), [](char C) { return (C & 0x80) == 0; })) return S;
  iconv_t Cd = iconv_open("UTF-8", Codeset);
  if (Cd == reinterpret_cast<iconv_t>(-1)) return {};
  // iconv takes a pointer to non-const text and moves it along, hence the copy and the separate
  // pointers.
  std::string In = S;
  std::string Out(S.size() * 4 + 4, '\0');
  char* InP = In.data();
  char* OutP = Out.data();
  std::size_t InLeft = In.size(), OutLeft = Out.size();
  const std::size_t Done = iconv(Cd, &InP, &InLeft, &OutP, &OutLeft);
  iconv_close(Cd);
  if (Done == static_cast<std::size_t>(-1)) return {};
  // OutLeft is the room that was not used; cutting it off leaves just the converted bytes.
  Out.resize(Out.size() - OutLeft);
  return Out;
}

TLocaleInfo ReadLocaleInfo(locale_t Loc) {
  // uselocale affects the calling thread only. The previous locale has to be put back before
  // returning, because Create frees Loc straight afterwards.
  const locale_t Old = uselocale(Loc);
  const char* Codeset = nl_langinfo(CODESET);
  const lconv* Lc = localeconv();
  TLocaleInfo Info;
  // The strings belong to the C library and may be overwritten by later calls, so each is copied
  // into Info while Loc is still in use.
  Info.DecimalPoint = ToUtf8(Lc->decimal_point, Codeset);
  Info.ThousandsSep = ToUtf8(Lc->thousands_sep, Codeset);
  Info.MonThousandsSep = ToUtf8(Lc->mon_thousands_sep, Codeset);
  Info.CurrencySymbol = ToUtf8(Lc->currency_symbol, Codeset);
  // CHAR_MAX is the C library's mark for "not specified". The -1 makes
  // FormatSettingsFromLocaleInfo fall back to two decimals.
  Info.FracDigits = Lc->frac_digits == CHAR_MAX ? -1 : Lc->frac_digits;
  Info.DateFormat = ToUtf8(nl_langinfo(D_FMT), Codeset);
  Info.TimeFormat = ToUtf8(nl_langinfo(T_FMT), Codeset);
  Info.TimeFormatAmPm = ToUtf8(nl_langinfo(T_FMT_AMPM), Codeset);
  Info.AmString = ToUtf8(nl_langinfo(AM_STR), Codeset);
  Info.PmString = ToUtf8(nl_langinfo(PM_STR), Codeset);
  uselocale(Old);
  return Info;
}

locale_t CLocale() {
  // Made on the first call and kept for the life of the process, so StrToFloat does not build a
  // locale for each number.
  static const locale_t Loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return Loc;
}

}  // namespace

// -----------------------------------------------------------------------------------------------
// Format settings

TDateOrder TFormatSettings::DateOrder() const {
  const std::string F = LowerCase(ShortDateFormat);
  // Whichever of the three letters comes first decides: "dd/mm/yyyy" is doDMY. A format with none
  // of them counts as month first.
  const std::size_t First = F.find_first_of("dmy");
  if (First == std::string::npos) return doMDY;
  switch (F[First]) {
    case 'd':
      return doDMY;
    case 'y':
      return doYMD;
    default:
      return doMDY;
  }
}

TFormatSettings FormatSettingsFromLocaleInfo(const TLocaleInfo& Info) {
  TFormatSettings S;
  S.DecimalSeparator = IsOneCharacter(Info.DecimalPoint) ? Info.DecimalPoint : ".";
  // The "C" locale groups no digits; a currency text may still, so fall back to the
  // monetary separator, then to whichever of "," and "." is not the decimal separator.
  S.ThousandSeparator = ",";
  // A candidate equal to the decimal separator is passed over, since grouped text would then be
  // ambiguous.
  for (const std::string* Candidate : {&Info.ThousandsSep, &Info.MonThousandsSep}) {
    if (IsOneCharacter(*Candidate) && *Candidate != S.DecimalSeparator) {
      S.ThousandSeparator = *Candidate;
      break;
    }
  }
  if (S.ThousandSeparator == S.DecimalSeparator) S.ThousandSeparator = ".";
  S.CurrencyString = Info.CurrencySymbol;
  // The upper limit matches the one FloatToStrF puts on the number of decimals.
  S.CurrencyDecimals = Info.FracDigits >= 0 && Info.FracDigits <= 18 ? Info.FracDigits : 2;
  S.TimeAMString = Info.AmString;
  S.TimePMString = Info.PmString;
  // The locale formats come last, because TimeFormatFromLocale reads the AM and PM strings
  // assigned above.
  DateFormatFromLocale(Info.DateFormat, S);
  TimeFormatFromLocale(Info, S);
  return S;
}

TFormatSettings TFormatSettings::Create(const std::string& LocaleName) {
  locale_t Loc;
  if (LocaleName.empty()) {
    // Category by category, so that one locale that is not installed costs only its own.
    Loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    for (int Mask : {LC_CTYPE_MASK, LC_NUMERIC_MASK, LC_MONETARY_MASK, LC_TIME_MASK}) {
      // On success newlocale takes over the locale passed as base, so just the new handle may be
      // used afterwards. On failure the base is untouched and goes on to the next category.
      if (locale_t Next = newlocale(Mask, "", Loc)) Loc = Next;
    }
  } else {
    Loc = newlocale(LC_ALL_MASK, LocaleName.c_str(), static_cast<locale_t>(0));
    if (Loc == static_cast<locale_t>(0))
      throw Exception("The locale " + Quoted(LocaleName) + " is not installed");
  }
  // Not even the "C" locale could be made, so the built-in defaults serve.
  if (Loc == static_cast<locale_t>(0)) return TFormatSettings();
  const TLocaleInfo Info = ReadLocaleInfo(Loc);
  freelocale(Loc);
  return FormatSettingsFromLocaleInfo(Info);
}

void GetFormatSettings() {
  FormatSettings = TFormatSettings::Create();
}

// -----------------------------------------------------------------------------------------------
// Conversions

std::int32_t StrToInt(const std::string& S) {
  // Leading blanks and one sign are accepted. Blanks behind the digits are not, in contrast to
  // StrToFloat.
  std::size_t I = S.find_first_not_of(' ');
  if (I == std::string::npos) ConvertError(S, "integer value");
  const bool Negative = S[I] == '-';
  if (S[I] == '-' || S[I] == '+') ++I;
  if (I >= S.size()) ConvertError(S, "integer value");
  std::int64_t Value = 0;
  for (; I < S.size(); ++I) {
    if (!IsDigit(S[I])) ConvertError(S, "integer value");
    Value = Value * 10 + (S[I] - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is. One
    // more than INT32_MAX is let through because -2147483648 is valid; without a minus sign the
    // test after the loop refuses it.
    if (Value > std::int64_t{INT32_MAX} + 1) ConvertError(S, "integer value");
  }
  if (Negative) Value = -Value;
  if (Value > INT32_MAX) ConvertError(S, "integer value");
  return static_cast<std::int32_t>(Value);
}

// Rewrites the text in a fixed notation and leaves the arithmetic to the C library. With "," as
// decimal separator, "-1,5" becomes "-1.5e0". Thousand separators are not accepted.
double StrToFloat(const std::string& S) {
  const std::string& Dec = FormatSettings.DecimalSeparator;
  std::size_t I = S.find_first_not_of(' ');
  if (I == std::string::npos) ConvertError(S, "floating point value");
  std::string Plain;  // the same number in the "C" locale's notation
  if (S[I] == '-' || S[I] == '+') Plain += S[I++];
  bool Mantissa = false, Point = false;
  std::string IntegerPart, FractionPart;
  while (I < S.size()) {
    if (IsDigit(S[I])) {
      (Point ? FractionPart : IntegerPart) += S[I++];
      Mantissa = true;
    } else if (!Point && !Dec.empty() && S.compare(I, Dec.size(), Dec) == 0) {
      // The separator counts as a mantissa by itself, so "." reads as 0 and ".5" as 0.5.
      Point = Mantissa = true;
      I += Dec.size();
    } else {
      break;
    }
  }
  if (!Mantissa) ConvertError(S, "floating point value");
  Plain += (IntegerPart.empty() ? "0" : IntegerPart) + "." + FractionPart + "e";
  if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
    ++I;
    if (I < S.size() && (S[I] == '-' || S[I] == '+')) Plain += S[I++];
    std::string Exponent;
    while (I < S.size() && IsDigit(S[I])) Exponent += S[I++];
    // An "E" without digits behind it means an exponent of zero.
    Plain += Exponent.empty() ? "0" : Exponent;
  } else {
    Plain += "0";
  }
  if (S.find_first_not_of(' ', I) != std::string::npos) ConvertError(S, "floating point value");
  errno = 0;
  // Plain strtod would expect the decimal point of the current locale, but the text was built with
  // ".".
  const double Value = strtod_l(Plain.c_str(), nullptr, CLocale());
  // Underflow gives a tiny value or zero, which is fine; overflow is not.
  if (errno == ERANGE && std::isinf(Value)) ConvertError(S, "floating point value");
  return Value;
}

// The whole text has to be a date apart from blanks around it, so a date followed by a time is
// refused here.
TDateTime StrToDate(const std::string& S) {
  TScanner Sc(S);
  TDateTime Date;
  if (!ScanDate(Sc, FormatSettings, Date)) ConvertError(S, "date");
  Sc.SkipBlanks();
  if (!Sc.AtEnd()) ConvertError(S, "date");
  return Date;
}

TDateTime StrToTime(const std::string& S) {
  TScanner Sc(S);
  TDateTime Time;
  if (!ScanTime(Sc, FormatSettings, Time)) ConvertError(S, "time");
  Sc.SkipBlanks();
  if (!Sc.AtEnd()) ConvertError(S, "time");
  return Time;
}

// Tries a date, then a date followed by a time, and last a time alone. A time without a date is
// returned as a bare fraction, which stands for that time on day zero.
TDateTime StrToDateTime(const std::string& S) {
  TDateTime Date, Time = 0;
  TScanner Sc(S);
  if (ScanDate(Sc, FormatSettings, Date)) {
    // At least one blank must separate the two parts. ScanDate leaves such blanks unread for this
    // test.
    const bool Blank = Sc.SkipBlanks();
    if (Sc.AtEnd()) return Date;
    if (Blank && ScanTime(Sc, FormatSettings, Time)) {
      Sc.SkipBlanks();
      if (Sc.AtEnd()) return ComposeDateTime(Date, Time);
    }
  }
  // Starts again from the beginning, as the first scanner may have moved. "12:30" gets here when
  // ":" is not the date separator.
  TScanner TimeOnly(S);
  if (ScanTime(TimeOnly, FormatSettings, Time)) {
    TimeOnly.SkipBlanks();
    if (TimeOnly.AtEnd()) return Time;
  }
  ConvertError(S, "date and time");
}

// Drops the fraction toward zero, so -1.7 gives -1. The range test is written as a negated
// condition so that NaN, for which both comparisons are false, is refused too.
std::int64_t Trunc(double X) {
  // The 64-bit range is [-2^63, 2^63); both bounds are exact in a double.
  if (!(X >= -9223372036854775808.0 && X < 9223372036854775808.0)) {
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%g", X);
    throw EInvalidOp(std::string("Invalid floating point operation: Trunc(") + Buf + ")");
  }
  return static_cast<std::int64_t>(X);
}

// Changes A to Z and no other byte, so UTF-8 sequences stay intact and the length is the same;
// FormatDateTimeText relies on that for its shared index.
std::string LowerCase(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return R;
}

std::string IntToStr(std::int64_t Value) {
  return std::to_string(Value);
}

// Digits means different things: the least number of exponent digits for ffExponent and ffGeneral,
// the number of decimals for the others. NaN and infinities are answered first, since ToDecimal
// needs digits to work on.
std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  const TFormatSettings& Fs = FormatSettings;
  Precision = std::clamp(Precision, 1, MaxFloatPrecision);
  // Rounding to Precision first hides the binary error of the value: 1.005 with Precision 15 gives
  // the digits 1005 and zeros, so two decimals show 1.01 although the stored double is slightly
  // below 1.005.
  const TDecimal Dec = ToDecimal(Value, Precision);
  switch (Format) {
    case ffExponent:
      return ExponentText(Dec, std::clamp(Digits, 0, 4), false, Fs);
    case ffGeneral:
      return GeneralText(Dec, Precision, std::clamp(Digits, 0, 4), Fs);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      // Too many integral digits to show them all: the exponent form, as ffGeneral gives it.
      if (Dec.Exponent > Precision) return ExponentText(Dec, 0, true, Fs);
      bool Negative;
      const std::string Number =
          FixedDigits(Dec, std::clamp(Digits, 0, 18), Format != ffFixed, Fs, Negative);
      // The sign goes before the currency string: -1234.5 with two decimals, "$" and English
      // separators gives "-$1,234.50".
      const std::string Sign = Negative ? "-" : "";
      return Format == ffCurrency ? Sign + Fs.CurrencyString + Number : Sign + Number;
    }
  }
  return {};
}

std::string DateTimeToStr(TDateTime DateTime) {
  std::int64_t Day, MSecOfDay;
  SplitDateTime(DateTime, Day, MSecOfDay);
  std::string Text = FormatDateTimeText(FormatSettings.ShortDateFormat, DateTime, FormatSettings);
  // At midnight the date stands alone. The test uses the value rounded to the millisecond, so a
  // tiny error in the fraction does not bring up a time of zero.
  if (MSecOfDay != 0)
    Text += " " + FormatDateTimeText(FormatSettings.LongTimeFormat, DateTime, FormatSettings);
  return Text;
}

std::string DateToStr(TDateTime DateTime) {
  return FormatDateTimeText(FormatSettings.ShortDateFormat, DateTime, FormatSettings);
}

std::string TimeToStr(TDateTime DateTime) {
  return FormatDateTimeText(FormatSettings.LongTimeFormat, DateTime, FormatSettings);
}

TDateTime Now() {
  timespec Ts;
  // The clock gives universal time; localtime_r turns it into local time in a buffer of the
  // caller, not in one shared between threads.
  clock_gettime(CLOCK_REALTIME, &Ts);
  tm Local;
  localtime_r(&Ts.tv_sec, &Local);
  TDateTime Date, Time;
  TryEncodeDate(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Date);
  // A leap second shows as the 59th.
  TryEncodeTime(Local.tm_hour, Local.tm_min, std::min(Local.tm_sec, 59),
                static_cast<int>(Ts.tv_nsec / 1000000), Time);
  return ComposeDateTime(Date, Time);
}

// The throwing form of TryEncodeDate, for callers that hold separate numbers instead of text.
TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime R;
  if (!TryEncodeDate(Year, Month, Day, R))
    throw EConvertError("Invalid argument to date encode: " + std::to_string(Year) + "-" +
                        std::to_string(Month) + "-" + std::to_string(Day));
  return R;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime R;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, R))
    throw EConvertError("Invalid argument to time encode: " + std::to_string(Hour) + ":" +
                        std::to_string(Min) + ":" + std::to_string(Sec) + "." +
                        std::to_string(MSec));
  return R;
}

// The time is split off first, so that it cannot shift the date before day zero: -1.25 is still 29
// December 1899.
void DecodeDate(TDateTime DateTime, int& Year, int& Month, int& Day) {
  std::int64_t D, MSecOfDay;
  SplitDateTime(DateTime, D, MSecOfDay);
  CivilFromDays(D + DayZero, Year, Month, Day);
}

// Ignores the day and its sign: 1.25 and -1.25 both give 6, 0, 0, 0.
void DecodeTime(TDateTime DateTime, int& Hour, int& Min, int& Sec, int& MSec) {
  std::int64_t D, MSecOfDay;
  SplitDateTime(DateTime, D, MSecOfDay);
  Hour = static_cast<int>(MSecOfDay / 3600000);
  Min = static_cast<int>(MSecOfDay / 60000 % 60);
  Sec = static_cast<int>(MSecOfDay / 1000 % 60);
  MSec = static_cast<int>(MSecOfDay % 1000);
}
