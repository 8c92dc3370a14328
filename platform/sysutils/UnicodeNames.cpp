// Unicode rules for names, from Qt's tables: normal forms and case folding are far beyond what
// the plain C++ of the conversions could carry.
#include <QString>
#include <QStringDecoder>

#include "sysutils/SysUtils.h"

namespace {

bool DecodeUtf8(const std::string& S, QString& Out) {
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  Out = decode(QByteArrayView(S.data(), static_cast<qsizetype>(S.size())));
  return !decode.hasError();
}

bool IsAscii(const std::string& S) {
  for (const char c : S)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string NormalizedNFC(const std::string& S) {
  if (IsAscii(S)) return S;
  QString text;
  if (!DecodeUtf8(S, text)) return S;
  return text.normalized(QString::NormalizationForm_C).toStdString();
}

std::string NameKey(const std::string& S) {
  if (IsAscii(S)) return LowerCase(S);
  QString text;
  if (!DecodeUtf8(S, text)) return LowerCase(S);
  // Folding may decompose ("ǰ"), so the form is settled again after it.
  return text.normalized(QString::NormalizationForm_C)
      .toCaseFolded()
      .normalized(QString::NormalizationForm_C)
      .toStdString();
}
