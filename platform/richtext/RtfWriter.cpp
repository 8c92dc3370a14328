// The RTF writer: Windows-1252 header, a font and a colour table of what the document uses, and
// per paragraph only the properties that change. Every paragraph ends with \par, as word
// processors write it; the reader does not turn the last one into an extra empty paragraph.
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "richtext/RichText_p.h"
#include "richtext/RtfCodePages_p.h"

namespace richtext {

namespace {

using UL = QTextCharFormat::UnderlineStyle;

// Character properties of one run, compared as a whole by ApplyStyle. The defaults have to equal
// what a reader assumes before any character control word (font 0, 12 points, automatic colour,
// plain), because properties that still match them are never written.
struct RunStyle {
  int Font = 0;
  int HalfPoints = 24;
  // Number for \cf: 0 is the automatic colour, and entries of FColors count from 1.
  int Color = 0;
  UL Underline = UL::NoUnderline;
  bool Bold = false;
  bool Italic = false;
  bool Strike = false;
  bool operator==(const RunStyle&) const = default;
};

enum class Align { Left, Center, Right, Justify };

// Paragraph properties in RTF units. A zero or left-aligned value is what \pard restores, so
// ApplyPara leaves it out.
struct ParaStyle {
  Align Alignment = Align::Left;
  int Left = 0;  // twips
  int Right = 0;
  int First = 0;
  bool operator==(const ParaStyle&) const = default;
};

const char* UnderlineWord(UL Style) {
  switch (Style) {
    case UL::SingleUnderline:
      return "ul";
    case UL::DotLine:
      return "uld";
    case UL::DashUnderline:
      return "uldash";
    case UL::DashDotLine:
      return "uldashd";
    case UL::DashDotDotLine:
      return "uldashdd";
    case UL::WaveUnderline:
      return "ulwave";
    default:
      return "ulnone";
  }
}

// Converts at 96 pixels to the inch: 1440 / 96 = 15 twips per pixel, so a 40 pixel margin becomes
// 600. The clamp keeps the result within ±31680, inside the signed 16-bit range of RTF parameters.
int Twips(qreal Pixels) {
  return static_cast<int>(std::lround(std::clamp(Pixels, -2112.0, 2112.0) * 15));
}

// Holds the state of a single export. The tables and the current style only accumulate and are not
// reset, so each document needs a new instance.
class Writer {
 public:
  explicit Writer(const QTextDocument& Document) : FDocument(Document) {}
  std::string Write();

 private:
  const RunStyle& StyleOf(int FormatIndex, const QTextCharFormat& Format);
  static ParaStyle ParaOf(const QTextBlockFormat& Format);
  int FontIndex(const QString& Family);
  int ColorIndex(QRgb Rgb);
  void ApplyStyle(const RunStyle& Style);
  void ApplyPara(const ParaStyle& Para);
  void Text(const QString& Text);
  void Control(std::string_view Name);
  void Control(std::string_view Name, int Param);
  void Unicode(char16_t Unit);
  static void Escaped(std::string& Out, const QString& Text);

  const QTextDocument& FDocument;
  QFont FDefault;
  std::string FBody;
  // Text() reads this to decide whether the next character needs a space before it.
  bool FDelimit = false;  // the last thing written was a control word
  RunStyle FCurrent;
  ParaStyle FCurrentPara;
  // Keyed by the document's character format index, so runs that share a format resolve their font
  // and colour once.
  std::unordered_map<int, RunStyle> FStyles;
  std::vector<QString> FFonts;
  std::unordered_map<QString, int> FFontIds;
  std::vector<QRgb> FColors;
  std::unordered_map<QRgb, int> FColorIds;
};

void AppendInt(std::string& Out, int Value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, Value);
  Out.append(buffer, result.ptr);
}

// Writes the paragraphs into FBody first and the header afterwards, because the font and colour
// tables are filled by StyleOf while the body is being produced.
std::string Writer::Write() {
  FDefault = FDocument.defaultFont();
  // Must be the first font lookup, so that the default family gets index 0, which both \deff0 and
  // the initial RunStyle refer to.
  FontIndex(FDefault.family());  // \deff0
  FBody.reserve(static_cast<std::size_t>(FDocument.characterCount()) * 2 + 64);

  bool first = true;
  for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next()) {
    const ParaStyle para = ParaOf(block.blockFormat());
    // The first paragraph gets its \pard even when it equals the default; later ones write it only
    // on a change, since RTF carries paragraph properties past \par.
    if (first || !(para == FCurrentPara)) ApplyPara(para);
    first = false;
    bool empty = true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || fragment.length() == 0) continue;
      ApplyStyle(StyleOf(fragment.charFormatIndex(), fragment.charFormat()));
      Text(fragment.text());
      empty = false;
    }
    // An empty paragraph keeps the size of its mark, which sets its height.
    if (empty) ApplyStyle(StyleOf(block.charFormatIndex(), block.charFormat()));
    Control("par");
    FBody += "\r\n";
    // The line break already ends \par, so text that follows needs no space.
    FDelimit = false;
  }

  std::string out;
  out.reserve(FBody.size() + 256 + FFonts.size() * 48 + FColors.size() * 24);
  out += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (std::size_t i = 0; i < FFonts.size(); ++i) {
    out += "{\\f";
    AppendInt(out, static_cast<int>(i));
    out += "\\fnil\\fcharset0 ";
    Escaped(out, FFonts[i]);
    out += ";}";
  }
  // The lone semicolon is entry 0, the automatic colour; this is why ColorIndex starts at 1.
  out += "}\r\n{\\colortbl ;";
  for (QRgb rgb : FColors) {
    out += "\\red";
    AppendInt(out, qRed(rgb));
    out += "\\green";
    AppendInt(out, qGreen(rgb));
    out += "\\blue";
    AppendInt(out, qBlue(rgb));
    out += ';';
  }
  out += "}\r\n{\\*\\generator Tenax;}\\uc1\r\n";
  out += FBody;
  out += "}\r\n";
  return out;
}

// The returned reference points into FStyles and stays valid when the map grows, as unordered_map
// does not move its elements.
const RunStyle& Writer::StyleOf(int FormatIndex, const QTextCharFormat& Format) {
  const auto found = FStyles.find(FormatIndex);
  if (found != FStyles.end()) return found->second;
  // Properties the format leaves unset come from the document's default font, as on screen.
  const QFont font = Format.font().resolve(FDefault);
  RunStyle style;
  style.Font = FontIndex(font.family());
  qreal points = font.pointSizeF();
  // A font sized in pixels has no point size, so it is converted at 96 dpi: 16 pixels give 12
  // points, stored as 24 half-points.
  if (points <= 0 && font.pixelSize() > 0) points = font.pixelSize() * 72.0 / 96.0;
  if (points <= 0) points = 12;
  style.HalfPoints = static_cast<int>(std::clamp<long>(std::lround(points * 2), 2, 3276));
  style.Bold = font.weight() >= QFont::DemiBold;
  style.Italic = font.italic();
  style.Strike = font.strikeOut();
  // An underline style set on the format wins over the font's plain underline flag.
  style.Underline = Format.hasProperty(QTextFormat::TextUnderlineStyle)
                        ? Format.underlineStyle()
                        : (font.underline() ? UL::SingleUnderline : UL::NoUnderline);
  // Folded into "none" here, so that a spelling mark does not count as a style change in
  // ApplyStyle.
  if (style.Underline == UL::SpellCheckUnderline) style.Underline = UL::NoUnderline;
  const QBrush brush = Format.foreground();
  // Without a brush the colour stays 0, automatic.
  if (brush.style() != Qt::NoBrush) style.Color = ColorIndex(brush.color().rgb());
  return FStyles.emplace(FormatIndex, style).first->second;
}

ParaStyle Writer::ParaOf(const QTextBlockFormat& Format) {
  ParaStyle para;
  // Vertical flags are masked off; anything that is not centred, justified or right stays left.
  const Qt::Alignment align = Format.alignment() & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignHCenter)
    para.Alignment = Align::Center;
  else if (align & Qt::AlignJustify)
    para.Alignment = Align::Justify;
  else if (align & Qt::AlignRight)
    para.Alignment = Align::Right;
  para.Left = Twips(Format.leftMargin());
  para.Right = Twips(Format.rightMargin());
  para.First = Twips(Format.textIndent());
  return para;
}

// The candidate index is the table's current size, so a new family is numbered by the place it is
// then pushed to, and a known one keeps its old number.
int Writer::FontIndex(const QString& Family) {
  const auto [it, added] = FFontIds.try_emplace(Family, static_cast<int>(FFonts.size()));
  if (added) FFonts.push_back(Family);
  return it->second;
}

int Writer::ColorIndex(QRgb Rgb) {
  // Drops alpha, which the colour table cannot hold, so shades differing only in opacity share an
  // entry.
  Rgb = qRgb(qRed(Rgb), qGreen(Rgb), qBlue(Rgb));
  const auto [it, added] = FColorIds.try_emplace(Rgb, static_cast<int>(FColors.size()) + 1);
  if (added) FColors.push_back(Rgb);
  return it->second;
}

// Writes just the differences from FCurrent. This also works across paragraphs, because \pard
// resets paragraph properties and leaves character properties alone.
void Writer::ApplyStyle(const RunStyle& Style) {
  if (Style == FCurrent) return;
  if (Style.Font != FCurrent.Font) Control("f", Style.Font);
  if (Style.HalfPoints != FCurrent.HalfPoints) Control("fs", Style.HalfPoints);
  if (Style.Color != FCurrent.Color) Control("cf", Style.Color);
  if (Style.Bold != FCurrent.Bold) Style.Bold ? Control("b") : Control("b", 0);
  if (Style.Italic != FCurrent.Italic) Style.Italic ? Control("i") : Control("i", 0);
  if (Style.Underline != FCurrent.Underline) Control(UnderlineWord(Style.Underline));
  if (Style.Strike != FCurrent.Strike) Style.Strike ? Control("strike") : Control("strike", 0);
  FCurrent = Style;
}

void Writer::ApplyPara(const ParaStyle& Para) {
  // Clears everything the previous paragraph set, so only non-default values need to follow.
  Control("pard");
  switch (Para.Alignment) {
    case Align::Left:
      break;
    case Align::Center:
      Control("qc");
      break;
    case Align::Right:
      Control("qr");
      break;
    case Align::Justify:
      Control("qj");
      break;
  }
  if (Para.Left) Control("li", Para.Left);
  if (Para.Right) Control("ri", Para.Right);
  if (Para.First) Control("fi", Para.First);
  FCurrentPara = Para;
}

void Writer::Control(std::string_view Name) {
  FBody += '\\';
  FBody += Name;
  FDelimit = true;
}

// FDelimit stays set after the number, since a following digit would extend it.
void Writer::Control(std::string_view Name, int Param) {
  Control(Name);
  AppendInt(FBody, Param);
}

// \uN takes a signed 16-bit number; the fallback for readers without Unicode is "?".
void Writer::Unicode(char16_t Unit) {
  FBody += "\\u";
  AppendInt(FBody, static_cast<std::int16_t>(Unit));
  FBody += '?';
  FDelimit = false;
}

void Writer::Text(const QString& Text) {
  static constexpr char Hex[] = "0123456789abcdef";
  const QChar* units = Text.constData();
  const qsizetype n = Text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = units[i].unicode();
    if (u >= 0x20 && u < 0x80) {
      if (u == '\\' || u == '{' || u == '}') {
        // The backslash of an escape ends a preceding control word by itself, so this branch needs
        // no space.
        FBody += '\\';
      } else if (FDelimit && ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                              (u >= '0' && u <= '9') || u == ' ' || u == '-')) {
        // Letters, digits and "-" would be read as part of the control word, and a reader swallows
        // one space after it. Bold "old" is thus written \b old, and a text space after \b takes
        // two.
        FBody += ' ';
      }
      FBody += static_cast<char>(u);
      FDelimit = false;
    } else if (u == '\t') {
      Control("tab");
    } else if (u == QChar::LineSeparator) {
      Control("line");
    } else if (u < 0x20 || u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1 ||
               u == QChar::ObjectReplacementCharacter) {
      // Qt's markers of paragraphs, frames and objects: no text of their own.
    } else if (QChar::isHighSurrogate(u) && i + 1 < n && units[i + 1].isLowSurrogate()) {
      Unicode(u);
      Unicode(units[++i].unicode());
    } else if (QChar::isSurrogate(u)) {
      // Half of a pair on its own is not a character, so U+FFFD stands in for it.
      Unicode(QChar::ReplacementCharacter);
    } else if (const int byte = Cp1252Byte(u); byte >= 0) {
      // Two hex digits, high half first: byte 233 gives \'e9. The length is fixed, so no delimiter
      // is needed after it.
      FBody += "\\'";
      FBody += Hex[byte >> 4];
      FBody += Hex[byte & 15];
      FDelimit = false;
    } else {
      Unicode(u);
    }
  }
}

// A font name: no braces or backslashes of its own, and no ";" that would end the entry.
void Writer::Escaped(std::string& Out, const QString& Text) {
  static constexpr char Hex[] = "0123456789abcdef";
  for (QChar c : Text) {
    const char16_t u = c.unicode();
    if (u < 0x20) continue;
    if (u < 0x80 && u != ';' && u != '\\' && u != '{' && u != '}') {
      Out += static_cast<char>(u);
    } else if (const int byte = Cp1252Byte(u); byte >= 0) {
      Out += "\\'";
      Out += Hex[byte >> 4];
      Out += Hex[byte & 15];
    } else {
      Out += "\\u";
      AppendInt(Out, static_cast<std::int16_t>(u));
      Out += '?';
    }
  }
}

}  // namespace

std::string WriteRtf(const QTextDocument& Document) {
  return Writer(Document).Write();
}

}  // namespace richtext
