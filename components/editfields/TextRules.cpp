#include "editfields/TextRules.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>

#include "sysutils/SysUtils.h"

namespace {

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

bool IsSign(char C) {
  return C == '+' || C == '-';
}

// Blanks are spaces only.
std::string TrimLeftBlanks(const std::string& S) {
  const std::size_t First = S.find_first_not_of(' ');
  return First == std::string::npos ? std::string() : S.substr(First);
}

std::string TrimBlanks(const std::string& S) {
  std::string T = TrimLeftBlanks(S);
  T.erase(T.find_last_not_of(' ') + 1);
  return T;
}

// Characters, not bytes: the separators and the currency symbol may take several bytes.
std::size_t Utf8Length(const std::string& S) {
  return static_cast<std::size_t>(
      std::count_if(S.begin(), S.end(), [](char C) { return (C & 0xC0) != 0x80; }));
}

bool StartsAt(const std::string& S, std::size_t Pos, const std::string& Part) {
  return !Part.empty() && S.compare(Pos, Part.size(), Part) == 0;
}

// Letters and digits make words; every other character separates them. Bytes of multi-byte
// characters count as letters, so that words in any script stay whole.
bool IsWordChar(char C) {
  const auto U = static_cast<unsigned char>(C);
  return U >= 0x80 || IsDigit(C) || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// Whether Text is one word and equals, in any letter case, one of the words of List. Users
// write lists as "Yes;No", "Yes, No", "Yes/No" or "Yes No": any run of other characters
// separates.
bool IsWordOf(const std::string& Text, const std::string& List) {
  if (Text.empty() || !std::all_of(Text.begin(), Text.end(), IsWordChar)) return false;
  const std::string Wanted = LowerCase(Text);
  std::size_t Start = 0;
  while (Start < List.size()) {
    while (Start < List.size() && !IsWordChar(List[Start])) ++Start;
    std::size_t End = Start;
    while (End < List.size() && IsWordChar(List[End])) ++End;
    if (End - Start == Wanted.size() && LowerCase(List.substr(Start, End - Start)) == Wanted)
      return true;
    Start = End;
  }
  return false;
}

// True when the text may stay; the conversions that follow the tests raise for the rest.
bool TextIsValid(TRestrictType Type, const std::string& S, const std::string& DisplayValues,
                 bool EmptyTextOK) {
  if (S.empty()) return EmptyTextOK;
  // The conversions' values are not wanted: they are a second test, through their errors.
  switch (Type) {
    case rtNone:
    case rtString:
      return true;
    case rtSmallint:
      if (!IsValidInteger(S, true, EmptyTextOK)) return false;
      StrToInt(S);
      return true;
    case rtInteger:
      if (!IsValidInteger(S, false, EmptyTextOK)) return false;
      Trunc(StrToFloat(S));
      return true;
    case rtBoolean:
      return IsBooleanWord(S, DisplayValues);
    case rtFloat:
      if (!IsValidFloat(S, EmptyTextOK)) return false;
      StrToFloat(S);
      return true;
    case rtCurrency:
      return IsValidCurrency(S, EmptyTextOK);
    case rtDate:
      StrToDate(S);
      return true;
    case rtTime:
      StrToTime(S);
      return true;
    case rtDateTime:
      StrToDateTime(S);
      return true;
  }
  return true;
}

}  // namespace

bool IsBooleanWord(const std::string& S, const std::string& DisplayValues) {
  // Whole words only: a fragment ("e" of "Yes;No") or a text holding a separator ("t;true",
  // "yes no") is no truth word. The text is neither trimmed nor rewritten.
  return IsWordOf(S, DisplayValues.empty() ? DefaultBooleanWords : DisplayValues);
}

bool IsValidInteger(const std::string& S, bool SmallInt, bool EmptyTextOK) {
  std::string T = TrimBlanks(S);
  if (T.empty()) return EmptyTextOK;
  bool Negative = false;
  if (IsSign(T[0])) {
    Negative = T[0] == '-';
    T.erase(0, 1);
  }
  if (T.empty()) return false;
  // Limits compared as text, digit by digit; leading zeros count toward the length. The
  // negative limit is one more than the positive one, so that each type's smallest value
  // (-2147483648, -32768) is accepted.
  if (T.size() > 10) return false;
  if (T.size() == 10 && T >= "2147483648" && !(Negative && T == "2147483648")) return false;
  if (SmallInt) {
    if (T.size() > 5) return false;
    if (T.size() == 5 && T > "32767" && !(Negative && T == "32768")) return false;
  }
  return std::all_of(T.begin(), T.end(), IsDigit);
}

bool IsValidFloat(const std::string& S, bool EmptyTextOK) {
  std::string T = TrimLeftBlanks(S);  // blanks at the end are left to the scan
  if (T.empty()) return EmptyTextOK;
  if (IsSign(T[0])) T.erase(0, 1);
  if (T.empty()) return false;
  for (const char E : {'E', 'e'}) {
    const std::size_t At = T.find(E);
    if (At != std::string::npos && At == T.size() - 1) return false;
  }
  // The locale's decimal separator, so that a fraction can be typed where it is the comma.
  const std::string& Point = FormatSettings.DecimalSeparator;
  bool PointSeen = false, ExponentSeen = false, BlankSeen = false;
  for (std::size_t I = 0; I < T.size();) {
    const char C = T[I];
    if (C == ' ') {
      BlankSeen = true;
      ++I;
    } else if (StartsAt(T, I, Point)) {
      if (PointSeen || ExponentSeen || BlankSeen) return false;
      PointSeen = true;
      I += Point.size();
    } else if (C == 'E' || C == 'e') {
      if (ExponentSeen) return false;
      ExponentSeen = true;
      if (I + 1 >= T.size() || !(IsSign(T[I + 1]) || IsDigit(T[I + 1]))) return false;
      BlankSeen = false;
      I += 2;  // the sign or digit after the letter goes with it
    } else if (IsDigit(C)) {
      if (BlankSeen) return false;
      ++I;
    } else {
      return false;
    }
  }
  return true;
}

bool IsValidCurrency(const std::string& S, bool EmptyTextOK) {
  const TFormatSettings& Fs = FormatSettings;
  std::string T = TrimBlanks(S);
  if (T.empty()) return EmptyTextOK;
  if (T[0] == '(') {
    if (T.size() < 2 || T.back() != ')' || T.find('-') != std::string::npos) return false;
    T = T.substr(1, T.size() - 2);
  }
  if (!Fs.CurrencyString.empty()) {
    const std::size_t At = T.find(Fs.CurrencyString);
    if (At != std::string::npos) T.erase(At, Fs.CurrencyString.size());
  }
  if (!T.empty()) {
    if (IsSign(T[0])) {
      T.erase(0, 1);
    } else if (IsSign(T.back())) {
      T.pop_back();
    }
  }
  // Digit groups: each separator is removed before the next is looked for, so that two
  // neighbouring separators must enclose exactly three digits, and the first one must stand
  // at least three characters before the decimal separator (without one, none is allowed).
  const std::string& Group = Fs.ThousandSeparator;
  const std::string& Point = Fs.DecimalSeparator;
  std::optional<std::size_t> Previous;
  for (std::size_t P; !Group.empty() && (P = T.find(Group)) != std::string::npos;) {
    const std::size_t D = Point.empty() ? std::string::npos : T.find(Point);
    if (D == std::string::npos || D < P + Group.size() ||
        Utf8Length(T.substr(P + Group.size(), D - P - Group.size())) < 3)
      return false;
    if (Previous && (P < *Previous || Utf8Length(T.substr(*Previous, P - *Previous)) != 3))
      return false;
    Previous = P;
    T.erase(P, Group.size());
  }
  if (T.empty()) return false;
  const std::size_t D = Point.empty() ? std::string::npos : T.find(Point);
  if (D != std::string::npos && Utf8Length(T.substr(D + Point.size())) >
                                    static_cast<std::size_t>(std::max(0, Fs.CurrencyDecimals)))
    return false;
  // Digits and at most one decimal separator; at least one digit, so that a lone separator
  // is no amount.
  bool PointSeen = false, DigitSeen = false;
  for (std::size_t I = 0; I < T.size();) {
    if (IsDigit(T[I])) {
      DigitSeen = true;
      ++I;
    } else if (!PointSeen && StartsAt(T, I, Point)) {
      PointSeen = true;
      I += Point.size();
    } else {
      return false;
    }
  }
  return DigitSeen;
}

bool IsValidTypedText(TRestrictType Type, const std::string& Text, const std::string& DisplayValues,
                      bool EmptyTextOK) {
  try {
    return TextIsValid(Type, Text, DisplayValues, EmptyTextOK);
  } catch (const Exception&) {
    // The conversions raise for what the tests let through; that is a refusal, not an error.
    return false;
  }
}

std::int32_t TextAsInteger(const std::string& Text) {
  const std::int64_t Value = Trunc(StrToFloat(Text));
  if (Value < INT32_MIN || Value > INT32_MAX)
    throw EInvalidOp("Invalid floating point operation: '" + Text +
                     "' is outside the Integer range");
  return static_cast<std::int32_t>(Value);
}

std::string IntegerText(std::int32_t Value) {
  return FloatToStrF(Value, ffFixed, 18, 0);
}

namespace {
// The amount of a text IsValidCurrency accepts: its symbol, groups and parentheses taken away.
double CurrencyValue(const std::string& S) {
  const TFormatSettings& Fs = FormatSettings;
  std::string T = TrimBlanks(S);
  bool Negative = false;
  if (!T.empty() && T[0] == '(') {
    Negative = true;
    T = T.substr(1, T.size() - 2);
  }
  if (!Fs.CurrencyString.empty())
    if (const std::size_t At = T.find(Fs.CurrencyString); At != std::string::npos)
      T.erase(At, Fs.CurrencyString.size());
  T = TrimBlanks(T);
  if (!T.empty() && IsSign(T.back())) {
    Negative = Negative != (T.back() == '-');
    T.pop_back();
  } else if (!T.empty() && IsSign(T[0])) {
    Negative = Negative != (T[0] == '-');
    T.erase(0, 1);
  }
  if (!Fs.ThousandSeparator.empty())
    for (std::size_t P; (P = T.find(Fs.ThousandSeparator)) != std::string::npos;)
      T.erase(P, Fs.ThousandSeparator.size());
  const double Value = StrToFloat(T);
  return Negative ? -Value : Value;
}
}  // namespace

std::optional<double> TypedTextValue(TRestrictType Type, const std::string& Text) {
  if (TrimBlanks(Text).empty() || !IsValidTypedText(Type, Text, "", false)) return std::nullopt;
  try {
    switch (Type) {
      case rtFloat:
        return StrToFloat(Text);
      case rtCurrency:
        return CurrencyValue(Text);
      case rtDate:
        return StrToDate(Text);
      case rtTime:
        return StrToTime(Text);
      case rtDateTime:
        return StrToDateTime(Text);
      default:
        return std::nullopt;
    }
  } catch (const Exception&) {
    return std::nullopt;
  }
}

std::string TypedValueText(TRestrictType Type, double Value) {
  switch (Type) {
    case rtFloat:
    case rtCurrency: {
      // The shortest digits that read back as the same value, with the locale's separator.
      char Buffer[64];
      const auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
      std::string Digits(Buffer, Error == std::errc() ? End : Buffer);
      const std::size_t Point = Digits.find('.');
      if (Type == rtCurrency && Digits.find('e') == std::string::npos) {
        const std::size_t Have = Point == std::string::npos ? 0 : Digits.size() - Point - 1;
        const auto Want = static_cast<std::size_t>(std::max(0, FormatSettings.CurrencyDecimals));
        if (Have < Want)
          Digits += (Point == std::string::npos ? "." : "") + std::string(Want - Have, '0');
      }
      if (const std::size_t At = Digits.find('.'); At != std::string::npos)
        Digits.replace(At, 1, FormatSettings.DecimalSeparator);
      return Digits;
    }
    case rtDate:
      return DateToStr(Value);
    case rtTime:
      return TimeToStr(Value);
    default:
      return DateTimeToStr(Value);
  }
}
