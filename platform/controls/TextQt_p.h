#pragma once
// Texts between Qt and the layer's UTF-8 strings, for the controls and the Qt face alike.
#include <QString>
#include <string>

inline QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Appends Text as UTF-8. Most texts read from widgets are ASCII: narrowed in one pass, without
// the intermediate byte array of a UTF-8 conversion (a grid's save reads every cell).
inline void AppendUtf8(std::string& Out, const QString& Text) {
  const qsizetype n = Text.size();
  const auto* p = reinterpret_cast<const char16_t*>(Text.constData());
  const std::size_t at = Out.size();
  Out.resize(at + static_cast<std::size_t>(n));
  for (qsizetype i = 0; i < n; ++i) {
    if (p[i] >= 0x80) {
      Out.resize(at);
      Out += Text.toStdString();
      return;
    }
    Out[at + static_cast<std::size_t>(i)] = static_cast<char>(p[i]);
  }
}

inline std::string S(const QString& s) {
  std::string out;
  AppendUtf8(out, s);
  return out;
}
