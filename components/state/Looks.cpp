/*
 * Stores a font as separate keys in the Font subsection of a given section and rebuilds it from
 * them. The writer adds a style key only for a style that is set, so the reader takes a missing
 * one as off. Reading overwrites each of these properties of the font, with fixed fallbacks where
 * the section has nothing usable.
 */
#include "state/Looks.h"

namespace {

const char* PitchWord(TFontPitch p) {
  switch (p) {
    case fpVariable:
      return "Variable";
    case fpFixed:
      return "Fixed";
    default:
      return "Default";
  }
}

}  // namespace

void WriteFontToIni(const std::string& Section, const TFont& Font, TIniFile& IniFile) {
  const std::string s = Section + "\\Font";
  // Emptied first, so that a style key never outlives its style.
  IniFile.EraseSection(s);
  IniFile.WriteInteger(s, "COLOR", Font.Color());
  IniFile.WriteInteger(s, "HEIGHT", Font.Height());
  IniFile.WriteInteger(s, "PIXELSPERINCH", Font.PixelsPerInch());
  IniFile.WriteInteger(s, "SIZE", Font.Size());
  IniFile.WriteString(s, "NAME", Font.Name());
  IniFile.WriteString(s, "PITCH", PitchWord(Font.Pitch()));
  const TFontStyles style = Font.Style();
  if (style.Contains(fsBold)) IniFile.WriteString(s, "BOLD", "1");
  if (style.Contains(fsUnderline)) IniFile.WriteString(s, "UNDERLINE", "1");
  if (style.Contains(fsStrikeOut)) IniFile.WriteString(s, "STRIKEOUT", "1");
  if (style.Contains(fsItalic)) IniFile.WriteString(s, "ITALIC", "1");
}

void ReadFontFromIni(const std::string& Section, TFont& Font, TIniFile& IniFile) {
  const std::string s = Section + "\\Font";
  Font.SetColor(IniFile.ReadInteger(s, "COLOR", 0));
  // A number no font can hold counts as missing: its arithmetic would overflow.
  auto read = [&](const char* key, int fallback, bool (*sane)(int)) {
    // A missing HEIGHT and one that SaneHeight rejects both end as 33.
    const int v = IniFile.ReadInteger(s, key, fallback);
    return sane(v) ? v : fallback;
  };
  Font.SetHeight(read("HEIGHT", 33, TFont::SaneHeight));
  Font.SetPixelsPerInch(read("PIXELSPERINCH", 100, TFont::SanePixelsPerInch));
  // The size sets the height anew from the pixels per inch.
  Font.SetSize(read("SIZE", 33, TFont::SaneSize));
  Font.SetName(IniFile.ReadString(s, "NAME", "Error"));
  // Set before the word is looked at, so an unknown PITCH gives the default instead of leaving the
  // font's former pitch. The match is exact in case.
  Font.SetPitch(fpDefault);
  const std::string pitch = IniFile.ReadString(s, "PITCH", "Default");
  if (pitch == "Variable")
    Font.SetPitch(fpVariable);
  else if (pitch == "Fixed")
    Font.SetPitch(fpFixed);
  // Built from empty and assigned whole, so a style the font had before is switched off when its
  // key is missing.
  TFontStyles style;
  if (IniFile.ReadBool(s, "BOLD", false)) style.Include(fsBold);
  if (IniFile.ReadBool(s, "UNDERLINE", false)) style.Include(fsUnderline);
  if (IniFile.ReadBool(s, "STRIKEOUT", false)) style.Include(fsStrikeOut);
  if (IniFile.ReadBool(s, "ITALIC", false)) style.Include(fsItalic);
  Font.SetStyle(style);
}
