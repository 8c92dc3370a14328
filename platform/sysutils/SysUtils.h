#pragma once
/// \file
/// Run-time conversions between texts and numbers, dates and times, and the locale's format
/// settings they follow, and the Unicode rules names are compared by. The conversions are plain
/// C++, their settings read from the user's POSIX locale.
#include <cstdint>
#include <string>

#include "tenax/platform/core/Exceptions.h"
#include "tenax/tenaxplatform_export.h"

/// A point in time: whole days since 1899-12-30, plus the time of day as a fraction. Before
/// that day the integral part is negative and the fraction still counts forward from midnight
/// (-1.25 is 1899-12-29 06:00).
using TDateTime = double;

/// How the first number of a short date is read: the order of day, month and year.
enum class TDateOrder : std::uint8_t { doMDY, doDMY, doYMD };
using enum TDateOrder;

/// The locale-dependent settings of the conversions. Separators hold one character each, in
/// UTF-8 (possibly several bytes, as the narrow no-break space some locales group digits with).
///
/// ShortDateFormat and LongTimeFormat use the letters d, dd, m, mm, yy, yyyy (date) and h, hh,
/// n, nn (or m, mm after an hour), s, ss, z, zzz, ampm, am/pm, a/p (time); "/" stands for
/// DateSeparator and ":" for TimeSeparator; text in quotes is copied as it is. The date order
/// that StrToDate reads by is the order of the first d, m and y in ShortDateFormat.
struct TENAX_PLATFORM_EXPORT TFormatSettings {
  /// The decimal separator.
  std::string DecimalSeparator = ".";
  /// The separator between groups of three digits.
  std::string ThousandSeparator = ",";
  std::string CurrencyString;  ///< the currency symbol, possibly empty or several bytes ("€")
  /// The decimals of a currency amount.
  int CurrencyDecimals = 2;
  /// The short date format (see above).
  std::string ShortDateFormat = "mm/dd/yy";
  /// What "/" stands for in formats.
  std::string DateSeparator = "/";
  /// What ":" stands for in formats.
  std::string TimeSeparator = ":";
  /// The morning designator.
  std::string TimeAMString = "AM";
  /// The afternoon designator.
  std::string TimePMString = "PM";
  /// The time format (see above).
  std::string LongTimeFormat = "hh:nn:ss";

  /// The settings of a POSIX locale: "" is the user's locale as the environment names it
  /// (LC_ALL, LC_NUMERIC, LC_MONETARY, LC_TIME, LANG), where a category whose locale is not
  /// installed falls back to "C". A named locale that is not installed raises Exception.
  static TFormatSettings Create(const std::string& LocaleName = "");

  /// The order of day, month and year in ShortDateFormat.
  TDateOrder DateOrder() const;
};

/// The raw locale data the settings are derived from, as localeconv and nl_langinfo give it,
/// converted to UTF-8. Kept apart so that the derivation can be checked without the locale
/// being installed.
struct TLocaleInfo {
  std::string DecimalPoint;     ///< decimal_point
  std::string ThousandsSep;     ///< thousands_sep
  std::string MonThousandsSep;  ///< mon_thousands_sep
  std::string CurrencySymbol;   ///< currency_symbol
  int FracDigits = -1;          ///< frac_digits; negative when the locale leaves it unset
  std::string DateFormat;       ///< D_FMT, strftime style
  std::string TimeFormat;       ///< T_FMT
  std::string TimeFormatAmPm;   ///< T_FMT_AMPM, what %r in T_FMT stands for
  std::string AmString;         ///< AM_STR
  std::string PmString;         ///< PM_STR
};

/// The settings the raw locale data give.
TENAX_PLATFORM_EXPORT TFormatSettings FormatSettingsFromLocaleInfo(const TLocaleInfo& Info);

/// The settings every conversion below uses. Filled with the "C" locale's values until
/// GetFormatSettings runs; code and tests may assign to it directly.
TENAX_PLATFORM_EXPORT extern TFormatSettings FormatSettings;

/// Reads the user's locale into FormatSettings. The application calls it once at start.
TENAX_PLATFORM_EXPORT void GetFormatSettings();

/// Text to a 32-bit integer: leading blanks, an optional sign, decimal digits, nothing after.
/// Raises EConvertError "'<text>' is not a valid integer value" otherwise or on overflow.
TENAX_PLATFORM_EXPORT std::int32_t StrToInt(const std::string& S);

/// Text to a floating-point value: blanks around it, an optional sign, digits with at most one
/// DecimalSeparator (a lone separator counts as 0), then an optional exponent: "E" or "e", an
/// optional sign and digits, which may be absent. No digit grouping. Raises EConvertError
/// "'<text>' is not a valid floating point value" otherwise or when the value overflows.
TENAX_PLATFORM_EXPORT double StrToFloat(const std::string& S);

/// A date by the order of ShortDateFormat with DateSeparator between the numbers: three numbers,
/// or two (day and month, in the order the format gives them) meaning the current year. A year
/// of one or two digits is the one within 50 years of the current year (the current year - 50
/// up to the current year + 49). Blanks may stand around the numbers; one DateSeparator may
/// follow a full date. Raises EConvertError "'<text>' is not a valid date".
TENAX_PLATFORM_EXPORT TDateTime StrToDate(const std::string& S);

/// A time: hours, then optionally TimeSeparator and minutes, TimeSeparator and seconds,
/// DecimalSeparator and a fraction of a second; a morning or afternoon designator (TimeAMString
/// or TimePMString, or "AM" or "PM", any letter case) may come before or after, and makes the
/// hour a 12-hour one (1 to 12). Raises EConvertError "'<text>' is not a valid time".
TENAX_PLATFORM_EXPORT TDateTime StrToTime(const std::string& S);

/// A date, or a date followed by blanks and a time, or a time alone (on 1899-12-30).
/// Raises EConvertError "'<text>' is not a valid date and time".
TENAX_PLATFORM_EXPORT TDateTime StrToDateTime(const std::string& S);

/// The integral part, toward zero. Raises EInvalidOp when the value is not a number or lies
/// outside the 64-bit range.
TENAX_PLATFORM_EXPORT std::int64_t Trunc(double X);

/// The text with the letters A to Z lowered; every other byte kept.
TENAX_PLATFORM_EXPORT std::string LowerCase(const std::string& S);

/// The UTF-8 text in Unicode normal form C ("o" and a combining diaeresis become "ö"), the form
/// names are stored and compared in. Bytes that are not UTF-8 are returned as they are.
TENAX_PLATFORM_EXPORT std::string NormalizedNFC(const std::string& S);
/// What two names share when they differ only in Unicode normal form or case ("Zoë", "ZOË" and
/// "Zoe" with a combining diaeresis): NFC, folded case. Bytes that are not UTF-8 fold A to Z alone.
TENAX_PLATFORM_EXPORT std::string NameKey(const std::string& S);

/// The value in decimal, with a leading "-" when negative.
TENAX_PLATFORM_EXPORT std::string IntToStr(std::int64_t Value);

/// The forms of FloatToStrF.
enum class TFloatFormat : std::uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
using enum TFloatFormat;

/// A floating-point value as text, rounded to Precision significant digits (1 to 18):
/// - ffFixed: Digits decimals (0 to 18); no digit grouping; values with more than Precision
///   integral digits fall back to ffExponent;
/// - ffNumber: as ffFixed, with ThousandSeparator between groups of three;
/// - ffCurrency: as ffNumber, with the CurrencyString before the digits and a leading "-";
/// - ffExponent: "d.ddd" with Precision digits, "E", a sign and at least Digits (0 to 4)
///   exponent digits;
/// - ffGeneral: the shortest of fixed and exponent forms, without trailing zeros; the exponent
///   form when there are more than Precision integral digits or the value is below 0.00001.
/// Not-a-number and infinities give "NAN", "INF" and "-INF".
TENAX_PLATFORM_EXPORT std::string FloatToStrF(double Value, TFloatFormat Format, int Precision,
                                              int Digits);

/// The date by ShortDateFormat, then, unless the time is midnight, a blank and the time by
/// LongTimeFormat.
TENAX_PLATFORM_EXPORT std::string DateTimeToStr(TDateTime DateTime);
/// The date by ShortDateFormat.
TENAX_PLATFORM_EXPORT std::string DateToStr(TDateTime DateTime);
/// The time by LongTimeFormat.
TENAX_PLATFORM_EXPORT std::string TimeToStr(TDateTime DateTime);

/// The current local date and time.
TENAX_PLATFORM_EXPORT TDateTime Now();

/// Raise EConvertError for days or times that do not exist.
TENAX_PLATFORM_EXPORT TDateTime EncodeDate(int Year, int Month, int Day);
/// The time of day from its parts; EConvertError for a time that does not exist.
TENAX_PLATFORM_EXPORT TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
/// The year, month and day of DateTime.
TENAX_PLATFORM_EXPORT void DecodeDate(TDateTime DateTime, int& Year, int& Month, int& Day);
/// The hour, minute, second and millisecond of DateTime.
TENAX_PLATFORM_EXPORT void DecodeTime(TDateTime DateTime, int& Hour, int& Min, int& Sec, int& MSec);
