/*
 * Turns numbers and date parts into text and back with no locale involved. The date readers share
 * one cursor, Pos: Digits and Char move it only on a match, so the calls chain with && from left
 * to right, and the public reader accepts a text only when the cursor stops at its end. Writers
 * and readers apply the same range checks, so a date or time written here also reads back.
 */
#include "state/TypedValues.h"

#include <charconv>
#include <cmath>

namespace Tenax::state {

namespace {

// The month is checked before it indexes days. February gains a day in leap years: 2024-02-29
// passes (28 + 1), 1900-02-29 fails, as 1900 divides by 100 but not by 400.
bool ValidDate(int Y, int M, int D) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Y < 1 || Y > 9999 || M < 1 || M > 12 || D < 1) return false;
  const bool leap = (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
  return D <= days[M - 1] + (M == 2 && leap);
}

bool ValidTime(int H, int N, int S, int MS) {
  return H >= 0 && H < 24 && N >= 0 && N < 60 && S >= 0 && S < 60 && MS >= 0 && MS < 1000;
}

void Put(std::string& Out, int Value, int Width) {
  std::string digits = std::to_string(Value);
  if (static_cast<int>(digits.size()) < Width) Out.append(Width - digits.size(), '0');
  Out += digits;
}

// Exactly Width digits at Pos, then Pos moves past them.
bool Digits(std::string_view Text, std::size_t& Pos, int Width, int& Value) {
  if (Pos + Width > Text.size()) return false;
  Value = 0;
  // A failure leaves Pos where it was, but Value may hold part of the number: "20x6" stops with
  // 20.
  for (int i = 0; i < Width; ++i) {
    const char c = Text[Pos + i];
    if (c < '0' || c > '9') return false;
    Value = Value * 10 + (c - '0');
  }
  Pos += Width;
  return true;
}

bool Char(std::string_view Text, std::size_t& Pos, char C) {
  if (Pos >= Text.size() || Text[Pos] != C) return false;
  ++Pos;
  return true;
}

bool ReadDate(std::string_view Text, std::size_t& Pos, TDateTimeParts& P) {
  return Digits(Text, Pos, 4, P.Year) && Char(Text, Pos, '-') && Digits(Text, Pos, 2, P.Month) &&
         Char(Text, Pos, '-') && Digits(Text, Pos, 2, P.Day) && ValidDate(P.Year, P.Month, P.Day);
}

bool ReadTime(std::string_view Text, std::size_t& Pos, TDateTimeParts& P) {
  if (!(Digits(Text, Pos, 2, P.Hour) && Char(Text, Pos, ':') && Digits(Text, Pos, 2, P.Min) &&
        Char(Text, Pos, ':') && Digits(Text, Pos, 2, P.Sec)))
    return false;
  P.MSec = 0;
  // The time ends every form that has one, so whatever follows the seconds must be a dot and three
  // digits: ".250" is read, ".25" is refused.
  if (Pos < Text.size() && (!Char(Text, Pos, '.') || !Digits(Text, Pos, 3, P.MSec))) return false;
  return ValidTime(P.Hour, P.Min, P.Sec, P.MSec);
}

}  // namespace

std::optional<std::string> NumberValueText(double Value) {
  if (!std::isfinite(Value)) return std::nullopt;
  char buffer[64];
  // Without a precision to_chars writes the shortest text that reads back as the same double; it
  // adds no terminating null, so end marks the length.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, Value);
  if (error != std::errc()) return std::nullopt;
  return std::string(buffer, end);
}

std::optional<double> NumberFromValueText(std::string_view Text) {
  // from_chars takes "inf" and "nan", which no finite value writes, and no leading "+".
  if (Text.empty() || Text.find_first_not_of("0123456789.eE+-") != std::string_view::npos ||
      Text[0] == '+')
    return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  // from_chars stops at the first character it cannot use: "1.5-2" ends after "1.5" and is refused
  // by the end test.
  if (error != std::errc() || end != Text.data() + Text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<std::string> DateTimeValueText(TValueKind Kind, const TDateTimeParts& P) {
  std::string out;
  if (Kind == TValueKind::Date || Kind == TValueKind::DateTime) {
    if (!ValidDate(P.Year, P.Month, P.Day)) return std::nullopt;
    Put(out, P.Year, 4);
    out += '-';
    Put(out, P.Month, 2);
    out += '-';
    Put(out, P.Day, 2);
  }
  if (Kind == TValueKind::DateTime) out += 'T';
  if (Kind == TValueKind::Time || Kind == TValueKind::DateTime) {
    if (!ValidTime(P.Hour, P.Min, P.Sec, P.MSec)) return std::nullopt;
    Put(out, P.Hour, 2);
    out += ':';
    Put(out, P.Min, 2);
    out += ':';
    Put(out, P.Sec, 2);
    if (P.MSec) {
      out += '.';
      Put(out, P.MSec, 3);
    }
  }
  // A Number passes both blocks above untouched; without this it would return an empty text as a
  // success.
  if (Kind == TValueKind::Number) return std::nullopt;
  return out;
}

std::optional<TDateTimeParts> DateTimeFromValueText(TValueKind Kind, std::string_view Text) {
  TDateTimeParts p;
  std::size_t pos = 0;
  bool ok = false;
  switch (Kind) {
    case TValueKind::Date:
      ok = ReadDate(Text, pos, p);
      break;
    case TValueKind::Time:
      ok = ReadTime(Text, pos, p);
      break;
    case TValueKind::DateTime:
      ok = ReadDate(Text, pos, p) && Char(Text, pos, 'T') && ReadTime(Text, pos, p);
      break;
    case TValueKind::Number:
      break;
  }
  if (!ok || pos != Text.size()) return std::nullopt;
  return p;
}

}  // namespace Tenax::state
