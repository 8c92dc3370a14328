/*
 * Turns the bytes of a document into UTF-16, one decoder per code page. A code page number is
 * looked up in a fixed table for the name Qt knows it by. Single-byte pages are expanded once into
 * 256 entries, while multi-byte pages keep a stateful Qt decoder, because their characters may
 * straddle two calls. CodePages creates a decoder at the first request and returns the same one
 * afterwards, so whoever uses a multi-byte page shares its state and must finish a run with Final
 * before another begins.
 */
#include <QByteArray>

#include "richtext/RtfCodePages_p.h"

namespace richtext {

namespace {

// Windows-1252 in 0x80..0x9F; the rest of the code page is Latin-1. Kept here so that the
// common code page decodes even where Qt is built without ICU.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// SingleByte chooses the decoding path: a multi-byte page marked true would have its lead bytes
// decoded alone, which yields no usable character.
struct NamedCodePage {
  int CodePage;
  const char* Name;
  bool SingleByte;
};

// The code pages that Windows word processors name in \ansicpg, \cpg or through \fcharset.
// Mac code pages of the CJK scripts decode through their closest Windows relatives.
constexpr NamedCodePage KnownCodePages[] = {
    {437, "IBM437", true},          {737, "ibm-737", true},
    {775, "IBM775", true},          {850, "IBM850", true},
    {852, "IBM852", true},          {855, "IBM855", true},
    {857, "IBM857", true},          {858, "IBM00858", true},
    {860, "IBM860", true},          {861, "IBM861", true},
    {862, "IBM862", true},          {863, "IBM863", true},
    {864, "IBM864", true},          {865, "IBM865", true},
    {866, "IBM866", true},          {869, "IBM869", true},
    {874, "windows-874", true},     {932, "windows-932", false},
    {936, "windows-936", false},    {949, "windows-949", false},
    {950, "windows-950", false},    {1250, "windows-1250", true},
    {1251, "windows-1251", true},   {1252, "windows-1252", true},
    {1253, "windows-1253", true},   {1254, "windows-1254", true},
    {1255, "windows-1255", true},   {1256, "windows-1256", true},
    {1257, "windows-1257", true},   {1258, "windows-1258", true},
    {10000, "macintosh", true},     {10001, "windows-932", false},
    {10002, "windows-950", false},  {10003, "windows-949", false},
    {10006, "x-mac-greek", true},   {10007, "x-mac-cyrillic", true},
    {10008, "windows-936", false},  {10029, "x-mac-centraleurroman", true},
    {10081, "x-mac-turkish", true}, {20127, "US-ASCII", true},
    {20866, "KOI8-R", true},        {21866, "KOI8-U", true},
    {28591, "ISO-8859-1", true},    {28592, "ISO-8859-2", true},
    {28593, "ISO-8859-3", true},    {28594, "ISO-8859-4", true},
    {28595, "ISO-8859-5", true},    {28596, "ISO-8859-6", true},
    {28597, "ISO-8859-7", true},    {28598, "ISO-8859-8", true},
    {28599, "ISO-8859-9", true},    {28605, "ISO-8859-15", true},
    {54936, "GB18030", false},      {65001, "UTF-8", false},
};

// Null for a number not in the table. The two symbol pseudo pages are not in it, so callers test
// for them separately.
const NamedCodePage* Find(int CodePage) {
  for (const auto& c : KnownCodePages)
    if (c.CodePage == CodePage) return &c;
  return nullptr;
}

// Identity first, then the 32 exceptions: byte 0x80 becomes U+20AC, byte 0xE9 stays U+00E9.
void FillCp1252(std::array<char16_t, 256>& Table) {
  for (int b = 0; b < 256; ++b) Table[b] = static_cast<char16_t>(b);
  for (int b = 0; b < 32; ++b) Table[0x80 + b] = Cp1252High[b];
}

}  // namespace

// The table starts as Windows-1252 and FSingleByte as true, so an early return for an unknown or
// undecodable page still leaves a working decoder.
ByteDecoder::ByteDecoder(int CodePage) : FCodePage(CodePage) {
  FillCp1252(FTable);
  if (CodePage == CpSymbol || CodePage == CpWingdings) {
    for (int b = 0; b < 256; ++b) FTable[b] = MapSymbol(static_cast<char16_t>(b));
    return;
  }
  const NamedCodePage* known = Find(CodePage);
  if (!known) return;
  // Stateless, because the loop below feeds one byte at a time and no byte may influence the next.
  QStringDecoder decoder(known->Name, QStringDecoder::Flag::Stateless);
  if (!decoder.isValid()) return;  // Qt without ICU: Windows-1252 it is
  FSingleByte = known->SingleByte;
  if (!FSingleByte) {
    // A second decoder without the Stateless flag: this one has to remember a lead byte between
    // calls.
    FDecoder = QStringDecoder(known->Name);
    return;
  }
  // Bytes below 0x80 keep the ASCII values filled in above.
  for (int b = 0x80; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    QString unit = decoder.decode(QByteArrayView(&byte, 1));
    FTable[b] = unit.size() == 1 ? unit[0].unicode() : u'\uFFFD';
  }
}

// Final matters only to multi-byte pages; a single byte is complete in itself.
void ByteDecoder::Decode(std::string_view Bytes, QString& Out, bool Final) {
  if (FSingleByte) {
    for (unsigned char b : Bytes) Out.append(QChar(FTable[b]));
    return;
  }
  Out.append(FDecoder.decode(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size()))));
  // Forgets an unfinished character, so that it cannot swallow the first byte of the next run.
  if (Final) FDecoder.resetState();
}

char16_t ByteDecoder::MapSymbol(char16_t Unit) const {
  // U+F0B7 becomes 0xB7 here, so both spellings of a glyph meet the same cases below.
  if (Unit >= 0xF020 && Unit <= 0xF0FF) Unit -= 0xF000;
  if (Unit > 0xFF) return Unit;
  if (FCodePage == CpWingdings) {
    switch (Unit) {
      case 0x6C:
        return 0x25CF;  // black circle
      case 0x6E:
        return 0x25A0;  // black square
      case 0x71:
        return 0x2751;  // shadowed white square
      case 0x76:
        return 0x2756;  // diamond minus white X
      case 0x9F:
        return 0x2022;
      case 0xA7:
        return 0x25AA;  // small black square
      case 0xA8:
        return 0x25FB;  // white medium square
      case 0xD8:
        return 0x27A2;  // arrowhead
      case 0xFC:
        return 0x2713;  // check mark
    }
  } else if (FCodePage == CpSymbol && Unit == 0xB7) {
    return 0x2022;  // bullet
  }
  // Unmapped glyph numbers read as Windows-1252: 0x85 takes entry 5, U+2026.
  return Unit >= 0x80 && Unit < 0xA0 ? Cp1252High[Unit - 0x80] : Unit;
}

// Unknown numbers become 1252 before the lookup and so share one entry. The map holds pointers, so
// a returned reference survives later insertions.
ByteDecoder& CodePages::Get(int CodePage) {
  if (!Find(CodePage) && CodePage != CpSymbol && CodePage != CpWingdings) CodePage = 1252;
  auto& slot = FDecoders[CodePage];
  if (!slot) slot = std::make_unique<ByteDecoder>(CodePage);
  return *slot;
}

int CodePageOfCharset(int Charset, int AnsiCodePage) {
  switch (Charset) {
    case 0:
      return 1252;
    case 2:
      return CpSymbol;
    case 77:
      return 10000;
    case 78:
      return 10001;
    case 79:
      return 10003;
    case 80:
      return 10008;
    case 81:
      return 10002;
    case 85:
      return 10006;
    case 86:
      return 10081;
    case 88:
      return 10029;
    case 89:
      return 10007;
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
    case 179:
    case 180:
      return 1256;
    case 181:
      return 1255;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 254:
      return 437;
    case 255:
      return 850;
    default:
      return AnsiCodePage;  // 1 (default) and sets without a code page of their own
  }
}

// The reverse lookup: U+2022 is entry 21 and gives 0x95. Entries such as 0x0081 stand for
// themselves in the table and are not accepted, so U+0081 gives -1.
int Cp1252Byte(char16_t Unit) {
  if (Unit < 0x80 || (Unit >= 0xA0 && Unit <= 0xFF)) return Unit;
  for (int b = 0; b < 32; ++b)
    if (Cp1252High[b] == Unit && Unit > 0xFF) return 0x80 + b;
  return -1;
}

}  // namespace richtext
