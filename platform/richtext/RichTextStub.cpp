// Placeholder until the reader and writer land: plain text.
#include "richtext/RichText_p.h"

namespace richtext {
std::string WriteRtf(const QTextDocument& Document) { return Document.toPlainText().toStdString(); }
void ReadRtf(std::string_view Rtf, QTextDocument& Document) {
  Document.setPlainText(QString::fromUtf8(Rtf.data(), static_cast<qsizetype>(Rtf.size())));
}
bool LooksLikeRtf(std::string_view Bytes) { return Bytes.substr(0, 5) == "{\\rtf"; }
}  // namespace richtext
