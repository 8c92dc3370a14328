// The RTF reader: one pass over the bytes builds a flat model (text, runs, paragraphs); the Qt
// document is replaced only once the whole input has been accepted, so that refused input leaves
// it as it was.
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Exceptions.h"
#include "richtext/RichText_p.h"
#include "richtext/RtfCodePages_p.h"

namespace richtext {

// substr shortens itself to the input, so fewer than five bytes compare unequal instead of reading
// past the end.
bool LooksLikeRtf(std::string_view Bytes) {
  return Bytes.substr(0, 5) == "{\\rtf";
}

namespace {

// Where the text of a group goes: Text into the document, FontTable into the name of the open font
// entry. In ColorTable only semicolons count, and Upr drops its text.
enum class Dest : std::uint8_t { Text, FontTable, ColorTable, Upr };

enum class Align : std::uint8_t { Left, Center, Right, Justify };

// Font is the number given to \f, not an index. Equality decides whether text continues the open
// run, so a new character property must take part in it.
struct CharProps {
  std::int32_t Font = 0;
  std::int32_t Color = 0;  // index in the colour table
  std::int16_t HalfPoints = 24;
  std::uint8_t Underline = QTextCharFormat::NoUnderline;
  bool Bold = false;
  bool Italic = false;
  bool Strike = false;
  bool Hidden = false;
  bool operator==(const CharProps&) const = default;
};

struct ParaProps {
  std::int32_t Left = 0;  // twips
  std::int32_t Right = 0;
  std::int32_t First = 0;
  Align Alignment = Align::Left;
  bool operator==(const ParaProps&) const = default;
};

// Hidden is left out of the hash, which equality allows: equal values still hash alike. The
// underline style stays below bit 4, so the three flags do not overlap it.
struct PropsHash {
  std::size_t operator()(const CharProps& c) const {
    std::size_t h = static_cast<std::uint32_t>(c.Font);
    h = h * 31 + static_cast<std::uint32_t>(c.Color);
    h = h * 31 + static_cast<std::uint16_t>(c.HalfPoints);
    return h * 31 + (c.Underline | c.Bold << 4 | c.Italic << 5 | c.Strike << 6);
  }
  std::size_t operator()(const ParaProps& p) const {
    std::size_t h = static_cast<std::uint32_t>(p.Left);
    h = h * 31 + static_cast<std::uint32_t>(p.Right);
    h = h * 31 + static_cast<std::uint32_t>(p.First);
    return h * 31 + static_cast<std::size_t>(p.Alignment);
  }
};

// What a brace saves and restores: OpenGroup copies the top state, CloseGroup drops it. Decoder
// points into the parser's FCodePages and has to follow Chr.Font, so code that changes the font
// sets both.
struct GroupState {
  CharProps Chr;
  ParaProps Par;
  Dest Destination = Dest::Text;
  Dest UprOuter = Dest::Text;  // the destination that \ud returns to inside \upr
  std::int16_t Uc = 1;         // fallback characters after \uN
  ByteDecoder* Decoder = nullptr;
};

// Charset -1 means that no \fcharset was seen. A CodePage above 0 takes precedence over the
// charset.
struct FontEntry {
  QString Name;
  int Charset = -1;
  int CodePage = 0;
};

// Auto stays true until a colour component is read, so an entry made of a bare semicolon means the
// default colour.
struct ColorEntry {
  std::uint8_t R = 0, G = 0, B = 0;
  bool Auto = true;
};

// Start is an offset into FText. The end is not stored: it is the start of the next run, or the
// paragraph's TextEnd.
struct Run {
  std::uint32_t Start;
  std::uint32_t Format;
};

// RunEnd and TextEnd are exclusive, and a paragraph begins where the one before it ended. Block
// and MarkFormat are indexes into FBlockFormats and FCharFormats.
struct Paragraph {
  std::uint32_t RunEnd;
  std::uint32_t TextEnd;
  std::uint32_t Block;
  std::uint32_t MarkFormat;  // format of the paragraph mark: the height of an empty paragraph
};

// What a control word does. Arg carries the variant (alignment, underline style, character).
enum class Kw : std::uint8_t {
  Skip,  // a destination that is never rendered
  Ansi,
  AnsiCpg,
  Deff,
  Uc,
  U,
  Bin,
  FontTable,
  ColorTable,
  TextDest,  // a destination whose text is visible (field results, list numbers)
  Upr,
  Ud,
  F,
  FCharset,
  Cpg,
  Red,
  Green,
  Blue,
  Plain,
  Fs,
  Cf,
  B,
  I,
  Ul,
  Strike,
  Hidden,
  Pard,
  Align,
  Li,
  Ri,
  Fi,
  Par,
  SoftPar,  // \page, \sect, \column: end a paragraph that has text
  Char,
  Cell,
  Row,
};

struct KwInfo {
  Kw Word;
  std::int32_t Arg = 0;
};

using UL = QTextCharFormat::UnderlineStyle;

// Built at the first call and kept. The keys are views of string literals, which live as long as
// the program. emplace does not overwrite, so a name in both lists would keep its meaning from the
// first one.
const std::unordered_map<std::string_view, KwInfo>& Keywords() {
  static const std::unordered_map<std::string_view, KwInfo> table = [] {
    std::unordered_map<std::string_view, KwInfo> t = {
        {"ansi", {Kw::Ansi, 1252}},
        {"mac", {Kw::Ansi, 10000}},
        {"pc", {Kw::Ansi, 437}},
        {"pca", {Kw::Ansi, 850}},
        {"ansicpg", {Kw::AnsiCpg}},
        {"deff", {Kw::Deff}},
        {"uc", {Kw::Uc}},
        {"u", {Kw::U}},
        {"bin", {Kw::Bin}},
        {"fonttbl", {Kw::FontTable}},
        {"colortbl", {Kw::ColorTable}},
        {"field", {Kw::TextDest}},
        {"fldrslt", {Kw::TextDest}},
        {"listtext", {Kw::TextDest}},
        {"pntext", {Kw::TextDest}},
        {"upr", {Kw::Upr}},
        {"ud", {Kw::Ud}},
        {"f", {Kw::F}},
        {"fcharset", {Kw::FCharset}},
        {"cpg", {Kw::Cpg}},
        {"red", {Kw::Red}},
        {"green", {Kw::Green}},
        {"blue", {Kw::Blue}},
        {"plain", {Kw::Plain}},
        {"fs", {Kw::Fs}},
        {"cf", {Kw::Cf}},
        {"b", {Kw::B}},
        {"i", {Kw::I}},
        {"ul", {Kw::Ul, UL::SingleUnderline}},
        {"ulw", {Kw::Ul, UL::SingleUnderline}},
        {"uldb", {Kw::Ul, UL::SingleUnderline}},
        {"ulth", {Kw::Ul, UL::SingleUnderline}},
        {"uld", {Kw::Ul, UL::DotLine}},
        {"ulthd", {Kw::Ul, UL::DotLine}},
        {"uldash", {Kw::Ul, UL::DashUnderline}},
        {"ulldash", {Kw::Ul, UL::DashUnderline}},
        {"ulthdash", {Kw::Ul, UL::DashUnderline}},
        {"ulthldash", {Kw::Ul, UL::DashUnderline}},
        {"uldashd", {Kw::Ul, UL::DashDotLine}},
        {"ulthdashd", {Kw::Ul, UL::DashDotLine}},
        {"uldashdd", {Kw::Ul, UL::DashDotDotLine}},
        {"ulthdashdd", {Kw::Ul, UL::DashDotDotLine}},
        {"ulwave", {Kw::Ul, UL::WaveUnderline}},
        {"ulhwave", {Kw::Ul, UL::WaveUnderline}},
        {"ululdbwave", {Kw::Ul, UL::WaveUnderline}},
        {"ulnone", {Kw::Ul, UL::NoUnderline}},
        {"strike", {Kw::Strike}},
        {"striked", {Kw::Strike}},
        {"v", {Kw::Hidden}},
        {"pard", {Kw::Pard}},
        {"ql", {Kw::Align, int(Align::Left)}},
        {"qc", {Kw::Align, int(Align::Center)}},
        {"qr", {Kw::Align, int(Align::Right)}},
        {"qj", {Kw::Align, int(Align::Justify)}},
        {"qd", {Kw::Align, int(Align::Justify)}},
        {"li", {Kw::Li}},
        {"ri", {Kw::Ri}},
        {"fi", {Kw::Fi}},
        {"par", {Kw::Par}},
        {"page", {Kw::SoftPar}},
        {"sect", {Kw::SoftPar}},
        {"column", {Kw::SoftPar}},
        {"line", {Kw::Char, 0x2028}},
        {"tab", {Kw::Char, '\t'}},
        {"emdash", {Kw::Char, 0x2014}},
        {"endash", {Kw::Char, 0x2013}},
        {"emspace", {Kw::Char, 0x2003}},
        {"enspace", {Kw::Char, 0x2002}},
        {"qmspace", {Kw::Char, 0x2005}},
        {"bullet", {Kw::Char, 0x2022}},
        {"lquote", {Kw::Char, 0x2018}},
        {"rquote", {Kw::Char, 0x2019}},
        {"ldblquote", {Kw::Char, 0x201C}},
        {"rdblquote", {Kw::Char, 0x201D}},
        {"zwj", {Kw::Char, 0x200D}},
        {"zwnj", {Kw::Char, 0x200C}},
        {"zwbo", {Kw::Char, 0x200B}},
        {"ltrmark", {Kw::Char, 0x200E}},
        {"rtlmark", {Kw::Char, 0x200F}},
        {"cell", {Kw::Cell}},
        {"nestcell", {Kw::Cell}},
        {"row", {Kw::Row}},
        {"nestrow", {Kw::Row}},
    };
    // Destinations whose contents are not part of the visible text. Unknown destinations marked
    // with \* are skipped as well; these are the ones that come without the mark.
    for (std::string_view skip : {"stylesheet",
                                  "info",
                                  "pict",
                                  "object",
                                  "objdata",
                                  "header",
                                  "headerl",
                                  "headerr",
                                  "headerf",
                                  "footer",
                                  "footerl",
                                  "footerr",
                                  "footerf",
                                  "footnote",
                                  "annotation",
                                  "atnauthor",
                                  "atnid",
                                  "atndate",
                                  "atnicn",
                                  "atnref",
                                  "atntime",
                                  "atrfstart",
                                  "atrfend",
                                  "fldinst",
                                  "listtable",
                                  "listoverridetable",
                                  "revtbl",
                                  "filetbl",
                                  "rsidtbl",
                                  "pn",
                                  "pntxta",
                                  "pntxtb",
                                  "xe",
                                  "tc",
                                  "tcn",
                                  "txe",
                                  "rxe",
                                  "bxe",
                                  "ixe",
                                  "pxe",
                                  "private",
                                  "template",
                                  "docvar",
                                  "ftnsep",
                                  "ftnsepc",
                                  "ftncn",
                                  "aftnsep",
                                  "aftnsepc",
                                  "aftncn",
                                  "shp",
                                  "shpinst",
                                  "shprslt",
                                  "shptxt",
                                  "nonshppict",
                                  "shppict",
                                  "do",
                                  "datafield",
                                  "fontemb",
                                  "fontfile",
                                  "falt",
                                  "panose",
                                  "fname",
                                  "keywords",
                                  "title",
                                  "subject",
                                  "author",
                                  "operator",
                                  "comment",
                                  "doccomm",
                                  "company",
                                  "category",
                                  "manager",
                                  "hlinkbase",
                                  "creatim",
                                  "revtim",
                                  "printim",
                                  "buptim",
                                  "userprops",
                                  "nonesttables",
                                  "listpicture",
                                  "pgdsctbl",
                                  "mmathPr",
                                  "mmath",
                                  "themedata",
                                  "colorschememapping",
                                  "latentstyles",
                                  "datastore",
                                  "xmlnstbl",
                                  "generator",
                                  "bkmkstart",
                                  "bkmkend",
                                  "protusertbl",
                                  "pgptbl",
                                  "leveltext",
                                  "levelnumbers",
                                  "result",
                                  "objclass",
                                  "objname",
                                  "picprop",
                                  "background",
                                  "formfield",
                                  "sp",
                                  "sn",
                                  "sv"})
      t.emplace(skip, KwInfo{Kw::Skip});
    return t;
  }();
  return table;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parse runs once and fills the model; Build then only reads it. The input is borrowed, not
// copied, and must outlive Parse. A refusal is thrown from Parse, before Build has touched the
// document.
class Parser {
 public:
  explicit Parser(std::string_view In) : FPos(In.data()), FEnd(In.data() + In.size()) {}
  void Parse();
  void Build(QTextDocument& Document) const;

 private:
  GroupState& Top() { return FStack.back(); }
  void OpenGroup();
  void CloseGroup();
  void SkipGroup();
  void ControlWord();
  void ControlSymbol();
  void Word(std::string_view Name, bool HasParam, std::int32_t Param);
  void TextBytes();
  void PutByte(unsigned char Byte);
  void PutUnit(char16_t Unit);
  void PutText(char16_t Unit);
  void FlushBytes(bool Final = true);
  bool BeginRun();
  void CheckText(std::size_t More);
  void EndParagraph();
  bool ParagraphHasText() const;
  void EndFontEntry();
  ByteDecoder* DecoderFor(int Font);
  std::uint32_t CharFormatId(CharProps Props);
  std::uint32_t BlockFormatId(const ParaProps& Props);
  [[noreturn]] static void Refuse(const std::string& Why);

  // FPos never passes FEnd; each read or jump is bounded by the bytes that are left.
  const char* FPos;
  const char* FEnd;
  // Set when the outermost group closes; bytes after it are ignored.
  bool FDone = false;
  bool FStar = false;  // \* seen: the next destination is optional
  int FUcSkip = 0;     // fallback characters still to skip after \uN
  int FAnsiCodePage = 1252;
  int FDefaultFont = 0;
  // The bottom element is the state outside all groups, so a size of 2 means the document's own
  // group.
  std::vector<GroupState> FStack;
  CodePages FCodePages;

  std::string FPending;  // bytes of a multi-byte code page waiting for the end of their run
  // The decoder that FPending belongs to, which may differ from the current one once the font has
  // changed.
  ByteDecoder* FPendingDecoder = nullptr;
  bool FPendingPartly = false;  // part of the run is decoded: the decoder holds its state

  std::unordered_map<int, FontEntry> FFonts;
  int FFontNumber = 0;
  bool FFontOpen = false;      // a font table entry is being read
  std::size_t FFontDepth = 0;  // the group depth at which it started
  QString FFontName;
  std::vector<ColorEntry> FColors;
  ColorEntry FColor;
  // Only the first colour table counts; a second one would shift the indexes that \cf refers to.
  bool FColorsRead = false;

  QString FText;
  std::vector<Run> FRuns;
  std::vector<Paragraph> FParagraphs;
  // False forces a new run at the next character even if its properties are unchanged, as after a
  // paragraph end.
  bool FRunOpen = false;
  CharProps FRunProps;
  std::size_t FCellTabEnd = 0;  // text length just after the tab of the last \cell
  // Each distinct format is stored once. The map gives its position in the vector, so the two must
  // grow together.
  std::vector<CharProps> FCharFormats;
  std::unordered_map<CharProps, std::uint32_t, PropsHash> FCharIds;
  std::vector<ParaProps> FBlockFormats;
  std::unordered_map<ParaProps, std::uint32_t, PropsHash> FBlockIds;
};

void Parser::Refuse(const std::string& Why) {
  throw Exception("Rich Text Format refused: " + Why);
}

void Parser::Parse() {
  // Room for the deepest stack allowed, so opening a group does not reallocate it.
  FStack.reserve(MaxGroupDepth + 2);
  FStack.emplace_back();
  Top().Decoder = &FCodePages.Get(FAnsiCodePage);
  while (FPos < FEnd && !FDone) {
    switch (*FPos) {
      case '{':
        ++FPos;
        OpenGroup();
        break;
      case '}':
        ++FPos;
        CloseGroup();
        break;
      case '\\':
        ++FPos;
        if (FPos < FEnd && IsLetter(*FPos))
          ControlWord();
        else
          ControlSymbol();
        break;
      // Raw line ends only wrap the source. Paragraphs come from \par and similar words, or from a
      // backslash directly before the line end.
      case '\r':
      case '\n':
        ++FPos;
        break;
      default:
        TextBytes();
    }
  }
  // Input cut short: keep what was read, as word processors do.
  FlushBytes();
  if (!FDone && FStack.size() > 1 && ParagraphHasText()) EndParagraph();

  // Lone halves of surrogate pairs would make the document's text invalid UTF-16.
  QChar* text = FText.data();
  const qsizetype n = FText.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
      ++i;
    else if (text[i].isSurrogate())
      text[i] = QChar::ReplacementCharacter;
  }
}

void Parser::OpenGroup() {
  // Bytes still pending belong to the outer state and must be decoded before the new group can
  // change it.
  FlushBytes();
  FUcSkip = 0;
  FStar = false;
  // The size includes the bottom element: at 1001 there are 1000 groups open, and the next one is
  // refused.
  if (FStack.size() > static_cast<std::size_t>(MaxGroupDepth))
    Refuse("groups are nested deeper than " + std::to_string(MaxGroupDepth) + " levels");
  FStack.push_back(FStack.back());
}

void Parser::CloseGroup() {
  FlushBytes();
  FUcSkip = 0;
  FStar = false;
  // A closing brace without a group is ignored; popping the bottom element would leave Top()
  // without a state.
  if (FStack.size() <= 1) return;
  const Dest closed = Top().Destination;
  // Stores an entry that ends without a semicolon, as in {\f0 Arial}. The depth test keeps the
  // entry open when only a group nested inside it closes, since that group inherited the FontTable
  // destination.
  if (closed == Dest::FontTable && FFontOpen && FStack.size() <= FFontDepth) EndFontEntry();
  if (FStack.size() == 2) {
    // The document's own group: text after its last paragraph mark is a paragraph of its own.
    if (ParagraphHasText()) EndParagraph();
    FDone = true;
    return;
  }
  // Dropping the copy restores the formatting, destination and decoder that were in force before
  // the brace.
  FStack.pop_back();
  // Fonts named before the table was read (\deff) get their code page now.
  if (closed == Dest::FontTable && Top().Destination != Dest::FontTable)
    Top().Decoder = DecoderFor(Top().Chr.Font);
}

// Skips the rest of the current group without interpreting it: only braces, escaped braces and
// \bin data matter here, so pictures and objects pass at the speed of a byte scan.
void Parser::SkipGroup() {
  FlushBytes();
  // The group being skipped is already open and counts as 1.
  int depth = 1;
  while (FPos < FEnd) {
    const char c = *FPos++;
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) {
        // The last brace goes through CloseGroup, so that the stack shrinks and a skipped
        // outermost group still ends the document.
        CloseGroup();
        return;
      }
    } else if (c == '\\' && FPos < FEnd) {
      // Steps over the escaped character itself, so \{ and \} do not change the depth.
      if (!IsLetter(*FPos)) {
        ++FPos;
        continue;
      }
      const char* word = FPos;
      while (FPos < FEnd && IsLetter(*FPos)) ++FPos;
      // \bin is the one word whose data may hold raw braces; other words need no interpretation
      // here.
      if (std::string_view(word, FPos - word) != "bin") continue;
      std::int64_t n = 0;
      while (FPos < FEnd && IsDigit(*FPos)) {
        // Capped at the remaining bytes after each digit, so a long row of digits cannot overflow.
        n = std::min<std::int64_t>(n * 10 + (*FPos - '0'), FEnd - FPos);
        ++FPos;
      }
      if (FPos < FEnd && *FPos == ' ') ++FPos;
      // Capped again, because the digits and the blank have themselves used up some bytes since.
      FPos += std::min<std::int64_t>(n, FEnd - FPos);
    }
  }
}

// Reads letters, an optional signed number and one blank that belongs to the word: "\b0 x" gives b
// with 0, and the text that follows is "x".
void Parser::ControlWord() {
  const char* start = FPos;
  while (FPos < FEnd && IsLetter(*FPos)) ++FPos;
  const std::string_view name(start, FPos - start);
  bool hasParam = false;
  std::int64_t value = 0;
  bool negative = false;
  // A minus sign belongs to the word only when a digit follows; otherwise it is left in place as
  // text.
  if (FPos + 1 < FEnd && *FPos == '-' && IsDigit(FPos[1])) {
    negative = true;
    ++FPos;
  }
  while (FPos < FEnd && IsDigit(*FPos)) {
    hasParam = true;
    // Beyond 2^40 further digits are consumed but no longer counted, so the value cannot overflow
    // before it is clamped to 32 bits.
    if (value < (std::int64_t{1} << 40)) value = value * 10 + (*FPos - '0');
    ++FPos;
  }
  // Just one blank is a delimiter; a second one is text.
  if (FPos < FEnd && *FPos == ' ') ++FPos;
  if (negative) value = -value;
  value = std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
  Word(name, hasParam, static_cast<std::int32_t>(value));
}

void Parser::ControlSymbol() {
  if (FPos >= FEnd) return;
  const char c = *FPos++;
  if (c == '\'') {
    const int hi = FPos < FEnd ? HexValue(*FPos) : -1;
    if (hi < 0) return;
    ++FPos;
    const int lo = FPos < FEnd ? HexValue(*FPos) : -1;
    if (lo < 0) return;  // half a byte: dropped
    ++FPos;
    if (FUcSkip > 0) {
      --FUcSkip;
      return;
    }
    // \'e9 gives 14 * 16 + 9 = 233. The byte is not decoded alone: in a multi-byte page, \'82\'a0
    // gathers two bytes for one character.
    PutByte(static_cast<unsigned char>(hi * 16 + lo));
    return;
  }
  // \* only marks the word that follows and uses up no fallback character.
  if (c == '*') {
    FStar = true;
    return;
  }
  if (FUcSkip > 0) {
    --FUcSkip;
    return;
  }
  // Escaped braces and backslashes are ordinary bytes and may continue a pending run; the other
  // symbols are characters of their own, so what came before must be delivered first.
  if (c != '\\' && c != '{' && c != '}') FlushBytes();
  switch (c) {
    case '\\':
    case '{':
    case '}':
      PutByte(static_cast<unsigned char>(c));
      break;
    // These three give the no-break space, the soft hyphen and the non-breaking hyphen as Unicode,
    // whatever the code page.
    case '~':
      PutUnit(0x00A0);
      break;
    case '-':
      PutUnit(0x00AD);
      break;
    case '_':
      PutUnit(0x2011);
      break;
    // Equal to \par. After a carriage return, the line feed that follows is skipped by Parse, so
    // the pair makes one paragraph.
    case '\r':
    case '\n':
      if (Top().Destination == Dest::Text) EndParagraph();
      break;
    default:
      break;
  }
}

void Parser::Word(std::string_view Name, bool HasParam, std::int32_t Param) {
  FlushBytes();  // a byte run of a multi-byte code page ends at any control word
  const bool starred = FStar;
  FStar = false;
  const auto& keywords = Keywords();
  const auto found = keywords.find(Name);
  if (FUcSkip > 0) {
    // A control word stands for one fallback character; \bin with its data counts as one.
    --FUcSkip;
    if (found != keywords.end() && found->second.Word == Kw::Bin && Param > 0)
      FPos += std::min<std::int64_t>(Param, FEnd - FPos);
    return;
  }
  if (found == keywords.end()) {
    // An unknown word marked with \* takes its whole group along. Without the mark only the word
    // is ignored, and the group's text is still read.
    if (starred) SkipGroup();
    return;
  }
  const KwInfo info = found->second;
  GroupState& top = Top();
  // For toggles: \b and \b1 switch on, \b0 switches off.
  const bool on = !HasParam || Param != 0;

  if (top.Destination == Dest::Upr) {
    // Inside \upr only the Unicode version (\ud) is read; the ANSI version is skipped.
    if (info.Word == Kw::Ud) {
      top.Destination = top.UprOuter;
    } else if (FStack.size() > 2 && FStack[FStack.size() - 2].Destination == Dest::Upr) {
      SkipGroup();
    }
    return;
  }
  if (starred && info.Word != Kw::Ud && info.Word != Kw::TextDest) {
    SkipGroup();
    return;
  }

  switch (info.Word) {
    case Kw::Skip:
      SkipGroup();
      break;
    case Kw::Ansi:
      FAnsiCodePage = info.Arg;
      // Fonts without a charset of their own decode in the document's code page, so the decoder is
      // looked up again when that changes.
      top.Decoder = DecoderFor(top.Chr.Font);
      break;
    case Kw::AnsiCpg:
      if (HasParam) FAnsiCodePage = Param;
      top.Decoder = DecoderFor(top.Chr.Font);
      break;
    case Kw::Deff:
      FDefaultFont = Param;
      // The font table usually comes later. Until it closes, the number is unknown and DecoderFor
      // gives the document's code page.
      top.Chr.Font = Param;
      top.Decoder = DecoderFor(Param);
      break;
    case Kw::Uc:
      top.Uc = static_cast<std::int16_t>(std::clamp(Param, 0, 255));
      break;
    case Kw::U: {
      if (!HasParam) break;
      FlushBytes();
      std::int32_t code = Param < 0 ? Param + 65536 : Param;
      if (code >= 0 && code <= 0xFFFF) {
        char16_t unit = static_cast<char16_t>(code);
        if (top.Destination == Dest::Text && top.Decoder->Symbol())
          unit = top.Decoder->MapSymbol(unit);
        PutUnit(unit);
      } else if (code > 0xFFFF && code <= 0x10FFFF) {
        PutUnit(QChar::highSurrogate(code));
        PutUnit(QChar::lowSurrogate(code));
      }
      // Set for an out-of-range number too, so its fallback is dropped along with it.
      FUcSkip = top.Uc;
      break;
    }
    case Kw::Bin:
      // The data is jumped over, because braces and backslashes in it are not RTF.
      if (Param > 0) FPos += std::min<std::int64_t>(Param, FEnd - FPos);
      break;
    case Kw::FontTable:
      top.Destination = Dest::FontTable;
      break;
    case Kw::ColorTable:
      if (FColorsRead) {
        SkipGroup();
        break;
      }
      FColorsRead = true;
      top.Destination = Dest::ColorTable;
      break;
    case Kw::TextDest:
      break;
    case Kw::Upr:
      top.UprOuter = top.Destination;
      top.Destination = Dest::Upr;
      break;
    case Kw::Ud:
      break;
    case Kw::F:
      // In the font table \f begins an entry; elsewhere it selects a font.
      if (top.Destination == Dest::FontTable) {
        // An entry whose semicolon is missing is stored before the next one starts.
        if (FFontOpen) EndFontEntry();
        // Once MaxFonts entries exist, a new number is not opened and PutByte drops its name; a
        // number already known may still be redefined.
        FFontOpen = FFonts.size() < MaxFonts || FFonts.count(Param);
        FFontNumber = Param;
        FFontDepth = FStack.size();
        FFontName.clear();
        // A redefinition starts empty, so no charset or code page of the older entry remains.
        if (FFontOpen) FFonts[Param] = FontEntry{};
      } else {
        top.Chr.Font = Param;
        top.Decoder = DecoderFor(Param);
      }
      break;
    case Kw::FCharset:
      if (top.Destination == Dest::FontTable && FFontOpen) FFonts[FFontNumber].Charset = Param;
      break;
    case Kw::Cpg:
      if (top.Destination == Dest::FontTable && FFontOpen) FFonts[FFontNumber].CodePage = Param;
      break;
    case Kw::Red:
    case Kw::Green:
    case Kw::Blue:
      if (top.Destination == Dest::ColorTable) {
        const auto v = static_cast<std::uint8_t>(std::clamp(Param, 0, 255));
        (info.Word == Kw::Red ? FColor.R : info.Word == Kw::Green ? FColor.G : FColor.B) = v;
        // One component is enough to make the colour explicit: \red0 alone is black, not
        // automatic.
        FColor.Auto = false;
      }
      break;
    case Kw::Plain:
      // Also ends hidden text. The font returns to that of \deff rather than to number 0, and the
      // decoder has to follow it.
      top.Chr = CharProps{};
      top.Chr.Font = FDefaultFont;
      top.Decoder = DecoderFor(FDefaultFont);
      break;
    case Kw::Fs:
      // Word's range: 1 to 1638 points.
      top.Chr.HalfPoints =
          static_cast<std::int16_t>(HasParam && Param > 0 ? std::clamp(Param, 2, 3276) : 24);
      break;
    case Kw::Cf:
      // Not checked against the table here: Build sets no colour for an index outside it.
      top.Chr.Color = std::max(Param, 0);
      break;
    case Kw::B:
      top.Chr.Bold = on;
      break;
    case Kw::I:
      top.Chr.Italic = on;
      break;
    case Kw::Ul:
      top.Chr.Underline = static_cast<std::uint8_t>(on ? info.Arg : UL::NoUnderline);
      break;
    case Kw::Strike:
      top.Chr.Strike = on;
      break;
    case Kw::Hidden:
      FlushBytes();
      top.Chr.Hidden = on;
      break;
    case Kw::Pard:
      top.Par = ParaProps{};
      break;
    case Kw::Align:
      top.Par.Alignment = static_cast<Align>(info.Arg);
      break;
    case Kw::Li:
      // 31680 twips are 22 inches, or 2112 pixels after Pixels.
      top.Par.Left = std::clamp(Param, -31680, 31680);
      break;
    case Kw::Ri:
      top.Par.Right = std::clamp(Param, -31680, 31680);
      break;
    case Kw::Fi:
      top.Par.First = std::clamp(Param, -31680, 31680);
      break;
    case Kw::Par:
      if (top.Destination == Dest::Text) EndParagraph();
      break;
    case Kw::SoftPar:
      // A \page right after \par therefore adds no empty paragraph.
      if (top.Destination == Dest::Text && ParagraphHasText()) EndParagraph();
      break;
    case Kw::Char:
      PutUnit(static_cast<char16_t>(info.Arg));
      break;
    case Kw::Cell:
      // Tables become plain text: a tab after each cell, one paragraph per row. "A\cell
      // B\cell\row" ends up as A, tab, B.
      PutUnit(u'\t');
      FCellTabEnd = static_cast<std::size_t>(FText.size());
      break;
    case Kw::Row:
      if (top.Destination != Dest::Text) break;
      FlushBytes();
      // A row's last cell needs no separator after it.
      if (FCellTabEnd == static_cast<std::size_t>(FText.size()) && ParagraphHasText()) {
        // The test for text in this paragraph matters: after \cell\par\row the tab belongs to the
        // paragraph before, whose TextEnd is already recorded.
        FText.chop(1);
        // If the tab was all its run held, the run is now empty and has to go, because
        // ParagraphHasText takes a run as proof of text.
        if (!FRuns.empty() && FRuns.back().Start == FText.size()) {
          FRuns.pop_back();
          FRunOpen = false;
        }
      }
      EndParagraph();
      break;
  }
}

// Literal text up to the next brace or backslash.
void Parser::TextBytes() {
  const char* start = FPos;
  while (FPos < FEnd && *FPos != '\\' && *FPos != '{' && *FPos != '}') ++FPos;
  const GroupState& top = Top();
  const char* p = start;
  while (FUcSkip > 0 && p < FPos) {
    if (*p != '\r' && *p != '\n') --FUcSkip;
    ++p;
  }
  if (p == FPos) return;

  if (top.Destination == Dest::Text && !top.Chr.Hidden && top.Decoder->SingleByte() &&
      FPending.empty()) {
    // The common case: decode the run straight into the document text.
    const auto& table = top.Decoder->Table();
    // The byte count is an upper limit, since each byte gives at most one character; the check
    // comes before the text grows.
    CheckText(FPos - p);
    const bool opened = BeginRun();
    const qsizetype old = FText.size();
    // Grown to the largest possible length and cut back after the loop, which avoids an append per
    // character.
    FText.resize(old + (FPos - p));
    QChar* out = FText.data() + old;
    for (; p < FPos; ++p) {
      const char16_t u = table[static_cast<unsigned char>(*p)];
      // Drops control characters, line ends within the run among them; the tab is kept.
      if (u >= 0x20 || u == '\t') *out++ = QChar(u);
    }
    FText.resize(out - FText.data());
    // Nothing printable came, for example only line ends. The run just opened is taken back, or
    // the paragraph would count as having text.
    if (opened && FText.size() == old) {
      FRuns.pop_back();
      FRunOpen = false;
    }
    return;
  }
  for (; p < FPos; ++p) {
    const char c = *p;
    if (c == '\r' || c == '\n') continue;
    if (c == ';' && top.Destination == Dest::FontTable) {
      // The last bytes of the name may still be pending in a multi-byte page and must arrive
      // before the entry closes.
      FlushBytes();
      if (FFontOpen) EndFontEntry();
    } else if (c == ';' && top.Destination == Dest::ColorTable) {
      // The position is the number used by \cf: in ";\red255\green0\blue0;" entry 0 is automatic
      // and entry 1 is red.
      if (FColors.size() < MaxColors) FColors.push_back(FColor);
      FColor = ColorEntry{};
    } else {
      PutByte(static_cast<unsigned char>(c));
    }
  }
}

void Parser::PutByte(unsigned char Byte) {
  const GroupState& top = Top();
  ByteDecoder* decoder = top.Decoder;
  // A font name decodes in its own entry's page: \cpg first, then \fcharset, then the document's.
  // The current text font has no say in it.
  if (top.Destination == Dest::FontTable) {
    if (!FFontOpen) return;
    const FontEntry& font = FFonts[FFontNumber];
    decoder = &FCodePages.Get(font.CodePage > 0   ? font.CodePage
                              : font.Charset >= 0 ? CodePageOfCharset(font.Charset, FAnsiCodePage)
                                                  : FAnsiCodePage);
  } else if (top.Destination != Dest::Text) {
    return;
  }
  if (decoder->SingleByte()) {
    PutUnit(decoder->Table()[Byte]);
    return;
  }
  // Pending bytes of another code page are decoded with their own decoder before the new one takes
  // over.
  if (FPendingDecoder != decoder) FlushBytes();
  FPendingDecoder = decoder;
  FPending.push_back(static_cast<char>(Byte));
  if (FPending.size() >= 65536) FlushBytes(false);  // long runs decode in parts
}

// Delivers the pending bytes as characters. It has to run before the destination, font or
// formatting changes, because PutUnit files the characters under the state on top of the stack at
// that moment.
void Parser::FlushBytes(bool Final) {
  // With nothing pending, a final call is still needed after a partial one, to reset the decoder
  // that holds the run's state.
  if (FPending.empty() && !(Final && FPendingPartly)) return;
  QString units;
  FPendingDecoder->Decode(FPending, units, Final);
  FPendingPartly = !Final;
  // Emptied before delivery: a U+2029 among the units leads through EndParagraph back into this
  // method, which would otherwise decode the same bytes again.
  FPending.clear();
  for (QChar u : units) PutUnit(u.unicode());
}

void Parser::PutUnit(char16_t Unit) {
  switch (Top().Destination) {
    case Dest::Text:
      PutText(Unit);
      break;
    case Dest::FontTable:
      // Names are cut at 256 units, so a table without semicolons cannot grow one without limit.
      if (FFontOpen && FFontName.size() < 256 && Unit >= 0x20) FFontName.append(QChar(Unit));
      break;
    default:
      break;
  }
}

void Parser::PutText(char16_t Unit) {
  // Hidden text is dropped here for good and cannot be recovered from the document.
  if (Top().Chr.Hidden) return;
  if (Unit < 0x20 && Unit != '\t') return;
  // Qt's own markers of paragraphs, frames and objects must not enter as text.
  if (Unit == 0x2029) {
    // A paragraph separator given as a character gets a real paragraph, with the formatting in
    // force.
    EndParagraph();
    return;
  }
  if (Unit == 0xFDD0 || Unit == 0xFDD1 || Unit == 0xFFFC) return;
  CheckText(1);
  BeginRun();
  FText.append(QChar(Unit));
}

// Called before the text grows. The limit also keeps every text offset within the 32 bits of Run
// and Paragraph.
void Parser::CheckText(std::size_t More) {
  if (static_cast<std::size_t>(FText.size()) + More > MaxTextLength)
    Refuse("the document holds more than " + std::to_string(MaxTextLength) + " characters");
}

// Starts a run when the text to come is formatted differently; true when it did.
bool Parser::BeginRun() {
  const CharProps& props = Top().Chr;
  // Compared only when text arrives, so \b\b0 with nothing between starts no run.
  if (FRunOpen && FRunProps == props) return false;
  if (FRuns.size() >= MaxRuns)
    Refuse("the document holds more than " + std::to_string(MaxRuns) + " formatting runs");
  // The start is the present length, so this must be called before the character is appended.
  FRuns.push_back({static_cast<std::uint32_t>(FText.size()), CharFormatId(props)});
  FRunProps = props;
  FRunOpen = true;
  return true;
}

// Runs beyond the last paragraph's RunEnd belong to the current one. This works only while no
// empty run is left in FRuns.
bool Parser::ParagraphHasText() const {
  return FRuns.size() > (FParagraphs.empty() ? 0 : FParagraphs.back().RunEnd);
}

void Parser::EndParagraph() {
  // Pending bytes belong to the paragraph being ended, so they are decoded before its ends are
  // recorded.
  FlushBytes();
  if (FParagraphs.size() >= MaxParagraphs)
    Refuse("the document holds more than " + std::to_string(MaxParagraphs) + " paragraphs");
  const GroupState& top = Top();
  // The paragraph properties are those in force at its end: a \qc anywhere before \par centres the
  // whole paragraph.
  FParagraphs.push_back({static_cast<std::uint32_t>(FRuns.size()),
                         static_cast<std::uint32_t>(FText.size()), BlockFormatId(top.Par),
                         CharFormatId(top.Chr)});
  // No run crosses a paragraph end; Build relies on this when it walks the runs up to RunEnd.
  FRunOpen = false;
}

void Parser::EndFontEntry() {
  FFontOpen = false;
  FFonts[FFontNumber].Name = FFontName.trimmed();
  FFontName.clear();
}

// The result is never null and stays valid as long as the parser, whose FCodePages owns the
// decoders.
ByteDecoder* Parser::DecoderFor(int Font) {
  const auto it = FFonts.find(Font);
  if (it == FFonts.end()) return &FCodePages.Get(FAnsiCodePage);
  const FontEntry& font = it->second;
  if (font.CodePage > 0) return &FCodePages.Get(font.CodePage);
  // Charset 2 does not say which symbol font it is, so the name decides. The name is stored only
  // when its entry ends, so CloseGroup looks the decoder up again after the table.
  if (font.Charset == 2)
    return &FCodePages.Get(font.Name.startsWith(u"Wingdings", Qt::CaseInsensitive) ? CpWingdings
                                                                                   : CpSymbol);
  if (font.Charset >= 0) return &FCodePages.Get(CodePageOfCharset(font.Charset, FAnsiCodePage));
  return &FCodePages.Get(FAnsiCodePage);
}

std::uint32_t Parser::CharFormatId(CharProps Props) {
  // Hidden text never reaches a run, so a hidden and a visible mark with otherwise equal
  // properties share one format.
  Props.Hidden = false;
  const auto [it, added] =
      FCharIds.try_emplace(Props, static_cast<std::uint32_t>(FCharFormats.size()));
  // The number just handed out is the vector's size before this append, which makes it the index
  // of the new entry.
  if (added) FCharFormats.push_back(Props);
  return it->second;
}

std::uint32_t Parser::BlockFormatId(const ParaProps& Props) {
  const auto [it, added] =
      FBlockIds.try_emplace(Props, static_cast<std::uint32_t>(FBlockFormats.size()));
  if (added) FBlockFormats.push_back(Props);
  return it->second;
}

// Twips to the document's pixels at 96 per inch.
qreal Pixels(std::int32_t Twips) {
  // 1440 twips make an inch, so 15 make a pixel: \li720 gives 48.
  return Twips / 15.0;
}

// Converts each distinct format once, then replays paragraphs and runs into the emptied document.
// Without paragraphs the document stays empty.
void Parser::Build(QTextDocument& Document) const {
  std::vector<QTextCharFormat> chars;
  chars.reserve(FCharFormats.size());
  for (const CharProps& c : FCharFormats) {
    QTextCharFormat f;
    auto font = FFonts.find(c.Font);
    // A font that is missing from the table or has no name falls back to the default font; if that
    // has no name either, no family is set.
    if (font == FFonts.end() || font->second.Name.isEmpty()) font = FFonts.find(FDefaultFont);
    if (font != FFonts.end() && !font->second.Name.isEmpty())
      f.setFontFamilies(QStringList{font->second.Name});
    f.setFontPointSize(c.HalfPoints / 2.0);
    f.setFontWeight(c.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.Italic);
    f.setUnderlineStyle(static_cast<UL>(c.Underline));
    f.setFontStrikeOut(c.Strike);
    // An index outside the table, or an automatic entry, sets no foreground, so the document's
    // default colour applies.
    if (c.Color >= 0 && static_cast<std::size_t>(c.Color) < FColors.size() &&
        !FColors[c.Color].Auto) {
      const ColorEntry& e = FColors[c.Color];
      f.setForeground(QColor(e.R, e.G, e.B));
    }
    chars.push_back(f);
  }
  std::vector<QTextBlockFormat> blocks;
  blocks.reserve(FBlockFormats.size());
  for (const ParaProps& p : FBlockFormats) {
    QTextBlockFormat f;
    switch (p.Alignment) {
      case Align::Left:
        break;
      case Align::Center:
        f.setAlignment(Qt::AlignHCenter);
        break;
      case Align::Right:
        f.setAlignment(Qt::AlignRight);
        break;
      case Align::Justify:
        f.setAlignment(Qt::AlignJustify);
        break;
    }
    if (p.Left) f.setLeftMargin(Pixels(p.Left));
    if (p.Right) f.setRightMargin(Pixels(p.Right));
    if (p.First) f.setTextIndent(Pixels(p.First));
    blocks.push_back(f);
  }

  // Switching undo off clears Qt's undo stack, so the replacement cannot be undone; the former
  // setting returns at the end.
  const bool undo = Document.isUndoRedoEnabled();
  Document.setUndoRedoEnabled(false);
  Document.clear();
  QTextCursor cursor(&Document);
  cursor.beginEditBlock();
  // A surrogate pair split by a change of format (\u-10179?\i\u-8760) stays whole, in the
  // format of its first half: a document holds no half characters.
  const auto whole = [this](std::uint32_t at) {
    // An offset between the halves moves one unit on. With a pair at 0 and 1 and a second run
    // starting at 1, the first run covers both units and the second starts at 2.
    return at > 0 && at < FText.size() && FText[at - 1].isHighSurrogate() &&
                   FText[at].isLowSurrogate()
               ? at + 1
               : at;
  };
  // Not reset per paragraph: runs are stored in text order, and each paragraph continues where the
  // last one stopped.
  std::size_t run = 0;
  for (std::size_t i = 0; i < FParagraphs.size(); ++i) {
    const Paragraph& para = FParagraphs[i];
    if (i == 0) {
      // A cleared document already has one block. It is given the first paragraph's formats, since
      // inserting a block here would leave an empty paragraph on top.
      cursor.setBlockFormat(blocks[para.Block]);
      cursor.setBlockCharFormat(chars[para.MarkFormat]);
    } else {
      cursor.insertBlock(blocks[para.Block], chars[para.MarkFormat]);
    }
    for (; run < para.RunEnd; ++run) {
      const std::uint32_t start = whole(FRuns[run].Start);
      const std::uint32_t end = whole(run + 1 < para.RunEnd ? FRuns[run + 1].Start : para.TextEnd);
      // A run that held only the second half of a pair is empty after the shift and is left out.
      if (end > start) cursor.insertText(FText.mid(start, end - start), chars[FRuns[run].Format]);
    }
  }
  cursor.endEditBlock();
  Document.setUndoRedoEnabled(undo);
}

}  // namespace

// Both checks come before any parsing, and Build runs only after Parse has accepted the whole
// input.
void ReadRtf(std::string_view Rtf, QTextDocument& Document) {
  if (!LooksLikeRtf(Rtf))
    throw Exception("Rich Text Format refused: the text does not start with {\\rtf");
  if (Rtf.size() > MaxRtfBytes)
    throw Exception("Rich Text Format refused: " + std::to_string(Rtf.size()) +
                    " bytes is more than the limit of " + std::to_string(MaxRtfBytes) + " bytes");
  Parser parser(Rtf);
  parser.Parse();
  parser.Build(Document);
}

}  // namespace richtext
