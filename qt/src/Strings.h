#pragma once
// The one seam between Qt's strings and the UTF-8 std::string of the layers below (the INI
// accessor, the state rules, the users, the text rules): every text of the Qt face crosses here.
#include <QString>
#include <string>
#include <string_view>

#include "controls/TextQt_p.h"

namespace Tenax::detail {

// Appends text as UTF-8 (ASCII, the most frequent, in one pass without a byte array).
inline void appendStd(std::string& out, const QString& text) {
  AppendUtf8(out, text);
}

inline std::string toStd(const QString& text) {
  std::string out;
  appendStd(out, text);
  return out;
}

inline QString fromStd(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace Tenax::detail
