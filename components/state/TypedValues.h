#pragma once
// A typed value in a form no locale changes: what a state file keeps beside a typed field's text,
// so that a file saved under one locale means the same under another ("1234,5" of a German
// desktop is 1234.5 everywhere; "02/01/2026" of an American one is the 1st of February, not the
// 2nd of January). Plain functions over values; the panel converts to and from the text a locale
// shows.
//  - a number: a dot decimal, the shortest text that reads back as the same double ("1234.5",
//    "-0.25", "1e+20");
//  - a date, time, or date and time: ISO 8601, "2026-02-01", "13:05:00" or "13:05:00.250",
//    "2026-02-01T13:05:00"; years 1 to 9999, milliseconds only when there are some.
#include <optional>
#include <string>
#include <string_view>

#include "tenax/tenaxstate_export.h"

namespace Tenax::state {

// The key beside TEXT.
inline constexpr const char* ValueKey = "VALUE";

enum class TValueKind { Number, Date, Time, DateTime };

// The parts of a date and time; a date's time parts and a time's date parts are not written.
struct TDateTimeParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Min = 0, Sec = 0, MSec = 0;
  bool operator==(const TDateTimeParts&) const = default;
};

// Nothing for a number that is not finite.
TENAX_STATE_EXPORT std::optional<std::string> NumberValueText(double Value);
// Nothing for a text that is not that form exactly (a comma, a blank, "inf", a leading "+").
TENAX_STATE_EXPORT std::optional<double> NumberFromValueText(std::string_view Text);

// Kind is Date, Time or DateTime; nothing for parts outside the ranges above.
TENAX_STATE_EXPORT std::optional<std::string> DateTimeValueText(TValueKind Kind,
                                                                const TDateTimeParts& Parts);
// Nothing for a text that is not that form exactly, or names no day or time (a 30th of February,
// 24:00).
TENAX_STATE_EXPORT std::optional<TDateTimeParts> DateTimeFromValueText(TValueKind Kind,
                                                                       std::string_view Text);

}  // namespace Tenax::state
