// The RTF writer, and documents that come back the same from their own files.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "RichTextDocuments.h"
#include "RichTextTestSupport.h"

using rtftest::Dump;

namespace {

std::string Body(const std::string& Rtf) {
  const auto start = Rtf.find("\\uc1\r\n");
  return start == std::string::npos ? Rtf : Rtf.substr(start + 6);
}

}  // namespace

TEST(RtfWriter, SmallDocumentExactly) {
  QTextDocument d;
  d.setDefaultFont(QFont("DejaVu Sans", 10));
  QTextCursor c(&d);
  c.insertText("Hi ");
  c.insertText("red", rtftest::Format("Liberation Serif", 12, "b", Qt::red));
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  c.insertBlock(centred);
  c.insertText("x");
  // Sizes are in half-points, so 10 pt is \fs20, and \cf1 is the first colour after the table's
  // empty entry. The "x" has no character control words: \pard resets only paragraph properties,
  // so the font and colour of "red" still hold.
  EXPECT_EQ(richtext::WriteRtf(d),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Sans;}"
            "{\\f1\\fnil\\fcharset0 Liberation Serif;}}\r\n"
            "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
            "{\\*\\generator Tenax;}\\uc1\r\n"
            "\\pard\\fs20 Hi \\f1\\fs24\\cf1\\b red\\par\r\n"
            "\\pard\\qc x\\par\r\n"  // the cursor goes on in the format before it
            "}\r\n");
}

TEST(RtfWriter, EscapesTextAndDelimitsControlWords) {
  struct Case {
    const char* Text;  // UTF-8
    const char* Format;
    const char* Body;
  };
  const Case cases[] = {
      {"a\\b{c}d", "", " a\\\\b\\{c\\}d"},
      {"x\ty\u2028z", "", " x\\tab y\\line z"},
      {"é€Ж€", "", "\\'e9\\'80\\u1046?\\'80"},
      {"😀", "", "\\u-10179?\\u-8704?"},
      {"\uffff\u00a0", "", "\\u-1?\\'a0"},
      {"\u0001x", "", " x"},
      {"1", "b", "\\b 1"},
      {" x", "b", "\\b  x"},
      {"-", "b", "\\b -"},
      {",", "b", "\\b,"},
      {"\\", "b", "\\b\\\\"},
  };
  for (const auto& c : cases) {
    QTextDocument d;
    d.setDefaultFont(QFont("DejaVu Sans", 12));
    QTextCursor cursor(&d);
    cursor.insertText(QString::fromUtf8(c.Text), rtftest::Format("DejaVu Sans", 12, c.Format));
    EXPECT_EQ(Body(richtext::WriteRtf(d)), std::string("\\pard") + c.Body + "\\par\r\n}\r\n")
        << c.Text;
  }
}

TEST(RtfWriter, FontNamesAreEscaped) {
  QTextDocument d;
  d.setDefaultFont(QFont("Odd;Name{x}\\Café Ж", 12));
  d.setPlainText("a");
  const std::string rtf = richtext::WriteRtf(d);
  // A bare ";" would end the font table entry, and braces or a backslash would be read as syntax.
  EXPECT_NE(rtf.find("{\\f0\\fnil\\fcharset0 Odd\\'3bName\\'7bx\\'7d\\'5cCaf\\'e9 \\u1046?;}"),
            std::string::npos)
      << rtf;
  QTextDocument back;
  richtext::ReadRtf(rtf, back);
  EXPECT_EQ(back.begin().begin().fragment().charFormat().fontFamilies().toStringList(),
            QStringList{"Odd;Name{x}\\Café Ж"});
}

TEST(RtfWriter, LostInWritingOnlyWhatRtfCannotHold) {
  QTextDocument d;
  QTextCursor c(&d);
  c.insertText("a");
  c.insertImage("nothing.png");                // an object: no text of its own
  c.insertText(QString(QChar(0xD800)) + "b");  // a lone surrogate
  const std::string rtf = richtext::WriteRtf(d);
  // The lone surrogate is written as U+FFFD, the replacement character: 65533 - 65536 = -3.
  EXPECT_NE(Body(rtf).find("a\\u-3?b"), std::string::npos) << rtf;
}

TEST(RtfWriter, RoundTripKeepsTextAndFormatting) {
  for (const auto& [name, make] : rtftest::Documents()) {
    SCOPED_TRACE(name);
    QTextDocument original;
    make(original);
    const std::string rtf = richtext::WriteRtf(original);
    ASSERT_TRUE(richtext::LooksLikeRtf(rtf));
    QTextDocument back;
    back.setDefaultFont(original.defaultFont());
    richtext::ReadRtf(rtf, back);
    EXPECT_EQ(Dump(back), Dump(original));
    EXPECT_EQ(back.blockCount(), original.blockCount());
    // Stable: the document read back writes the same file.
    EXPECT_EQ(richtext::WriteRtf(back), rtf);
    // The writer closes the last paragraph with \par too. A reader that opened a new block for it
    // would add one on each pass, which repeated passes make visible.
    for (int i = 0; i < 3; ++i) richtext::ReadRtf(richtext::WriteRtf(back), back);
    EXPECT_EQ(back.blockCount(), original.blockCount());
  }
}

TEST(RtfWriter, ReadingReplacesTheWholeDocument) {
  QTextDocument d;
  d.setPlainText("old\nlines\nhere");
  richtext::ReadRtf("{\\rtf1 new}", d);
  EXPECT_EQ(rtftest::Text(d), "new");
  richtext::ReadRtf("{\\rtf1}", d);
  EXPECT_EQ(d.blockCount(), 1);
  EXPECT_TRUE(d.isEmpty());
}
