#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "ini/IniDocument_p.h"

namespace tenax::ini {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Sections of at most this many lines are scanned; longer ones get a key index when searched.
constexpr std::size_t kScanLimit = 16;
// The size of a chunk of the text of lines written here.
constexpr std::size_t kOwnChunk = 64 * 1024;

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A trimmed key name that key lines are compared with, ASCII case ignored: what
// NamesEqual(line.Key(), name) tells, at the cost of a few instructions for most lines. Keys of
// a section mostly differ in their last character (KEY1, KEY2), so that one is compared first.
class KeyName {
 public:
  explicit KeyName(std::string_view key)
      : FKey(key), FLast(key.empty() ? '\0' : Lower(key.back())) {}
  std::string_view Text() const { return FKey; }

  [[gnu::always_inline]] bool Names(const Line& l) const {
    const char* t = l.Text().data();
    const std::size_t k = FKey.size();
    if (std::size_t end = l.Eq(); end != k || (k > 0 && IsBlank(t[0]))) {
      // Blanks around the key, or another length.
      std::size_t b = 0;
      while (b < end && IsBlank(t[b])) ++b;
      while (end > b && IsBlank(t[end - 1])) --end;
      if (end - b != k) return false;
      t += b;
    }
    if (k == 0) return true;
    if (Lower(t[k - 1]) != FLast) return false;
    for (std::size_t i = 0; i + 1 < k; ++i)
      if (Lower(t[i]) != Lower(FKey[i])) return false;
    return true;
  }

 private:
  std::string_view FKey;
  char FLast;
};

std::size_t PowerOfTwoAtLeast(std::size_t n) {
  std::size_t p = 16;
  while (p < n) p *= 2;
  return p;
}

std::string_view EolText(Eol e) {
  switch (e) {
    case Eol::Lf:
      return "\n";
    case Eol::CrLf:
      return "\r\n";
    case Eol::Cr:
      return "\r";
    case Eol::None:
      break;
  }
  return "";
}

// Where a new key goes in a section: after its last line that is not blank (comments and lines
// without "=" count as the section's lines, as the profile functions treat them), so that only
// the blank lines before the next section stay after it.
std::size_t InsertionPoint(const Section& s) {
  for (std::size_t i = s.Lines.size(); i > 0; --i)
    if (!TrimBlanks(s.Lines[i - 1].Text()).empty()) return i;
  return 0;
}

}  // namespace

std::string_view TrimBlanksSlow(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::uint64_t NameHash(std::string_view s) {
  // Eight bytes at a time, each ASCII capital made small in the word itself: every look-up and
  // every key written hashes a name.
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  auto lowered = [](std::uint64_t w) {
    const std::uint64_t low7 = w & ~highs;
    const std::uint64_t fromA = low7 + (0x80 - 'A') * ones;      // high bit: byte >= 'A'
    const std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * ones;  // high bit: byte > 'Z'
    const std::uint64_t capitals = fromA & ~pastZ & ~w & highs;  // ASCII bytes only
    return w | (capitals >> 2);                                  // 0x80 >> 2 is 'a' - 'A'
  };
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ lowered(w)) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  if (i < s.size()) {
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, s.size() - i);
    h = (h ^ lowered(w)) * 0xBF58476D1CE4E5B9ull;
  }
  // The tables index by the low bits: the top ones are folded in.
  h ^= h >> 32;
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// --- sections ---

Section& SectionStore::Add() {
  if (FSize == FChunks.size() * kChunk) FChunks.push_back(std::make_unique<Section[]>(kChunk));
  return (*this)[FSize++];
}

void SectionStore::Clear() {
  FChunks.clear();
  FSize = 0;
}

// --- own text ---

void IniDocument::SetOwnText(Line& l, std::initializer_list<std::string_view> parts) {
  ReleaseOwnText(l);
  std::size_t size = 0;
  for (std::string_view p : parts) size += p.size();
  if (size > FOwnRoom) {
    const std::size_t chunk = std::max(size, kOwnChunk);
    FOwnChunks.push_back(std::make_unique_for_overwrite<char[]>(chunk));
    FOwnNext = FOwnChunks.back().get();
    FOwnRoom = chunk;
  }
  char* text = FOwnNext;
  for (std::string_view p : parts) {
    if (!p.empty()) std::memcpy(FOwnNext, p.data(), p.size());
    FOwnNext += p.size();
  }
  FOwnRoom -= size;
  FOwnBytes += size;
  l.SetText(std::string_view(text, size), true);
}

void IniDocument::ReleaseOwnText(Line& l) {
  if (!l.Own()) return;
  FOwnBytes -= l.Text().size();
  FOwnReleased += l.Text().size();
  l.SetText(l.Text(), false);
  // A key rewritten over and over would otherwise grow the chunks without end.
  if (FOwnReleased > kOwnChunk && FOwnReleased > FOwnBytes) CompactOwnText();
}

void IniDocument::ClearOwnText() {
  FOwnChunks.clear();
  FOwnNext = nullptr;
  FOwnRoom = 0;
  FOwnBytes = 0;
  FOwnReleased = 0;
}

void IniDocument::CompactOwnText() {
  std::vector<Line*> owned;
  auto collect = [&owned](Line& l) {
    if (l.Own()) owned.push_back(&l);
  };
  for (Line& l : FPreamble) collect(l);
  for (std::size_t i = 0; i < FSections.Size(); ++i) {
    Section& s = FSections[i];
    collect(s.Header);
    for (Line& l : s.Lines) collect(l);
  }
  std::vector<std::unique_ptr<char[]>> old = std::move(FOwnChunks);
  ClearOwnText();
  for (Line* l : owned) {
    l->SetText(l->Text(), false);  // its text is in the old chunks, kept until the end here
    SetOwnText(*l, {l->Text()});
  }
}

void IniDocument::Release(Section& s) {
  ReleaseOwnText(s.Header);
  for (Line& l : s.Lines) ReleaseOwnText(l);
  std::vector<Line>().swap(s.Lines);
  std::vector<Section::KeySlot>().swap(s.KeyIndex);
}

// --- the section table ---

Section* IniDocument::FindSection(std::string_view name) {
  return FindSection(name, NameHash(name));
}

Section* IniDocument::FindSection(std::string_view name, std::uint64_t h) {
  if (FTable.empty()) return nullptr;
  const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
  const std::size_t mask = FTable.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot e = FTable[i];
    if (e.Index == 0) return nullptr;
    if (e.Index != kErased && e.Tag == tag) {
      Section& s = FSections[e.Index - 1];
      if (NamesEqual(s.Name(), name)) return &s;
    }
  }
}

Section& IniDocument::NewSection() {
  Section& s = FSections.Add();
  s.Index = static_cast<std::uint32_t>(FSections.Size() - 1);
  return s;
}

void IniDocument::Register(Section& s) {
  // At most a quarter full after a rebuild, at most half before the next.
  if ((FTableUsed + 1) * 2 > FTable.size()) {
    RebuildTable();  // links every live section, S included
    return;
  }
  Link(s);
}

void IniDocument::Link(Section& s) {
  s.NextSame = nullptr;
  s.LastSame = &s;
  if (Section* first = FindSection(s.Name(), s.Hash)) {
    first->LastSame->NextSame = &s;
    first->LastSame = &s;
    return;
  }
  const std::size_t mask = FTable.size() - 1;
  std::size_t i = s.Hash & mask;
  while (FTable[i].Index != 0 && FTable[i].Index != kErased) i = (i + 1) & mask;
  if (FTable[i].Index == 0) ++FTableUsed;
  FTable[i] = {static_cast<std::uint32_t>(s.Hash >> 32), s.Index + 1};
}

void IniDocument::Unregister(Section& s) {
  const std::size_t mask = FTable.size() - 1;
  std::size_t i = s.Hash & mask;
  while (FTable[i].Index != s.Index + 1) i = (i + 1) & mask;
  if (s.NextSame) {
    FTable[i].Index = s.NextSame->Index + 1;
    s.NextSame->LastSame = s.LastSame;
  } else {
    FTable[i].Index = kErased;
  }
}

void IniDocument::RebuildTable() {
  FLastFound = nullptr;
  FTable.assign(PowerOfTwoAtLeast(4 * (FSections.Size() - FErasedCount + 1)), Slot{});
  FTableUsed = 0;
  for (std::size_t i = 0; i < FSections.Size(); ++i)
    if (FSections[i].Live) Link(FSections[i]);
}

void IniDocument::Compact() {
  FLastFound = nullptr;
  SectionStore live;
  for (std::size_t i = 0; i < FSections.Size(); ++i) {
    if (!FSections[i].Live) continue;
    Section& s = live.Add();
    s = std::move(FSections[i]);
    s.Index = static_cast<std::uint32_t>(live.Size() - 1);
  }
  FSections = std::move(live);
  FErasedCount = 0;
  RebuildTable();
}

// --- keys ---

std::size_t IniDocument::FindKey(Section& s, std::string_view key, std::uint64_t* hash) {
  const KeyName name(key);
  if (s.KeyIndex.empty()) {
    // A large section is scanned at its first two look-ups too: a walk that asks every section
    // a question or two would otherwise hash every key of the file. Asked more, it gets an index.
    if (s.Lines.size() <= kScanLimit || s.Scans < 2) {
      if (s.Lines.size() > kScanLimit) ++s.Scans;
      for (std::size_t n = 0; n < s.Lines.size(); ++n) {
        const Line& l = s.Lines[n];
        if (l.IsKey() && name.Names(l)) return n;
      }
      return NoKey;
    }
    // At most half full, so that a probe ends soon.
    BuildKeyIndex(s, PowerOfTwoAtLeast(2 * (s.KeyLines + 1)));
  }
  const std::uint64_t h = NameHash(key);
  if (hash) *hash = h;
  const auto tag = static_cast<std::uint32_t>(h);
  const std::size_t mask = s.KeyIndex.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Section::KeySlot e = s.KeyIndex[i];
    if (!e.Line) return NoKey;
    if (e.Hash == tag && name.Names(s.Lines[e.Line - 1])) return e.Line - 1;
  }
}

void IniDocument::BuildKeyIndex(Section& s, std::size_t slots) {
  s.KeyIndex.assign(slots, Section::KeySlot{});
  s.IndexedKeys = 0;
  const std::size_t mask = slots - 1;
  for (std::size_t n = 0; n < s.Lines.size(); ++n) {
    const Line& l = s.Lines[n];
    if (!l.IsKey()) continue;
    const KeyName name(l.Key());
    const std::uint64_t h = NameHash(name.Text());
    const auto tag = static_cast<std::uint32_t>(h);
    std::size_t i = h & mask;
    bool duplicate = false;
    for (; s.KeyIndex[i].Line; i = (i + 1) & mask) {
      const Section::KeySlot e = s.KeyIndex[i];
      if (e.Hash == tag && name.Names(s.Lines[e.Line - 1])) {
        duplicate = true;  // the first of a name is the one read and written
        break;
      }
    }
    if (duplicate) continue;
    s.KeyIndex[i] = {static_cast<std::uint32_t>(n + 1), tag};
    ++s.IndexedKeys;
  }
}

void IniDocument::IndexKey(Section& s, std::size_t line, std::uint64_t hash) {
  if ((s.IndexedKeys + 1) * 2 > s.KeyIndex.size()) {
    // Twice the size; the keys indexed are the first of their names already.
    std::vector<Section::KeySlot> old(s.KeyIndex.size() * 2);
    old.swap(s.KeyIndex);
    const std::size_t mask = s.KeyIndex.size() - 1;
    for (const Section::KeySlot e : old) {
      if (!e.Line) continue;
      // The slot's half of the hash places it: the index never outgrows 32 bits of it.
      std::size_t i = e.Hash & mask;
      while (s.KeyIndex[i].Line) i = (i + 1) & mask;
      s.KeyIndex[i] = e;
    }
  }
  const std::size_t mask = s.KeyIndex.size() - 1;
  std::size_t i = hash & mask;
  while (s.KeyIndex[i].Line) i = (i + 1) & mask;
  s.KeyIndex[i] = {static_cast<std::uint32_t>(line + 1), static_cast<std::uint32_t>(hash)};
  ++s.IndexedKeys;
}

// --- parsing and writing out ---

void IniDocument::FinishSection(Section* s, std::vector<Line>& lines) {
  if (!s) return;
  s->Lines.assign(lines.begin(), lines.end());
  lines.clear();
  s->InsertAt = static_cast<std::uint32_t>(InsertionPoint(*s));
}

void IniDocument::Reset() {
  FLastFound = nullptr;
  FSources.clear();
  ClearOwnText();
  FPreamble.clear();
  FSections.Clear();
  FErasedCount = 0;
  FTable.clear();
  FTableUsed = 0;
  FErased.clear();
  FCleared = false;
  FDirty = false;
  FBom = false;
  FEol = Eol::Lf;
}

std::string IniDocument::Parse(std::string bytes, std::size_t maxLines, std::size_t maxSections) {
  Reset();
  FSources.push_back(std::make_unique<std::string>(std::move(bytes)));
  std::string_view b = *FSources.back();
  if (b.substr(0, kBom.size()) == kBom) {
    FBom = true;
    b.remove_prefix(kBom.size());
  }
  bool eolSeen = false;
  // Lines holding a NUL byte are no INI text (a binary file, random bytes): they are not read,
  // and a file written from this one leaves them out (its owner keeps the file aside first).
  const bool nul = b.find('\0') != std::string_view::npos;
  // Without a carriage return anywhere, a line ends at the next line feed: found a word at a time.
  const bool cr = b.find('\r') != std::string_view::npos;
  Section* cur = nullptr;
  std::vector<Line> lines;  // the current section's, moved in when it ends
  std::size_t i = 0, lineCount = 0;
  const std::size_t n = b.size();
  while (i < n) {
    // Beyond the limits the file is no file of ours, and holding it would cost far more memory
    // than its size: it is dropped whole.
    if (++lineCount > maxLines) {
      Reset();
      return "more than " + std::to_string(maxLines) + " lines";
    }
    std::size_t e = i;
    if (cr) {
      while (e < n && b[e] != '\n' && b[e] != '\r') ++e;
    } else {
      const void* lf = std::memchr(b.data() + i, '\n', n - i);
      e = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - b.data()) : n;
    }
    if (e - i > Line::MaxSize) {
      Reset();
      return "a line of more than " + std::to_string(Line::MaxSize) + " bytes";
    }
    const std::string_view text = b.substr(i, e - i);
    Line line;
    line.SetText(text, false);
    if (e == n) {
      line.SetEnd(Eol::None);
      i = n;
    } else if (b[e] == '\n') {
      line.SetEnd(Eol::Lf);
      i = e + 1;
    } else if (e + 1 < n && b[e + 1] == '\n') {
      line.SetEnd(Eol::CrLf);
      i = e + 2;
    } else {
      line.SetEnd(Eol::Cr);
      i = e + 1;
    }
    if (!eolSeen && line.End() != Eol::None) {
      FEol = line.End();
      eolSeen = true;
    }
    if (nul && text.find('\0') != std::string_view::npos) continue;
    const std::string_view t = TrimBlanks(text);
    if (!t.empty() && t[0] == '[') {
      std::size_t close = t.find(']');
      if (close != std::string_view::npos) {
        if (FSections.Size() >= maxSections) {
          Reset();
          return "more than " + std::to_string(maxSections) + " sections";
        }
        FinishSection(cur, lines);
        Section& s = NewSection();
        std::string_view name = TrimBlanks(t.substr(1, close - 1));
        s.Header = line;
        s.NameBegin = static_cast<std::uint32_t>(name.data() - text.data());
        s.NameLen = static_cast<std::uint32_t>(name.size());
        s.Hash = NameHash(name);
        s.FromFile = true;
        Register(s);
        cur = &s;
        continue;
      }
    }
    // A comment, even one holding "=", is no key; a line without "=" is none either.
    if (!t.empty() && t[0] != ';') {
      std::size_t eq = text.find('=');
      if (eq != std::string_view::npos) {
        line.SetKey(eq);
        if (cur) ++cur->KeyLines;
      }
    }
    (cur ? lines : FPreamble).push_back(line);
  }
  FinishSection(cur, lines);
  return {};
}

std::string IniDocument::Serialize(std::size_t* Lines, std::size_t* Sections) const {
  std::size_t size = kBom.size(), lines = FPreamble.size(), sections = 0;
  for (const Line& l : FPreamble) size += l.Text().size() + 2;
  for (std::size_t i = 0; i < FSections.Size(); ++i) {
    const Section& s = FSections[i];
    if (!s.Live) continue;
    size += s.Header.Text().size() + 2;
    for (const Line& l : s.Lines) size += l.Text().size() + 2;
    lines += 1 + s.Lines.size();
    ++sections;
  }
  if (Lines) *Lines = lines;
  if (Sections) *Sections = sections;
  std::string out;
  out.reserve(size);
  if (FBom) out += kBom;
  // Only the file's last line can lack a line end; once something follows it, it gets one.
  bool open = false;
  auto emit = [&](const Line& l) {
    if (open) out += EolText(FEol);
    out += l.Text();
    out += EolText(l.End());
    open = l.End() == Eol::None;
  };
  for (const Line& l : FPreamble) emit(l);
  for (std::size_t i = 0; i < FSections.Size(); ++i) {
    const Section& s = FSections[i];
    if (!s.Live) continue;
    emit(s.Header);
    for (const Line& l : s.Lines) emit(l);
  }
  return out;
}

// --- reading and changing ---

Section* IniDocument::LookUp(std::string_view name) {
  // A writer or reader works through one section's keys in a row: the section it asked for
  // last is found again without hashing its name.
  if (FLastFound && name.size() == FLastName.size() &&
      std::memcmp(name.data(), FLastName.data(), name.size()) == 0)
    return FLastFound;
  Section* s = FindSection(name);
  if (s) {
    FLastFound = s;
    FLastName.assign(name);
  }
  return s;
}

std::optional<std::string_view> IniDocument::RawValue(std::string_view section,
                                                      std::string_view key) {
  Section* s = LookUp(section);
  if (!s) return std::nullopt;
  const std::size_t n = FindKey(*s, key);
  if (n == NoKey) return std::nullopt;
  return s->Lines[n].Value();
}

bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  if (section.size() + 2 > Line::MaxSize || key.size() + 1 + value.size() > Line::MaxSize)
    throw std::length_error("an INI line of more than " + std::to_string(Line::MaxSize) + " bytes");
  Section* s = LookUp(section);
  if (!s) {
    Section& created = NewSection();
    SetOwnText(created.Header, {"[", section, "]"});
    created.Header.SetEnd(FEol);
    created.NameBegin = 1;
    created.NameLen = static_cast<std::uint32_t>(section.size());
    created.Hash = NameHash(section);
    Register(created);
    s = &created;
    // The keys that follow go to it: found again without hashing its name.
    FLastFound = s;
    FLastName.assign(section);
  }
  std::uint64_t hash = 0;  // set when the section has a key index
  if (const std::size_t n = FindKey(*s, key, &hash); n != NoKey) {
    Line& l = s->Lines[n];
    // The key keeps its place and its spelling; the line is rewritten as Key=Value.
    const std::string_view text = l.Text(), spelled = l.Key();
    if (spelled.data() == text.data() && text.size() == spelled.size() + 1 + value.size() &&
        text[spelled.size()] == '=' && l.Value() == value)
      return false;
    // The spelling is copied before the line's text is released.
    const std::string keyText(spelled);
    SetOwnText(l, {keyText, "=", value});
    l.SetKey(keyText.size());
  } else {
    Line l;
    SetOwnText(l, {key, "=", value});
    l.SetKey(key.size());
    l.SetEnd(FEol);
    const std::size_t at = s->InsertAt;
    // Lines after InsertAt are never keys, so no index moves. A section without an index gets
    // one at its next look-up.
    s->Lines.insert(s->Lines.begin() + static_cast<std::ptrdiff_t>(at), l);
    ++s->InsertAt;
    ++s->KeyLines;
    if (!s->KeyIndex.empty()) IndexKey(*s, at, hash);
  }
  s->Touched = true;
  FDirty = true;
  return true;
}

bool IniDocument::EraseSection(std::string_view section) {
  Section* s = FindSection(section);
  if (!s) return false;
  FLastFound = nullptr;  // the next of that name, if any, is now the first
  std::string lower(s->Name());
  for (char& c : lower) c = Lower(c);
  FErased.insert(std::move(lower));
  Unregister(*s);
  Release(*s);
  s->Live = false;
  FDirty = true;
  // Erased sections stay in place until they are the larger part.
  if (++FErasedCount > 64 && FErasedCount * 2 > FSections.Size()) Compact();
  return true;
}

bool IniDocument::SectionHasKeys(std::string_view section) {
  const Section* s = FindSection(section);
  return s && s->KeyLines > 0;
}

std::vector<std::pair<std::string, std::string>> IniDocument::KeyValues(std::string_view section) {
  std::vector<std::pair<std::string, std::string>> out;
  Section* s = FindSection(section);
  if (!s) return out;
  for (std::size_t i = 0; i < s->Lines.size(); ++i) {
    const Line& l = s->Lines[i];
    if (!l.IsKey()) continue;
    // Only the line readers find for its name.
    if (FindKey(*s, l.Key()) != i) continue;
    out.emplace_back(l.Key(), l.Value());
  }
  return out;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < FSections.Size(); ++i)
    if (FSections[i].Live) names.emplace_back(FSections[i].Name());
  return names;
}

void IniDocument::Clear() {
  FLastFound = nullptr;
  FSections.Clear();
  FErasedCount = 0;
  FTable.clear();
  FTableUsed = 0;
  FPreamble.clear();
  ClearOwnText();
  FSources.clear();
  FErased.clear();
  // What replaces the file is a new file, written as new files are: no mark, LF line ends (a
  // style taken from bytes that are thrown away, garbage perhaps, would outlive them).
  FBom = false;
  FEol = Eol::Lf;
  FCleared = true;
  FDirty = true;
}

void IniDocument::ClearExcept(const std::function<bool(std::string_view)>& Keep) {
  FLastFound = nullptr;
  SectionStore kept;
  for (std::size_t i = 0; i < FSections.Size(); ++i) {
    Section& s = FSections[i];
    if (!s.Live) continue;
    if (!Keep(s.Name())) {
      Release(s);
      continue;
    }
    // A new file's line ends, whatever the old file had.
    s.Header.SetEnd(Eol::Lf);
    for (Line& l : s.Lines) l.SetEnd(Eol::Lf);
    Section& k = kept.Add();
    k = std::move(s);
    k.Index = static_cast<std::uint32_t>(kept.Size() - 1);
    k.Touched = true;
  }
  FSections = std::move(kept);
  FErasedCount = 0;
  RebuildTable();
  for (Line& l : FPreamble) ReleaseOwnText(l);
  FPreamble.clear();
  FErased.clear();
  FBom = false;
  FEol = Eol::Lf;
  FCleared = true;
  FDirty = true;
}

// --- committing ---

void IniDocument::ReplaceOnCommit() {
  FCleared = true;
}

bool IniDocument::IsTouched(std::string_view name) {
  if (const Section* first = FindSection(name); first && first->Touched) return true;
  if (FErased.empty()) return false;
  std::string lower(name);
  for (char& c : lower) c = Lower(c);
  return FErased.count(lower) != 0;
}

void IniDocument::MergeOnto(IniDocument&& fresh) {
  FLastFound = nullptr;
  // After Clear this document is the whole file: nothing on disk survives it.
  if (FCleared) return;
  // First the order of the result, while every section stays where it is.
  std::vector<Section*> order;
  std::unordered_set<const Section*> namesDone;
  for (std::size_t i = 0; i < fresh.FSections.Size(); ++i) {
    Section& f = fresh.FSections[i];
    if (!IsTouched(f.Name())) {
      order.push_back(&f);
    } else if (Section* mine = FindSection(f.Name()); mine && namesDone.insert(mine).second) {
      // Our sections of that name that the disk already had take the place of the disk's.
      for (Section* m = mine; m; m = m->NextSame) {
        if (!m->FromFile) continue;
        order.push_back(m);
        m->Placed = true;
      }
    }
  }
  // The rest of ours: new sections, and changed ones that the disk no longer has, at the end.
  for (std::size_t i = 0; i < FSections.Size(); ++i) {
    Section& s = FSections[i];
    if (!s.Live || s.Placed || !IsTouched(s.Name())) continue;
    order.push_back(&s);
    s.Placed = true;
  }
  // What is left of ours was not changed here: the disk's text of it has won.
  for (std::size_t i = 0; i < FSections.Size(); ++i)
    if (FSections[i].Live && !FSections[i].Placed) Release(FSections[i]);

  SectionStore result;
  for (Section* p : order) {
    Section& s = result.Add();
    s = std::move(*p);
    s.Index = static_cast<std::uint32_t>(result.Size() - 1);
    s.Placed = false;
  }
  FSections = std::move(result);
  FErasedCount = 0;
  FPreamble = std::move(fresh.FPreamble);
  FBom = fresh.FBom;
  FEol = fresh.FEol;
  for (auto& source : fresh.FSources) FSources.push_back(std::move(source));
  // Lines taken from Fresh may hold text written into it (by a merge action), which must live
  // as long as they do.
  for (auto& chunk : fresh.FOwnChunks) FOwnChunks.push_back(std::move(chunk));
  FOwnBytes += fresh.FOwnBytes;
  FOwnReleased += fresh.FOwnReleased;
  fresh.ClearOwnText();
  RebuildTable();
}

void IniDocument::MarkCommitted() {
  FErased.clear();
  FCleared = false;
  FDirty = false;
  for (std::size_t i = 0; i < FSections.Size(); ++i) {
    FSections[i].FromFile = true;
    FSections[i].Touched = false;
  }
}

}  // namespace tenax::ini
