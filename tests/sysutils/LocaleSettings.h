#pragma once
// Two locales set through the format settings, so that tests do not depend on the locales
// installed on the machine: one with the full stop as decimal separator, one with the comma.
#include "sysutils/SysUtils.h"

inline TFormatSettings FullStopSettings() {
  TFormatSettings S;
  S.DecimalSeparator = ".";
  S.ThousandSeparator = ",";
  S.CurrencyString = "$";
  S.CurrencyDecimals = 2;
  S.ShortDateFormat = "m/d/yyyy";
  S.DateSeparator = "/";
  S.TimeSeparator = ":";
  S.TimeAMString = "AM";
  S.TimePMString = "PM";
  S.LongTimeFormat = "h:nn:ss ampm";
  return S;
}

inline TFormatSettings CommaSettings() {
  TFormatSettings S;
  S.DecimalSeparator = ",";
  S.ThousandSeparator = ".";
  S.CurrencyString = "€";
  S.CurrencyDecimals = 2;
  S.ShortDateFormat = "dd/mm/yyyy";
  S.DateSeparator = ".";
  S.TimeSeparator = ":";
  S.TimeAMString = "";
  S.TimePMString = "";
  S.LongTimeFormat = "hh:nn:ss";
  return S;
}

// Puts the given settings in place for its lifetime.
class TSettingsGuard {
 public:
  explicit TSettingsGuard(const TFormatSettings& Settings) : FSaved(FormatSettings) {
    FormatSettings = Settings;
  }
  ~TSettingsGuard() { FormatSettings = FSaved; }
  TSettingsGuard(const TSettingsGuard&) = delete;
  TSettingsGuard& operator=(const TSettingsGuard&) = delete;

 private:
  TFormatSettings FSaved;
};
