#pragma once
// Rich Text Format reading and writing for rich-edit documents.
#include <QTextDocument>
#include <string>
#include <string_view>

namespace richtext {
std::string WriteRtf(const QTextDocument& Document);
void ReadRtf(std::string_view Rtf, QTextDocument& Document);
bool LooksLikeRtf(std::string_view Bytes);
}  // namespace richtext
