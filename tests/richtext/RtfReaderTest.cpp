// The RTF reader: tokens, decoding, formatting, destinations, and what word processors write.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <filesystem>

#include "RichTextTestSupport.h"
#include "TestSupport.h"
#include "core/Exceptions.h"

using rtftest::BlockAt;
using rtftest::Describe;
using rtftest::FormatAt;
using rtftest::ReadText;
using rtftest::Text;

namespace {

// Feeds small RTF snippets to the reader and checks the text, formatting or refusal that comes
// out. Plain-text tests hand tables of cases to ExpectTexts, which reads each into a fresh
// document. Formatting tests read one larger sample and look up words in it with FormatAt and
// BlockAt, so the words in a sample must be findable without ambiguity. The later tests cover
// damaged input, the limits, and a round trip of the corpus files through WriteRtf. Refusals are
// expected as an Exception that leaves the target document as it was.
struct TextCase {
  // Converted to a string_view by its terminating zero, so input with an embedded zero byte is cut
  // there. Such input needs a string_view with an explicit length instead.
  const char* Rtf;
  const char* Expected;  // UTF-8; paragraphs joined by "\n"
};

// The trace prints the RTF of the failing case. An Exception is caught inside the loop and
// reported as a failure, so one refused snippet does not keep the later ones from running.
void ExpectTexts(const std::vector<TextCase>& Cases) {
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Rtf);
    try {
      EXPECT_EQ(ReadText(c.Rtf), c.Expected);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message();
    }
  }
}

}  // namespace

// Pins where a token ends. In \fs-24y the number stops at the y, which is text. In \bin3 the space
// is the delimiter and the next three bytes, both braces and the backslash, are data, so the b
// after them is text and not a control word. Paragraph marks end a paragraph rather than start
// one: a\par\par gives two paragraphs, the second one empty.
TEST(RtfReader, Tokens) {
  ExpectTexts({
      // One space after a control word is its delimiter; a second one is text.
      {R"({\rtf1 \b bold\b0  two})", "bold two"},
      {R"({\rtf1 a\tab\tab b})", "a\t\tb"},
      {R"({\rtf1 x\fs-24y})", "xy"},
      {R"({\rtf1 \\ \{ \}})", "\\ { }"},
      {"{\\rtf1 a\r\nb\n\rc}", "abc"},
      {"{\\rtf1 a\\\nb}", "a\nb"},  // backslash before a line end: a paragraph mark
      {R"({\rtf1 a\~b\-c\_d})", "a\u00a0b\u00adc\u2011d"},
      {R"({\rtf1 a\line b\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
       "a\u2028b\u2014\u2013\u2022\u2018\u2019\u201c\u201d"},
      {R"({\rtf1 \foo a\bar5 b\abcdefghijklmnopqrstuvwxyzabcdefghijklmn c})", "abc"},
      {"{\\rtf1 a\\bin3 {}\\b}", "ab"},
      {"{\\rtf1 a\tb}", "a\tb"},
      {"{\\rtf1 a\x01\x7f"
       "b}",
       "a\x7f"
       "b"},
      // Paragraph marks: text after the last one is a paragraph; the last mark adds none.
      {R"({\rtf1 a\par b})", "a\nb"},
      {R"({\rtf1 a\par})", "a"},
      {R"({\rtf1 a\par\par})", "a\n"},
      {R"({\rtf1 \par})", ""},
      {R"({\rtf1 \par\par x})", "\n\nx"},
      {R"({\rtf1})", ""},
      {R"({\rtf1 a\par \pard\plain\f1 })", "a"},
      {R"({\rtf1 a\page b\par\page\sect c\sect})", "a\nb\nc"},
      {R"({\rtf1 a} after the document)", "a"},
  });
}

TEST(RtfReader, UnicodeAndFallbacks) {
  ExpectTexts({
      {R"({\rtf1 \u8364?})", "€"},
      {R"({\rtf1 \u8364\'80x})", "€x"},  // \'hh is one fallback character
      {R"({\rtf1 \uc2\u26085\'93\'fa b})", "日 b"},
      {R"({\rtf1 \uc0\u26085 b})", "日b"},
      {R"({\rtf1 \uc1\u8364\tab x})", "€x"},   // a control word is one fallback character too
      {R"({\rtf1 {\u8364}?})", "€?"},          // skipping ends with the group
      {R"({\rtf1 {\uc3 a}\u8364??})", "a€?"},  // \uc belongs to its group
      {R"({\rtf1 \u-10179?\u-8704?})", "😀"},   // surrogate pair as signed 16-bit numbers
      {R"({\rtf1 \uc0 \u55357\uc1 \u56832\'3f})", "😀"},  // as LibreOffice writes it
      {R"({\rtf1 \u128512?})", "😀"},
      {R"({\rtf1 \u55357?x})", "\ufffdx"},  // a lone half of a pair
      {R"({\rtf1 \u-3?\u65533?})", "\ufffd\ufffd"},
      {R"({\rtf1 \u10?\u13?x\u8233?y})", "x\ny"},  // line ends from \u are no text
  });
}

TEST(RtfReader, CodePages) {
  ExpectTexts({
      {R"({\rtf1\ansi caf\'e9 \'80\'93\'94})", "café €“”"},
      {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", "Привет"},
      {R"({\rtf1\ansi\ansicpg1253 \'c1\'e8\'DE\'ed\'e1})", "Αθήνα"},
      {R"({\rtf1\ansi\ansicpg1250 \'8a\'e8})", "Šč"},
      {R"({\rtf1\ansi\ansicpg1255 \'f9\'ec\'e5\'ed})", "שלום"},
      {R"({\rtf1\ansi\ansicpg1256 \'e3\'d1\'cd\'c8\'c7})", "مرحبا"},
      {R"({\rtf1\ansi\ansicpg1254 \'f0\'fe})", "ğş"},
      {R"({\rtf1\ansi\ansicpg874 \'ca\'c7})", "สว"},
      {R"({\rtf1\mac \'8e})", "é"},
      {R"({\rtf1\pc \'82})", "é"},
      {R"({\rtf1\ansi\ansicpg932 \'82\'a0\'83A})", "あア"},  // a trail byte written as a letter
      {R"({\rtf1\ansi\ansicpg936 \'c4\'e3\'ba\'c3})", "你好"},
      {R"({\rtf1\ansi\ansicpg949 \'c7\'d1})", "한"},
      {R"({\rtf1\ansi\ansicpg950 \'a4\'a4})", "中"},
      {R"({\rtf1\ansi\ansicpg65001 \'e2\'82\'ac})", "€"},
      {R"({\rtf1\ansi\ansicpg99999 \'e9})", "é"},  // unknown code page: Windows-1252
      // The font's character set wins over the document's code page.
      {R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fnil\fcharset0 A;}{\f1\fnil\fcharset204 B;}}\'e9\f1\'e9{\f0\'e9}\'e9})",
       "éйéй"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0\'93\'fa\'96\'7b})", "日本"},
      {R"({\rtf1\ansi{\fonttbl{\f0\cpg1251 A;}}\f0\'e9})", "й"},
      // \deff names a font before the table says its character set.
      {R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset204 Arial CYR;}}\'e9\plain\'e9})", "йй"},
      // Symbol fonts: the bullets that lists use.
      {R"({\rtf1{\fonttbl{\f1\fcharset2 Symbol;}{\f2\fcharset2 Wingdings;}}\f1\'b7\u-3913?\f2\'a7\'d8})",
       "••▪➢"},
  });
}

TEST(RtfReader, LongDoubleByteRunsDecodeInParts) {
  // Raw bytes in a double-byte code page, decoded in parts that split a character.
  std::string rtf = "{\\rtf1\\ansi\\ansicpg932 x";
  // The single x shifts the two-byte characters to odd offsets: they occupy bytes 1-2, 3-4 and so
  // on. A cut after an even number of bytes of this text therefore falls inside a character, and
  // the decoder must carry the first half over to the next part.
  std::string expected = "x";
  for (int i = 0; i < 40000; ++i) {
    rtf += "\x82\xa0";
    expected += "あ";
  }
  // Ends the run with a lead byte that has no trail byte. It must add nothing, which is why the
  // expected text stays as the loop left it.
  rtf += "\\'82}";
  EXPECT_EQ(ReadText(rtf), expected);
}

TEST(RtfReader, FontNamesDecodeWithTheirCharacterSet) {
  QTextDocument d;
  richtext::ReadRtf(R"({\rtf1\ansi{\fonttbl{\f0\fcharset204 \'c0\'f0\'e8\'e0\'eb;}{\f1 Caf\u233?;}
      {\f2\froman{\*\panose 02020603050405020304}Times New Roman{\*\falt Times};}}
      \f0 a\f1 b\f2 c})",
                    d);
  EXPECT_EQ(FormatAt(d, "a").fontFamilies().toStringList(), QStringList{"Ариал"});
  EXPECT_EQ(FormatAt(d, "b").fontFamilies().toStringList(), QStringList{"Café"});
  EXPECT_EQ(FormatAt(d, "c").fontFamilies().toStringList(), QStringList{"Times New Roman"});
}

TEST(RtfReader, CharacterFormatting) {
  QTextDocument d;
  richtext::ReadRtf(R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\froman Times New Roman;}}
{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}
\f0\fs20 plain {\b bold} {\i italic} {\ul under} {\strike struck} {\striked1 dstruck}
{\f1 times} {\fs41 big} {\cf1 red} {\cf2\b blue} {\uld dotted}{\ulwave wavy}{\ul\ul0 noul}
{\ul\ulnone noul2}{\b\b0 notbold}{\cf1\cf0 auto}{\cf99 range}{\f7 nofont}
\b\i\ul all\plain  reset {\fs0 zero}{\fs1 tiny}{\fs99999999 huge}})",
                    d);
  const QFont def = d.defaultFont();
  struct Case {
    const char* Needle;
    const char* Format;
  };
  // FormatAt takes the first occurrence of a word, so the order in the sample matters: "struck"
  // must come before "dstruck", and "noul" before "noul2". The digit after u is Qt's underline
  // style: 1 single, 3 dotted, 6 wave. The last three sizes show the bounds: \fs0 falls back to 12
  // points, \fs1 is raised to 1 and the huge value is held at 1638.
  const Case cases[] = {
      {"plain", "Arial 10"},
      {"bold", "Arial 10 b"},
      {"italic", "Arial 10 i"},
      {"under", "Arial 10 u1"},
      {"struck", "Arial 10 s"},
      {"dstruck", "Arial 10 s"},
      {"times", "Times New Roman 10"},
      {"big", "Arial 20.5"},
      {"red", "Arial 10 #ff0000"},
      {"blue", "Arial 10 b #0000ff"},
      {"dotted", "Arial 10 u3"},
      {"wavy", "Arial 10 u6"},
      {"noul", "Arial 10"},
      {"noul2", "Arial 10"},
      {"notbold", "Arial 10"},
      {"auto", "Arial 10"},
      {"range", "Arial 10"},
      {"nofont", "Arial 10"},  // unknown font number: the default font
      {"all", "Arial 10 b i u1"},
      {"reset", "Arial 12"},  // \plain: the default font at 12 points
      {"zero", "Arial 12"},
      {"tiny", "Arial 1"},
      {"huge", "Arial 1638"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(FormatAt(d, c.Needle), def), c.Format) << c.Needle;
  // Group ends restore the formatting in force before it.
  EXPECT_EQ(Text(d).substr(0, 11), "plain bold ");
  // The needle starts with the space between the bold and the italic group, and FormatAt reports
  // that first character. It shows that bold has ended and italic has not yet begun.
  EXPECT_EQ(Describe(FormatAt(d, " italic"), def), "Arial 10");
}

TEST(RtfReader, ColourTableWithoutAutoEntry) {
  QTextDocument d;
  // Entries are numbered by their semicolons from 0, and an entry without components means the
  // automatic colour wherever it stands. Here entry 0 is a real colour and entry 1 is the empty
  // one, so \cf0 must not be taken as automatic by its number.
  richtext::ReadRtf(
      R"({\rtf1{\colortbl\red1\green2\blue3;;\red9\green9\blue9;}\cf0 a\cf1 b\cf2 c})", d);
  EXPECT_EQ(FormatAt(d, "a").foreground().color(), QColor(1, 2, 3));
  EXPECT_EQ(FormatAt(d, "b").foreground().style(), Qt::NoBrush);
  EXPECT_EQ(FormatAt(d, "c").foreground().color(), QColor(9, 9, 9));
}

TEST(RtfReader, HiddenTextIsDropped) {
  // Covers both ways out of hidden text: the end of the group restores visibility after "hidden",
  // and \v0 switches it back on after "c".
  EXPECT_EQ(ReadText(R"({\rtf1 a{\v hidden}b\v c\v0 d})"), "abd");
}

TEST(RtfReader, ParagraphFormatting) {
  QTextDocument d;
  // A paragraph takes the format in force at its \par, so \qr written after the word "right" still
  // applies to it. The format then carries over to the next paragraph until \pard resets it.
  // Paragraph properties are restored at a group's end as well: "after group" is justified again
  // by the earlier \qd, not centred.
  richtext::ReadRtf(R"({\rtf1\pard\qc centred\par right\qr\par same right\par\pard left\par
\qj justified\par\qd distributed\par{\qc in group\par}after group\par
\pard\li720\ri360\fi-360 indented\par\pard {\listtext\pard\plain x\tab}listed\par
\ql\li99999999 wide\par})",
                    d);
  struct Case {
    const char* Needle;
    Qt::Alignment Align;
  };
  const Case cases[] = {{"centred", Qt::AlignHCenter},   {"right", Qt::AlignRight},
                        {"same right", Qt::AlignRight},  {"left", Qt::AlignLeft},
                        {"justified", Qt::AlignJustify}, {"distributed", Qt::AlignJustify},
                        {"in group", Qt::AlignHCenter},  {"after group", Qt::AlignJustify},
                        {"listed", Qt::AlignLeft}};
  for (const auto& c : cases)
    EXPECT_EQ(BlockAt(d, c.Needle).alignment() & Qt::AlignHorizontal_Mask, c.Align) << c.Needle;
  // Margins are in pixels at 96 per inch, so 1440 twips make 96 and 15 twips make one: 360 / 15 =
  // 24. The negative first-line indent keeps its sign.
  const QTextBlockFormat indented = BlockAt(d, "indented");
  EXPECT_DOUBLE_EQ(indented.leftMargin(), 48);  // 720 twips = half an inch
  EXPECT_DOUBLE_EQ(indented.rightMargin(), 24);
  EXPECT_DOUBLE_EQ(indented.textIndent(), -24);
  EXPECT_EQ(BlockAt(d, "listed").leftMargin(), 0);  // \pard inside the list text stays there
  // The oversized \li is clamped rather than refused: 2112 pixels are 31680 twips, or 22 inches.
  EXPECT_DOUBLE_EQ(BlockAt(d, "wide").leftMargin(), 2112);
}

TEST(RtfReader, EmptyParagraphKeepsTheSizeOfItsMark) {
  QTextDocument d;
  richtext::ReadRtf(R"({\rtf1 a\par\fs48\par\fs20 b\par})", d);
  // An assertion, since the next line picks the middle paragraph by number. The three \par make
  // exactly three blocks, because the last one adds none.
  ASSERT_EQ(d.blockCount(), 3);
  // \fs48 is 24 points. An empty paragraph has no run to carry the size, so it must be kept in the
  // block's own character format.
  EXPECT_EQ(d.findBlockByNumber(1).charFormat().fontPointSize(), 24);
}

TEST(RtfReader, SkipsWhatIsNotRendered) {
  // Whether an unknown group is dropped depends on \*: with it the whole group goes, nested groups
  // included, while without it only the word is ignored and the text stays. In the \bin6 case the
  // six bytes after the space hold five braces and a backslash. Counting those braces would close
  // the groups too early and lose the b.
  ExpectTexts({
      {R"({\rtf1{\stylesheet{\s0 Normal;}{\s1 heading 1;}}a})", "a"},
      {R"({\rtf1{\info{\title T}{\author A}{\creatim\yr2024}}a})", "a"},
      {R"({\rtf1 a{\pict\pngblip\picw10 89504e470d0a{\*\blipuid 1234}}b})", "ab"},
      {"{\\rtf1 a{\\pict\\bin6 }}{{\\}}b}", "ab"},  // braces inside \bin data
      {R"({\rtf1 a{\object\objemb{\*\objclass Paint}{\*\objdata 0102}{\result{\pict 00}}}b})",
       "ab"},
      {R"({\rtf1{\header head}{\footerl foot}{\headerf h}a{\footnote note}b})", "ab"},
      {R"({\rtf1 a{\*\unknowndest text {nested} more}b{\*\bkmkstart x}{\*\bkmkend x}c})", "abc"},
      {R"({\rtf1 a{\unknownword text}b})", "atextb"},  // no \*: its text is kept
      {R"({\rtf1 {\*\generator Riched20;}{\*\themedata 0102}{\*\datastore 01}a})", "a"},
      {R"({\rtf1 {\listtable{\list{\listlevel{\leveltext \'01\u8226 ?;}}}}a})", "a"},
      {R"({\rtf1 {\shp{\*\shpinst{\sp{\sn a}{\sv b}}}{\shprslt{\*\do text}}}a})", "a"},
      {R"({\rtf1 {\*\shppict{\pict 01}}{\nonshppict{\pict 02}}a})", "a"},
      {R"({\rtf1 {\*\pgdsctbl{\pgdsc0 Default Page Style;}}{\*\ftnsep\chftnsep}a})", "a"},
      {R"({\rtf1 a{\xe{\v entry}}{\tc toc}b})", "ab"},
      // Fields keep their result; lists keep their visible numbers.
      {R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x/"}{\fldrslt {\ul link}}} after})",
       "link after"},
      {R"({\rtf1 {\field{\fldinst PAGE}{\fldrslt 7}}})", "7"},
      {R"({\rtf1 {\listtext\pard\plain \u8226\'95\tab}one\par{\listtext 2.\tab}two\par})",
       "•\tone\n2.\ttwo"},
      {R"({\rtf1 {\*\pn\pnlvlblt{\pntxtb \'b7}}{\pntext\f1 \'b7\tab}one})", "·\tone"},
      {R"({\rtf1 {\pn\pnlvlbody{\pntxta .}}a})", "a"},
      // \upr: the Unicode version in \ud is read, the ANSI one skipped.
      {R"({\rtf1 {\upr{ansi}{\*\ud{uni\u1046?}}}x})", "uniЖx"},
      // Tables: cells apart by tabs, a row per paragraph.
      {R"({\rtf1 \trowd\cellx1000\cellx2000\pard\intbl a\cell b\cell\row\pard c})", "a\tb\nc"},
  });
}

// Files in the style that WordPad, Word and older converters write.
TEST(RtfReader, WordProcessorFiles) {
  // The document's code page is 1252, so the Cyrillic word comes out right only if the character
  // set of \f1 is used. There are three \par and the third paragraph is empty, hence the single
  // "\n" at the end of the expected text.
  const char* wordpad =
      R"({\rtf1\ansi\ansicpg1252\deff0\nouicompat\deflang1033{\fonttbl{\f0\fnil\fcharset0 Calibri;}{\f1\fnil\fcharset204 Calibri;}}
{\colortbl ;\red255\green0\blue0;}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1 
\pard\sa200\sl276\slmult1\f0\fs22\lang9 Plain \b bold\b0  \cf1 red\cf0\par
\pard\sa200\sl276\slmult1\qc\f1\lang1049\'cf\'f0\'e8\'e2\'e5\'f2\f0\lang9\par
\pard\sa200\sl276\slmult1\par
}
)";
  QTextDocument d;
  richtext::ReadRtf(wordpad, d);
  EXPECT_EQ(Text(d), "Plain bold red\nПривет\n");
  EXPECT_EQ(Describe(FormatAt(d, "bold"), d.defaultFont()), "Calibri 11 b");
  EXPECT_EQ(Describe(FormatAt(d, "red"), d.defaultFont()), "Calibri 11 #ff0000");
  EXPECT_EQ(BlockAt(d, "Привет").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

  const char* word =
      R"({\rtf1\adeflang1025\ansi\ansicpg1252\uc1\adeff31507\deff0\stshfdbch31505\stshfloch31506\stshfhich31506\stshfbi31507\deflang1033\deflangfe1033\themelang1033\themelangfe0\themelangcs0
{\fonttbl{\f0\fbidi \froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}{\f3\fbidi \froman\fcharset2\fprq2{\*\panose 05050102010706020507}Symbol;}
{\f37\fbidi \fswiss\fcharset0\fprq2{\*\panose 020f0502020204030204}Calibri;}{\flomajor\f31500\fbidi \froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red0\green255\blue255;}
{\*\defchp \f31506\fs22 }{\*\defpap \ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 }
{\stylesheet{\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \f31506\fs22\lang1033\langfe1033\cgrid\langnp1033\langfenp1033 \snext0 \sqformat \spriority0 Normal;}}
{\*\listtable{\list\listtemplateid-1{\listlevel\levelnfc23\levelnfcn23\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\leveltemplateid67698689\'01\u-3913 ?;}{\levelnumbers;}\f3\fbias0 \fi-360\li720\lin720 }{\listname ;}\listid1}}
{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}
{\info{\title Sample}{\author Someone}{\operator Someone}{\creatim\yr2024\mo1\dy2\hr3\min4}{\version1}{\edmins1}{\nofpages1}{\nofwords2}{\nofchars3}{\vern117}}
{\*\xmlnstbl {\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440\gutter0\ltrsect
{\*\rsidtbl \rsid1\rsid2}{\mmathPr\mmathFont34\mbrkBin0}\sectd \ltrsect\linex0\sectdefaultcl\sftnbj {\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang {\pntxta .}}
\pard\plain \ltrpar\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0\pararsid1 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \f37\fs22\lang1033\langfe1033\cgrid\langnp1033\langfenp1033 {\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid1 Hello }{\rtlch\fcs1 \ab\af31507 \ltrch\fcs0 \b\insrsid1 world}{\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid1 \u8212\'97caf\'e9 \u26085\'3f
\par }\pard\plain \ltrpar\ql \fi-360\li720\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\ls1\adjustright\rin0\lin720\itap0\pararsid1 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \f37\fs22\lang1033\langfe1033\cgrid\langnp1033\langfenp1033 {\listtext\pard\plain\ltrpar \rtlch\fcs1 \af0\afs22 \ltrch\fcs0 \f3\fs22\insrsid1 \loch\af3\dbch\af31505\hich\f3 \'b7\tab}{\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid1 Item}{\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid1 
\par }{\*\themedata 504b030414000600080000002100e9de0fbfff0000001c020000130000005b436f6e74656e745f54797065735d2e786d6cac91cb4ec3301045f748fc83e52d4a}
{\*\datastore 0105000002000000}}
)";
  // Reads into the document that still holds the previous sample. The exact text expected below
  // also shows that a read replaces the content and does not append to it.
  richtext::ReadRtf(word, d);
  EXPECT_EQ(Text(d), "Hello world—café 日\n•\tItem");
  EXPECT_EQ(Describe(FormatAt(d, "world"), d.defaultFont()), "Calibri 11 b");
  EXPECT_DOUBLE_EQ(BlockAt(d, "Item").leftMargin(), 48);
}

TEST(RtfReader, RefusesWhatIsNotRtf) {
  // The signature must be the very first bytes, in lower case and complete: a leading space, a
  // byte order mark or a cut-off word is enough for a refusal.
  for (const char* text :
       {"", "hello", " {\\rtf1 a}", "{\\RTF1 a}", "{\\rt", "\xef\xbb\xbf{\\rtf1}"}) {
    QTextDocument d;
    d.setPlainText("kept");
    try {
      richtext::ReadRtf(text, d);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Exception& e) {
      // The message must name the start that was expected.
      EXPECT_NE(e.Message().find("{\\rtf"), std::string::npos) << e.Message();
    }
    // Runs after the refusal and shows that the earlier content was not cleared before the check.
    EXPECT_EQ(d.toPlainText(), "kept");
  }
  EXPECT_TRUE(richtext::LooksLikeRtf("{\\rtf1\\ansi"));
  // Five characters are enough: the version number is not required.
  EXPECT_TRUE(richtext::LooksLikeRtf("{\\rtf"));
  EXPECT_FALSE(richtext::LooksLikeRtf("{\\rtx1"));
}

// Broken input reads as far as it makes sense, and never crashes or hangs.
TEST(RtfReader, DamagedInputReadsWhatIsThere) {
  ExpectTexts({
      {R"({\rtf1 {\b abc)", "abc"},
      {R"({\rtf1 a\par b)", "a\nb"},
      {R"({\rtf1 a}}}}}b)", "a"},
      {R"({\rtf1 a\)", "a"},
      {R"({\rtf1 a\')", "a"},
      {R"({\rtf1 a\'4)", "a"},
      {R"({\rtf1 a\'zz b})", "azz b"},
      {R"({\rtf1 a\u)", "a"},
      {R"({\rtf1 a\u-)", "a-"},
      {R"({\rtf1 a\fs-)", "a-"},
      {R"({\rtf1 a\bin999999999 xyz)", "a"},
      {R"({\rtf1 a\bin-5 xyz})", "axyz"},
      {R"({\rtf1 a{\pict\bin999999999 {{{)", "a"},
      {R"({\rtf1 a{\*\foo {{{ \} b)", "a"},
      {R"({\rtf1 {\fonttbl{\f0 Unterminated)", ""},
      {R"({\rtf1 {\colortbl\red300\green-5\blue99999999999;}\cf1 x})", "x"},
      {R"({\rtf1 \fs99999999999999999999 \cf-99999999999 \f-2147483648 a\u99999999999 b})", "a"},
      {R"({\rtf1 \uc99999999 \u8364 abc} def)", "€"},
      {R"({\rtf1 \uc-5\u8364 abc})", "€abc"},
      {"{\\rtf1 a\0b}", "a"},
      {R"({\rtf1\ansi\ansicpg932 \'82})", ""},  // half a double-byte character
  });
  // An embedded zero byte is text like any other (dropped as a control character).
  EXPECT_EQ(ReadText(std::string_view("{\\rtf1 a\0b}", 11)), "ab");
}

TEST(RtfReader, LimitsRefuseWithClearMessageAndKeepTheDocument) {
  const auto repeat = [](std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string Rtf;
    const char* Message;
  };
  // Each input exceeds one limit. The outer group and its 100000 nested ones go past the depth,
  // and 50 << 20 is 52428800 characters. Each repetition of the last case makes two runs, one bold
  // and one not, so MaxRuns / 2 + 1 repetitions give at least MaxRuns + 1 runs, whether MaxRuns is
  // even or odd.
  const Case cases[] = {
      {"{\\rtf1 " + repeat("{", 100000) + "x" + repeat("}", 100000) + "}", "nested deeper"},
      {"{\\rtf1 " + std::string(50 << 20, 'x') + "}", "characters"},  // a 50 MB file of text
      {"{\\rtf1 " + repeat("\\par ", richtext::MaxParagraphs + 1) + "}", "paragraphs"},
      {"{\\rtf1 " + repeat("\\b a\\b0 a", richtext::MaxRuns / 2 + 1) + "}", "formatting runs"},
  };
  for (const auto& c : cases) {
    QTextDocument d;
    d.setPlainText("kept");
    try {
      richtext::ReadRtf(c.Rtf, d);
      ADD_FAILURE() << "accepted " << c.Message;
    } catch (const Exception& e) {
      // Checks which limit was hit, so that a case refused for a different reason does not pass.
      EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().rfind("Rich Text Format refused: ", 0), 0u) << e.Message();
    }
    // These limits are reached after part of the input has been read, so this fails if the reader
    // changes the document before it knows that the whole input is acceptable.
    EXPECT_EQ(d.toPlainText(), "kept");
  }
  // Right at the limits it reads.
  const std::string deepest = "{\\rtf1 " + repeat("{", richtext::MaxGroupDepth - 1) + "x" +
                              repeat("}", richtext::MaxGroupDepth - 1) + "}";
  // The group around the document counts as one level, so MaxGroupDepth - 1 more braces reach the
  // limit exactly.
  EXPECT_EQ(ReadText(deepest), "x");
}

TEST(RtfReader, LargeSkippedDataReads) {
  // 50 MB of picture data and a few words around it.
  std::string rtf = "{\\rtf1 before{\\pict\\pngblip ";
  // As many bytes as the text that the limits test sees refused. Here they are picture data, so
  // the character limit must count the text that is kept and not the size of the input.
  rtf.append(50 << 20, 'a');
  rtf += "} after}";
  EXPECT_EQ(ReadText(rtf), "before after");
}

TEST(RtfReader, ManyFontsAndColoursAreCutShort) {
  std::string rtf = "{\\rtf1{\\fonttbl";
  // Declares ten fonts more than the reader keeps, each named after its number, so that a family
  // name tells which entry was used.
  for (std::size_t i = 0; i < richtext::MaxFonts + 10; ++i)
    rtf += "{\\f" + std::to_string(i) + " F" + std::to_string(i) + ";}";
  rtf += "}{\\colortbl;";
  // Goes past the colour limit too. No colour is checked afterwards: the point is that the surplus
  // does not make the read fail.
  for (std::size_t i = 0; i < richtext::MaxColors + 10; ++i) rtf += "\\red1;";
  rtf += "}\\f5 a\\f" + std::to_string(richtext::MaxFonts + 5) + " b}";
  QTextDocument d;
  richtext::ReadRtf(rtf, d);
  EXPECT_EQ(FormatAt(d, "a").fontFamilies().toStringList(), QStringList{"F5"});
  // This font's number lies past the cut, so it is treated like an unknown one and falls back to
  // the default, which is font 0 as there is no \deff.
  EXPECT_EQ(FormatAt(d, "b").fontFamilies().toStringList(), QStringList{"F0"});
}

// Sample and crash inputs (the fuzzer's seeds): each reads or is refused with an Exception, and
// whatever reads comes back the same through our own file.
TEST(RtfReader, CorpusFiles) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(RICHTEXT_CORPUS_DIR)) {
    SCOPED_TRACE(entry.path().string());
    ++files;
    QTextDocument d;
    try {
      // Only this first read may be refused. An Exception from writing or from reading our own
      // output is outside the try and fails the test.
      richtext::ReadRtf(ReadAll(entry.path()), d);
    } catch (const Exception& e) {
      EXPECT_FALSE(e.Message().empty());
      continue;
    }
    QTextDocument back;
    // Dump resolves each format against its document's default font, so both need the same one.
    // Otherwise text that names no font could differ only because of the default.
    back.setDefaultFont(d.defaultFont());
    richtext::ReadRtf(richtext::WriteRtf(d), back);
    EXPECT_EQ(rtftest::Dump(back), rtftest::Dump(d));
  }
  // Keeps the test from passing without having checked anything when the folder is empty or nearly
  // so.
  EXPECT_GE(files, 5);
}
