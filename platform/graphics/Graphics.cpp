/*
 * Translates colour numbers and font descriptions to and from their Qt counterparts, and keeps the
 * font description itself. System colours are looked up in the application palette on each
 * conversion, while fixed colours are just unpacked byte by byte. The font's setters and Assign
 * store a value only when it differs and then call Changed, which runs the owner's OnChange.
 * FromQFont writes through those setters, so a font picked in Qt reaches the owner the same way.
 */
#include "graphics/Graphics.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <climits>
#include <cmath>

#include "graphics/GraphicsQt_p.h"

namespace {

// Which palette colour stands for each system colour.
bool SystemRole(int index, QPalette::ColorGroup& group, QPalette::ColorRole& role) {
  // Preset for the cases that name no group. On a false return role stays unset, so callers may
  // read it only after true.
  group = QPalette::Active;
  switch (index) {
    case 0: role = QPalette::Mid; return true;                              // scroll bar
    case 1: case 12: role = QPalette::Dark; return true;                    // desktop, MDI workspace
    case 2: role = QPalette::Highlight; return true;                        // active caption
    case 3: group = QPalette::Inactive; role = QPalette::Highlight; return true;
    case 4: case 15: role = QPalette::Button; return true;                  // menu, button face
    case 5: role = QPalette::Base; return true;                             // window
    case 6: case 10: case 11: role = QPalette::Shadow; return true;         // frames, borders
    case 7: case 8: role = QPalette::Text; return true;                     // menu text, window text
    case 9: role = QPalette::HighlightedText; return true;                  // caption text
    case 13: role = QPalette::Highlight; return true;
    case 14: role = QPalette::HighlightedText; return true;
    case 16: role = QPalette::Dark; return true;                            // button shadow
    case 17: group = QPalette::Disabled; role = QPalette::Text; return true;  // gray text
    case 18: role = QPalette::ButtonText; return true;
    case 19: group = QPalette::Inactive; role = QPalette::HighlightedText; return true;
    case 20: role = QPalette::Light; return true;                           // button highlight
    case 23: role = QPalette::ToolTipText; return true;
    case 24: role = QPalette::ToolTipBase; return true;
    default: return false;
  }
}

}  // namespace

QColor ToQColor(TColor Color) {
  const auto u = static_cast<std::uint32_t>(Color);
  if (u & 0x80000000u) {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    // Only the low byte selects the entry: 0x8000000F gives index 15, the button face.
    if (SystemRole(static_cast<int>(u & 0xFFu), group, role)) {
      const QPalette palette = QApplication::palette();
      return palette.color(group, role);
    }
    // Indexes without an entry, such as 21, 22 or 25, come out black.
    return QColor(Qt::black);
  }
  // Red sits in the lowest byte: 0x800000 unpacks to red 0, green 0, blue 128.
  return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                static_cast<int>((u >> 16) & 0xFF));
}

std::uint32_t ColorToRGB(TColor Color) {
  const QColor c = ToQColor(Color);
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}

TColor FromQColor(const QColor& Color) {
  // The top byte stays zero, so the result is always a fixed colour; alpha is dropped, and a
  // system colour converted to Qt and back loses its link to the palette.
  return static_cast<TColor>(static_cast<std::uint32_t>(Color.red()) |
                             (static_cast<std::uint32_t>(Color.green()) << 8) |
                             (static_cast<std::uint32_t>(Color.blue()) << 16));
}

QFont ToQFont(const TFont& Font) {
  QFont f(QString::fromStdString(Font.Name()));
  // Negative heights are character heights in pixels; positive ones include the leading.
  // Any int may arrive here; the arithmetic is wide and the result bounded.
  const long long h = Font.Height();
  // A positive height is cut to four fifths, rounded: 16 gives 66 / 5 = 13 pixels, while -11 gives
  // 11.
  long long pixels = h < 0 ? -h : (h * 4 + 2) / 5;
  // Only height 0 gets here, since 1 still yields 1; Qt accepts no pixel size below 1.
  if (pixels <= 0) pixels = 11;
  pixels = std::min<long long>(pixels, TFont::MaxHeight);
  f.setPixelSize(static_cast<int>(pixels));
  f.setBold(Font.Style().Contains(fsBold));
  f.setItalic(Font.Style().Contains(fsItalic));
  f.setUnderline(Font.Style().Contains(fsUnderline));
  f.setStrikeOut(Font.Style().Contains(fsStrikeOut));
  if (Font.Pitch() == fpFixed) f.setFixedPitch(true), f.setStyleHint(QFont::TypeWriter);
  return f;
}

void FromQFont(const QFont& QtFont, TFont& Font) {
  Font.SetName(QtFont.family().toStdString());
  // Qt reports -1 pixels for a font sized in points, which is then converted at the font's own
  // resolution: 9 points at 96 per inch give a height of -12.
  if (QtFont.pixelSize() > 0)
    Font.SetHeight(-QtFont.pixelSize());
  else
    Font.SetHeight(-static_cast<int>(std::lround(QtFont.pointSizeF() * Font.PixelsPerInch() / 72.0)));
  // Built as a whole set first, so that several style differences cause one change notice rather
  // than one each.
  TFontStyles style;
  if (QtFont.bold()) style.Include(fsBold);
  if (QtFont.italic()) style.Include(fsItalic);
  if (QtFont.underline()) style.Include(fsUnderline);
  if (QtFont.strikeOut()) style.Include(fsStrikeOut);
  Font.SetStyle(style);
}

void InstallFontSubstitutes() {
  // Faces of the stored descriptions that Debian does not ship, mapped to look-alikes;
  // the stored name itself is kept unchanged.
  const QStringList sans{"Liberation Sans", "DejaVu Sans", "Noto Sans"};
  for (const char* face : {"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Arial", "Verdana",
                           "MS Shell Dlg", "MS Shell Dlg 2", "Segoe UI"})
    QFont::insertSubstitutions(QString::fromLatin1(face), sans);
  QFont::insertSubstitutions("Times New Roman", {"Liberation Serif", "DejaVu Serif"});
  QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
}

// --- TFont ---

namespace {
// Keeps at most n UTF-8 characters.
std::string CutCharacters(const std::string& s, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character. Counting only the others makes the cut fall
    // before a first byte, so no character is split.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == n) return s.substr(0, i);
      ++chars;
    }
  }
  return s;
}

// a * b / c rounded, within the range of int; 0 when c is 0. Any ints, no overflow.
int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  const double q = std::round(static_cast<double>(a) * b / c);
  return static_cast<int>(
      std::clamp(q, -static_cast<double>(INT_MAX), static_cast<double>(INT_MAX)));
}
}  // namespace

void TFont::SetName(const std::string& Value) {
  if (Value.empty()) return;
  // Cut before comparing, so setting the same overlong name again is no change.
  std::string name = CutCharacters(Value, MaxNameLength);
  if (name == FName) return;
  FName = std::move(name);
  Changed();
}

void TFont::SetHeight(int Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

// MulDiv's results stay off INT_MIN, so negating them is safe.
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

// Only the height is stored: size 8 at 96 per inch is 10.67, kept as -11, and Size reads that back
// as 8.25, rounded to 8.
void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TFont::SetPitch(TFontPitch Value) {
  if (Value == FPitch) return;
  FPitch = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::Assign(const TPersistent& Source) {
  if (auto* src = dynamic_cast<const TFont*>(&Source)) {
    // Assigning an equal font must not run OnChange.
    if (src == this || *src == *this) return;
    // The fields are copied directly rather than through the setters, so OnChange runs once, with
    // the whole font in place. OnChange itself is not copied: the target keeps its own handler.
    FName = src->FName;
    FHeight = src->FHeight;
    FPixelsPerInch = src->FPixelsPerInch;
    FColor = src->FColor;
    FPitch = src->FPitch;
    FStyle = src->FStyle;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

bool TFont::operator==(const TFont& o) const {
  return FName == o.FName && FHeight == o.FHeight && FPixelsPerInch == o.FPixelsPerInch &&
         FColor == o.FColor && FPitch == o.FPitch && FStyle == o.FStyle;
}

void TFont::Changed() {
  // Calling an empty std::function throws, and a font need not have a handler.
  if (OnChange) OnChange();
}
