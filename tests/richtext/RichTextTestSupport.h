#pragma once
// Helpers of the rich-text tests: reading RTF into a document and describing what came out.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <string>
#include <string_view>

#include "richtext/RichText_p.h"

namespace rtftest {

// The document's text: paragraphs joined by "\n", line breaks as U+2028, as UTF-8.
inline std::string Text(const QTextDocument& Document) {
  QString out;
  for (QTextBlock b = Document.begin(); b.isValid(); b = b.next()) {
    if (b != Document.begin()) out += u'\n';
    out += b.text();
  }
  return out.toStdString();
}

inline std::string ReadText(std::string_view Rtf) {
  QTextDocument document;
  richtext::ReadRtf(Rtf, document);
  return Text(document);
}

// The format of the first character of the first occurrence of Needle (UTF-8).
inline QTextCharFormat FormatAt(const QTextDocument& Document, const std::string& Needle) {
  const QTextCursor found = Document.find(QString::fromStdString(Needle));
  if (found.isNull()) return {};
  QTextCursor c(const_cast<QTextDocument*>(&Document));
  c.setPosition(found.selectionStart() + 1);
  return c.charFormat();
}

inline QTextBlockFormat BlockAt(const QTextDocument& Document, const std::string& Needle) {
  return Document.find(QString::fromStdString(Needle)).blockFormat();
}

// Resolved formatting of a run, in one comparable line: family, points, flags, colour.
inline std::string Describe(const QTextCharFormat& Format, const QFont& Default) {
  const QFont f = Format.font().resolve(Default);
  std::string s = f.family().toStdString() + " " + QString::number(f.pointSizeF()).toStdString();
  if (f.weight() >= QFont::DemiBold) s += " b";
  if (f.italic()) s += " i";
  if (Format.underlineStyle() != QTextCharFormat::NoUnderline)
    s += " u" + std::to_string(Format.underlineStyle());
  if (f.strikeOut()) s += " s";
  if (Format.foreground().style() != Qt::NoBrush)
    s += " " + Format.foreground().color().name().toStdString();
  return s;
}

// Everything the RTF writer keeps: per paragraph its alignment and margins, per run its text and
// resolved formatting, and the size of an empty paragraph's mark.
inline std::string Dump(const QTextDocument& Document) {
  std::string out;
  for (QTextBlock b = Document.begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat bf = b.blockFormat();
    out += "[" + std::to_string(int(bf.alignment() & Qt::AlignHorizontal_Mask)) + " " +
           std::to_string(qRound(bf.leftMargin())) + " " +
           std::to_string(qRound(bf.rightMargin())) + " " +
           std::to_string(qRound(bf.textIndent())) + "]";
    if (b.text().isEmpty()) out += "<" + Describe(b.charFormat(), Document.defaultFont()) + ">";
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      out += "{" + Describe(f.charFormat(), Document.defaultFont()) + "}" + f.text().toStdString();
    }
    out += "\n";
  }
  return out;
}

}  // namespace rtftest
