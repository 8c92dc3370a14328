/*
 * Fills text documents through a cursor, with two small helpers that turn short arguments into
 * character and paragraph formats. Documents() pairs a name with a function that fills a document
 * the caller owns, so one loop can run a test over the whole set. The caller should pass a new
 * document: the cursor-based builders insert at its start and do not clear it first.
 */
#pragma once
// Sample documents of the rich-text tests, built in code.
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rtftest {

// Flags: b bold, i italic, u underline, d dotted underline, w wavy underline, s strike-out.
inline QTextCharFormat Format(const char* Family, qreal Points, std::string_view Flags = "",
                              QColor Color = QColor()) {
  QTextCharFormat f;
  f.setFontFamilies(QStringList{QString::fromUtf8(Family)});
  f.setFontPointSize(Points);
  f.setFontWeight(Flags.find('b') != Flags.npos ? QFont::Bold : QFont::Normal);
  f.setFontItalic(Flags.find('i') != Flags.npos);
  // The first match wins in the order u, d, w, since a format holds a single underline style: "uw"
  // gives a plain underline.
  f.setUnderlineStyle(Flags.find('u') != Flags.npos   ? QTextCharFormat::SingleUnderline
                      : Flags.find('d') != Flags.npos ? QTextCharFormat::DotLine
                      : Flags.find('w') != Flags.npos ? QTextCharFormat::WaveUnderline
                                                      : QTextCharFormat::NoUnderline);
  f.setFontStrikeOut(Flags.find('s') != Flags.npos);
  // Without a colour the property stays unset, which is not the same as black.
  if (Color.isValid()) f.setForeground(Color);
  return f;
}

// First is relative to Left: Block(Qt::AlignLeft, 48, 24, -24) starts its first line at 48 - 24 =
// 24 and the others at 48, a hanging indent.
inline QTextBlockFormat Block(Qt::Alignment Align, qreal Left = 0, qreal Right = 0,
                              qreal First = 0) {
  QTextBlockFormat f;
  f.setAlignment(Align);
  f.setLeftMargin(Left);
  f.setRightMargin(Right);
  f.setTextIndent(First);
  return f;
}

// Paragraphs and formatting of every kind the writer keeps.
inline void MixedDocument(QTextDocument& d) {
  d.setDefaultFont(QFont("DejaVu Sans", 10));
  QTextCursor c(&d);
  c.insertText("Plain ");
  c.insertText("bold", Format("DejaVu Sans", 10, "b"));
  // Text inserted without a format takes the one at the cursor, so this space is bold, and the one
  // after "underlined" is underlined.
  c.insertText(" ");
  c.insertText("italic", Format("DejaVu Sans", 10, "i"));
  c.insertText(" ");
  c.insertText("underlined", Format("DejaVu Sans", 10, "u"));
  c.insertText(" ");
  c.insertText("struck", Format("DejaVu Sans", 10, "s"));
  c.insertText(" ");
  c.insertText("all", Format("DejaVu Sans", 10, "bius", QColor(0, 128, 0)));
  c.insertBlock(Block(Qt::AlignHCenter));
  c.insertText("Centred red serif 18", Format("Liberation Serif", 18, "", QColor(255, 0, 0)));
  c.insertBlock(Block(Qt::AlignRight));
  c.insertText("Right mono 7.5", Format("DejaVu Sans Mono", 7.5, "", QColor(0, 0, 255)));
  c.insertBlock(Block(Qt::AlignJustify));
  c.insertText("Justified text that goes on for a while so that it wraps somewhere.",
               Format("Liberation Sans", 11));
  // The second argument formats the paragraph's mark. Without it, as in the calls above, the mark
  // takes over the format at the cursor.
  c.insertBlock(Block(Qt::AlignLeft, 48, 24, -24), Format("DejaVu Sans", 10));
  c.insertText("Indented\tafter a tab", Format("DejaVu Sans", 10));
  // A line separator breaks the line but stays within the paragraph.
  c.insertText(QString(QChar::LineSeparator) + "second line", Format("DejaVu Sans", 10));
  c.insertBlock(Block(Qt::AlignLeft), Format("DejaVu Sans", 10));
  c.insertText("  leading spaces, then ", Format("DejaVu Sans", 10));
  // In RTF a digit or hyphen directly after a control word is read as its parameter, so "123" and
  // "-5 " show whether the writer separates them.
  c.insertText("123", Format("DejaVu Sans", 10, "b"));
  c.insertText("-5 ", Format("DejaVu Sans", 14, "d"));
  c.insertText("wavy", Format("DejaVu Sans", 14, "w"));
  // Backslash and braces are RTF syntax and must be escaped to survive as text.
  c.insertText(" \\ { } ; \" ? ", Format("DejaVu Sans", 10));
  c.insertBlock(Block(Qt::AlignLeft), Format("DejaVu Sans", 10));
  // The last two symbols take two UTF-16 units each, and the Hebrew and Arabic run right to left.
  c.insertText(QString::fromUtf8("café € Ελληνικά Русский 日本語 한국어 עברית العربية हिन्दी 😀 𝄞"),
               Format("DejaVu Sans", 10));
}

// Empty paragraphs first, between and last, each with the size of its mark.
inline void EmptyParagraphs(QTextDocument& d) {
  d.setDefaultFont(QFont("DejaVu Sans", 10));
  QTextCursor c(&d);
  // A new document already has one paragraph, so its mark is formatted in place instead of being
  // inserted.
  c.setBlockCharFormat(Format("DejaVu Sans", 20));
  c.insertBlock(Block(Qt::AlignLeft), Format("DejaVu Sans", 10));
  c.insertText("middle", Format("DejaVu Sans", 10));
  // Nothing is typed before the next insertBlock(), so this paragraph stays empty with a 30 point
  // mark.
  c.insertBlock(Block(Qt::AlignLeft), Format("DejaVu Sans", 30));
  c.insertBlock(Block(Qt::AlignLeft), Format("DejaVu Sans", 10));
  c.insertText("end", Format("Liberation Serif", 10));
  c.insertBlock(Block(Qt::AlignHCenter), Format("DejaVu Sans", 8));
}

inline std::vector<std::pair<std::string, std::function<void(QTextDocument&)>>> Documents() {
  return {
      {"empty", [](QTextDocument& d) { d.setDefaultFont(QFont("DejaVu Sans", 10)); }},
      {"mixed", MixedDocument},
      {"empty paragraphs", EmptyParagraphs},
      {"default format only",
       [](QTextDocument& d) {
         d.setDefaultFont(QFont("Liberation Sans", 9));
         // Four paragraphs, the third empty, with no formats of their own: their look comes from
         // the default font alone.
         d.setPlainText("one\ntwo\n\nfour");
       }},
  };
}

}  // namespace rtftest
