#pragma once
/// \file
/// The value types of the typed edit field and the tests its text must pass when the focus
/// leaves it. Plain functions over the type, the text and the field's options, so that every
/// field that restricts a text to a type checks it with this one code.
#include <cstdint>
#include <optional>
#include <string>

#include "tenax/tenax_export.h"

/// The value type of a field; one byte, in this order.
enum class TRestrictType : std::uint8_t {
  rtNone,
  rtString,
  rtSmallint,
  rtInteger,
  rtBoolean,
  rtFloat,
  rtCurrency,
  rtDate,
  rtTime,
  rtDateTime,
};
using enum TRestrictType;

/// Whether Text may stay in a field of Type when the focus leaves it. An empty text may stay as
/// EmptyTextOK says, whatever the type. DisplayValues: the Boolean words (see IsBooleanWord).
/// The conversions that follow the tests act as a second test; what they raise is a refusal,
/// never an error to the caller. Reads FormatSettings.
TENAX_EXPORT bool IsValidTypedText(TRestrictType Type, const std::string& Text,
                                   const std::string& DisplayValues, bool EmptyTextOK);

/// The text tests. A text of blanks only counts as empty, which is valid as EmptyTextOK says.
TENAX_EXPORT bool IsValidInteger(const std::string& S, bool SmallInt, bool EmptyTextOK);
/// A decimal number with the locale's separator, as StrToFloat reads it.
TENAX_EXPORT bool IsValidFloat(const std::string& S, bool EmptyTextOK);
/// A decimal number as IsValidFloat, which may carry the locale's currency symbol.
TENAX_EXPORT bool IsValidCurrency(const std::string& S, bool EmptyTextOK);
/// The truth words of a Boolean field without DisplayValues.
inline constexpr const char* DefaultBooleanWords = "t;true;f;false;y;yes;n;no;0;1";

/// Whether S is one of the words of DisplayValues (any letter case), separated by any
/// characters that are no letters or digits ("Yes;No", "Yes, No", "Yes/No"); with DisplayValues
/// empty, one of t, true, f, false, y, yes, n, no, 0 and 1.
TENAX_EXPORT bool IsBooleanWord(const std::string& S, const std::string& DisplayValues);

/// The typed accessors' conversions. A text as a 32-bit integer, truncated toward zero, whatever
/// the type: EConvertError for a text that is no number, EInvalidOp outside the range.
TENAX_EXPORT std::int32_t TextAsInteger(const std::string& Text);
/// An integer as the field writes it: digits and a leading "-", no grouping, no separator.
TENAX_EXPORT std::string IntegerText(std::int32_t Value);

/// The value a text of a number, date or time type stands for in the current locale
/// (FormatSettings): a number for rtFloat and rtCurrency (a currency symbol, digit groups and
/// parentheses allowed, as IsValidCurrency allows them), a TDateTime for rtDate, rtTime and
/// rtDateTime. Nothing for other types and for a text that is no valid value of the type.
TENAX_EXPORT std::optional<double> TypedTextValue(TRestrictType Type, const std::string& Text);
/// The value as a text of the type in the current locale, which TypedTextValue reads back as the
/// same value: a number with the locale's decimal separator and every digit it needs (a currency
/// amount with at least the locale's decimals, no symbol), a date by the short date format, a time
/// by the time format (to the second), a date and time as DateTimeToStr writes it.
TENAX_EXPORT std::string TypedValueText(TRestrictType Type, double Value);
