/*
 * Turns values, text lines and grid cells into keys and one-line values of a state file section,
 * and reads them back. The line and cell functions pass their text through a TValueFormat: the
 * profile format hands it on unchanged, the exact format escapes it and spreads long text over
 * numbered keys. A reader has to use the format the writer used. A missing value is nullopt from a
 * format but empty text from ReadLines and ReadCells, and a malformed escape makes the exact
 * format throw EStateValue.
 */
#include "state/StateRules.h"

#include <charconv>

namespace Tenax::state {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where a piece of an escaped text may end at or before Limit: not inside an escape, not
// inside a UTF-8 sequence.
size_t PieceEnd(std::string_view w, size_t begin, size_t limit) {
  // Advances by whole units: an escape, or a character measured by its lead byte. With a limit of
  // 10, nine letters followed by a two-byte escape end the piece after 9, since 9 + 2 exceeds 10.
  // A limit under 4 could return begin itself, and the loop in TExactFormat::Write would not
  // advance.
  size_t i = begin, lastGood = begin;
  while (i < w.size()) {
    size_t len = 1;
    const auto c = static_cast<unsigned char>(w[i]);
    if (c == '\\')
      len = (i + 1 < w.size() && w[i + 1] == 'x') ? 4 : 2;
    else if (c >= 0xF0)
      len = 4;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    if (i + len - begin > limit) break;
    i += len;
    lastGood = i;
  }
  // A UTF-8 sequence cut off at the end of the text carries i past it, hence the clamp.
  return i >= w.size() ? w.size() : lastGood;
}

std::string PieceKey(const std::string& Key, int n) {
  return Key + "#" + std::to_string(n);
}

}  // namespace

// --- formats ---

void TProfileFormat::Write(TIniFile& Ini, const std::string& Section, const std::string& Key,
                           std::string_view Value) const {
  Ini.WriteString(Section, Key, Value);
}

std::optional<std::string> TProfileFormat::Read(TIniFile& Ini, const std::string& Section,
                                                const std::string& Key) const {
  // A value is one line, so a line break can only be the default: one look-up, not two.
  static const std::string missing = "\n";
  std::string v = Ini.ReadString(Section, Key, missing);
  if (v == missing) return std::nullopt;
  return v;
}

namespace {
// Appends the escaped value to out.
void EscapeInto(std::string& out, std::string_view Value) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (const char ch : Value) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and get caught by the test
    // for control characters.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          // Always two digits, so a digit that follows in the text is not drawn in: byte 27
          // becomes \x1B (27 >> 4 = 1, 27 & 15 = 11).
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += ch;
        }
    }
  }
}
}  // namespace

std::string Escape(std::string_view Value) {
  std::string out;
  out.reserve(Value.size());
  EscapeInto(out, Value);
  return out;
}

std::string Unescape(std::string_view Written) {
  std::string out;
  out.reserve(Written.size());
  for (size_t i = 0; i < Written.size(); ++i) {
    const char c = Written[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == Written.size()) throw EStateValue("a value ends in an unfinished \"\\\"");
    switch (Written[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        // A digit past the end counts as -1 like a wrong one, so one test refuses both.
        const int hi = i + 1 < Written.size() ? HexDigit(Written[i + 1]) : -1;
        const int lo = i + 2 < Written.size() ? HexDigit(Written[i + 2]) : -1;
        if (hi < 0 || lo < 0) throw EStateValue("a value holds an unfinished \"\\x\"");
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        throw EStateValue(std::string("a value holds the unknown escape \"\\") + Written[i] + "\"");
    }
  }
  return out;
}

// Read strips no quotes itself; it relies on ReadString returning the value without them. Numbered
// keys of an earlier, longer value are not removed here and Read would append them, so the section
// must hold no old pieces of Key.
void TExactFormat::Write(TIniFile& Ini, const std::string& Section, const std::string& Key,
                         std::string_view Value) const {
  std::string quoted;
  quoted.reserve(Value.size() + 2);
  quoted += '"';
  EscapeInto(quoted, Value);
  if (quoted.size() - 1 <= PieceBytes) {
    quoted += '"';
    Ini.WriteString(Section, Key, quoted);
    return;
  }
  const std::string w = quoted.substr(1);
  size_t begin = 0;
  // The first piece goes under Key, the next under Key#2, Key#3. Were PieceBytes 10, 25 plain
  // letters would give pieces of 10, 10 and 5.
  for (int n = 1; begin < w.size(); ++n) {
    const size_t end = PieceEnd(w, begin, PieceBytes);
    std::string piece;
    piece.reserve(end - begin + 2);
    piece += '"';
    piece.append(w, begin, end - begin);
    piece += '"';
    Ini.WriteString(Section, n == 1 ? Key : PieceKey(Key, n), piece);
    begin = end;
  }
}

std::optional<std::string> TExactFormat::Read(TIniFile& Ini, const std::string& Section,
                                              const std::string& Key) const {
  if (!Ini.ValueExists(Section, Key)) return std::nullopt;
  std::string w = Ini.ReadString(Section, Key, "");
  // Collects pieces up to the first missing number; later ones are ignored.
  for (int n = 2;; ++n) {
    const std::string k = PieceKey(Key, n);
    if (!Ini.ValueExists(Section, k)) break;
    w += Ini.ReadString(Section, k, "");
  }
  return Unescape(w);
}

const TProfileFormat& ProfileFormat() {
  static const TProfileFormat f;
  return f;
}

const TExactFormat& ExactFormat() {
  static const TExactFormat f;
  return f;
}

// --- keys ---

const char* CheckWord(TCheckWord State) {
  switch (State) {
    case TCheckWord::Checked:
      return "CbChecked";
    case TCheckWord::Grayed:
      return "CbGrayed";
    default:
      return "CbUnchecked";
  }
}

// Matches case exactly; what an unknown word means is left to the caller.
std::optional<TCheckWord> CheckWordFrom(std::string_view Word) {
  if (Word == "CbChecked") return TCheckWord::Checked;
  if (Word == "CbUnchecked") return TCheckWord::Unchecked;
  if (Word == "CbGrayed") return TCheckWord::Grayed;
  return std::nullopt;
}

std::string LineKey(int N) {
  return "LINE" + std::to_string(N);
}
std::string NameLineKey(int N) {
  return "NAMELINE" + std::to_string(N);
}
std::string ItemStateKey(int I) {
  return "STATE" + std::to_string(I);
}
std::string SelectedKey(int K) {
  return "SELECTED" + std::to_string(K);
}
// Col and Row count from 0, the key from 1 with the column first: Col 0, Row 2 gives CELL1,3.
std::string CellKey(int Col, int Row) {
  // Built in one string: a grid's save and restore make one per cell.
  char col[16], row[16];
  const std::size_t colLen =
      static_cast<std::size_t>(std::to_chars(col, col + 16, Col + 1).ptr - col);
  const std::size_t rowLen =
      static_cast<std::size_t>(std::to_chars(row, row + 16, Row + 1).ptr - row);
  std::string key;
  key.reserve(5 + colLen + rowLen);
  key.append("CELL").append(col, colLen).append(1, ',').append(row, rowLen);
  return key;
}

// Zero and negative counts are not called damaged: the reading loop simply finds nothing to do for
// them.
bool DamagedCount(int Count) {
  return Count > 0 && static_cast<std::size_t>(Count) > MaxIniFileLines;
}

// --- lines ---

void WriteLines(TIniFile& Ini, const std::string& Section, const std::vector<std::string>& Lines,
                const TValueFormat& Format, bool NameLines) {
  WriteLines(
      Ini, Section, static_cast<int>(Lines.size()),
      [&Lines](int i) { return std::string_view(Lines[static_cast<size_t>(i)]); }, Format,
      NameLines);
}

void WriteLines(TIniFile& Ini, const std::string& Section, int Count,
                const std::function<std::string_view(int Index)>& Line, const TValueFormat& Format,
                bool NameLines) {
  Ini.WriteInteger(Section, CountKey, Count);
  for (int i = 0; i < Count; ++i) {
    const int n = i + 1;
    // The view must stay valid until both writes below are done.
    const std::string_view line = Line(i);
    Format.Write(Ini, Section, LineKey(n), line);
    if (NameLines) {
      // Cut at the first "=": "a=b=c" gives the name "a". A line without one gets an empty name,
      // so the numbering has no gaps.
      const size_t eq = line.find('=');
      Format.Write(Ini, Section, NameLineKey(n),
                   eq == std::string_view::npos ? std::string_view() : line.substr(0, eq));
    }
  }
}

TReadLines ReadLines(TIniFile& Ini, const std::string& Section, const TValueFormat& Format) {
  TReadLines r;
  r.Count = Ini.ReadInteger(Section, CountKey, 0);
  r.DamagedCount = DamagedCount(r.Count);
  // With a plausible count, a missing line becomes empty text and later lines keep their index.
  // With a damaged count the keys decide, and reading stops at the first gap. Count keeps the
  // stored number, so it can differ from the size of Lines.
  for (int n = 1; r.DamagedCount ? Ini.ValueExists(Section, LineKey(n)) : n <= r.Count; ++n)
    r.Lines.push_back(Format.Read(Ini, Section, LineKey(n)).value_or(std::string()));
  return r;
}

// --- cells ---

void WriteCells(TIniFile& Ini, const std::string& Section, int Cols, int Rows,
                const std::function<std::string(int, int)>& Cell, const TValueFormat& Format) {
  Ini.WriteInteger(Section, ColCountKey, Cols);
  Ini.WriteInteger(Section, RowCountKey, Rows);
  if (Cols > 0 && Rows > 0)
    for (int c = 0; c < Cols; ++c)
      for (int r = 0; r < Rows; ++r) Format.Write(Ini, Section, CellKey(c, r), Cell(c, r));
}

// Cols and Rows come from the caller and are not compared with the stored counts. Cell is called
// for every position, column by column, with empty text where the file has no key.
void ReadCells(TIniFile& Ini, const std::string& Section, int Cols, int Rows,
               const std::function<void(int, int, std::string)>& Cell, const TValueFormat& Format) {
  if (Cols > 0 && Rows > 0)
    for (int c = 0; c < Cols; ++c)
      for (int r = 0; r < Rows; ++r)
        Cell(c, r, Format.Read(Ini, Section, CellKey(c, r)).value_or(std::string()));
}

}  // namespace Tenax::state
