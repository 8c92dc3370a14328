/*
 * Converts between a typed field's text and the VALUE entry of an ini section. Both directions
 * first map the field's type to a value kind and leave fields of other types alone. Writing goes
 * from text to double to stored text; reading parses VALUE, compares it with what the text already
 * means, and sets the text only when they differ.
 */
#include "panel/TypedFields.h"

#include <optional>

#include "state/TypedValues.h"

namespace Tenax::panel {

namespace {

namespace st = Tenax::state;

std::optional<st::TValueKind> KindOf(TRestrictType Type) {
  switch (Type) {
    case rtFloat:
    case rtCurrency:
      return st::TValueKind::Number;
    case rtDate:
      return st::TValueKind::Date;
    case rtTime:
      return st::TValueKind::Time;
    case rtDateTime:
      return st::TValueKind::DateTime;
    default:
      return std::nullopt;
  }
}

st::TDateTimeParts PartsOf(TDateTime Value) {
  st::TDateTimeParts p;
  DecodeDate(Value, p.Year, p.Month, p.Day);
  DecodeTime(Value, p.Hour, p.Min, p.Sec, p.MSec);
  return p;
}

// The parts a kind keeps: a date has no time, a time no date.
st::TDateTimeParts Kept(st::TValueKind Kind, st::TDateTimeParts P) {
  if (Kind == st::TValueKind::Date) P.Hour = P.Min = P.Sec = P.MSec = 0;
  if (Kind == st::TValueKind::Time) {
    // Default-constructed parts supply one fixed date, so two times compare equal whatever day
    // their doubles carried.
    const st::TDateTimeParts none;
    P.Year = none.Year;
    P.Month = none.Month;
    P.Day = none.Day;
  }
  return P;
}

}  // namespace

void WriteTypedValue(TIniFile& Ini, const std::string& Section, const TEditFields& Field) {
  const std::optional<st::TValueKind> kind = KindOf(Field.RestrictToType());
  if (!kind) return;
  const std::optional<double> value = TypedTextValue(Field.RestrictToType(), Field.Text());
  if (!value) return;
  const std::optional<std::string> text =
      *kind == st::TValueKind::Number ? st::NumberValueText(*value)
                                      : st::DateTimeValueText(*kind, Kept(*kind, PartsOf(*value)));
  if (text) Ini.WriteString(Section, st::ValueKey, *text);
}

void ReadTypedValue(TIniFile& Ini, const std::string& Section, TEditFields& Field) {
  const TRestrictType type = Field.RestrictToType();
  const std::optional<st::TValueKind> kind = KindOf(type);
  if (!kind) return;
  const std::string stored = Ini.ReadString(Section, st::ValueKey, "");
  // A missing and an empty VALUE are treated alike: the field keeps its text.
  if (stored.empty()) return;
  const std::optional<double> shown = TypedTextValue(type, Field.Text());
  if (*kind == st::TValueKind::Number) {
    const std::optional<double> value = st::NumberFromValueText(stored);
    if (!value) throw Exception("The VALUE of " + Section + " is no number: " + stored);
    // Text that yields no value leaves shown empty, which differs from any number, so it is
    // replaced too.
    if (shown != value) Field.SetText(TypedValueText(type, *value));
    return;
  }
  const std::optional<st::TDateTimeParts> parts = st::DateTimeFromValueText(*kind, stored);
  if (!parts) throw Exception("The VALUE of " + Section + " is no date or time: " + stored);
  if (shown && Kept(*kind, PartsOf(*shown)) == *parts) return;
  const TDateTime date =
      *kind == st::TValueKind::Time ? 0 : EncodeDate(parts->Year, parts->Month, parts->Day);
  // For 1899-12-29 06:00 the date is -1 and the time 0.25, so the result is -1 - 0.25 = -1.25.
  // Adding would give -0.75, which means 18:00 on 1899-12-30.
  const TDateTime time = EncodeTime(parts->Hour, parts->Min, parts->Sec, parts->MSec);
  // Before 1899-12-30 the day is negative and the time still counts forward from midnight.
  Field.SetText(TypedValueText(type, date < 0 ? date - time : date + time));
}

}  // namespace Tenax::panel
