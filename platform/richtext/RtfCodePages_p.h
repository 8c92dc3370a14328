#pragma once
// Byte decoding for the RTF reader: Windows code pages (through Qt's ICU-backed QStringDecoder)
// and the font character sets that select them.
#include <QString>
#include <QStringDecoder>
#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace richtext {

// Pseudo code pages of symbol fonts (character set 2): their bytes are glyph numbers, mapped to
// Unicode for the few glyphs that lists use as bullets.
inline constexpr int CpSymbol = 42;
inline constexpr int CpWingdings = 43;

class ByteDecoder {
 public:
  explicit ByteDecoder(int CodePage);
  // Single-byte code pages decode byte by byte through Table(); the others need whole runs.
  bool SingleByte() const { return FSingleByte; }
  const std::array<char16_t, 256>& Table() const { return FTable; }
  // Appends the decoded bytes to Out. A run may come in parts; its last part is Final, and a
  // character cut short at its end is lost.
  void Decode(std::string_view Bytes, QString& Out, bool Final = true);
  // Maps a symbol font's private-use character (U+F020..U+F0FF) or glyph number to Unicode.
  char16_t MapSymbol(char16_t Unit) const;
  bool Symbol() const { return FCodePage == CpSymbol || FCodePage == CpWingdings; }

 private:
  bool FSingleByte = true;
  int FCodePage;
  std::array<char16_t, 256> FTable{};
  QStringDecoder FDecoder;
};

// One decoder per code page in use; code pages that are unknown or that Qt cannot decode fall
// back to Windows-1252.
class CodePages {
 public:
  ByteDecoder& Get(int CodePage);

 private:
  std::unordered_map<int, std::unique_ptr<ByteDecoder>> FDecoders;
};

// The code page of a font's character set (\fcharsetN); the default set gives AnsiCodePage.
int CodePageOfCharset(int Charset, int AnsiCodePage);
// The Windows-1252 byte of a character, or -1 when the code page has none for it.
int Cp1252Byte(char16_t Unit);

}  // namespace richtext
