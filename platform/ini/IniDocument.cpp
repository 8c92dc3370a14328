#include <iterator>
#include <utility>

#include "ini/IniDocument_p.h"

namespace tenax::ini {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Sections of at most this many lines are scanned; longer ones get a key index.
constexpr std::size_t kScanLimit = 16;

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::uint32_t KeyHashOf(std::string_view key) {
  std::uint64_t h = NameHash(key);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::size_t PowerOfTwoAtLeast(std::size_t n) {
  std::size_t p = 16;
  while (p < n) p *= 2;
  return p;
}

// Marks an erased slot of the section table, so that probing goes on past it.
Section* Tomb() {
  static Section tomb;
  return &tomb;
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

// Where a new key goes in a section: after its last key line or, without one, after its last
// line that is not blank, so that blank lines and comments heading the next section stay there.
std::size_t InsertionPoint(const Section& s) {
  std::size_t lastText = 0;
  for (std::size_t i = s.Lines.size(); i > 0; --i) {
    const Line& l = s.Lines[i - 1];
    if (l.IsKey()) return i;
    if (lastText == 0 && !TrimBlanks(l.Text).empty()) lastText = i;
  }
  return lastText;
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::uint64_t NameHash(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the lower-cased bytes
  for (char c : s) {
    h ^= static_cast<unsigned char>(Lower(c));
    h *= 1099511628211ull;
  }
  // FNV's low bits mix poorly, and the tables index by them.
  h ^= h >> 32;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// --- own text ---

void IniDocument::SetOwnText(Line& l, std::string text) {
  if (l.Own == Line::NoOwn) {
    if (!FFreeOwn.empty()) {
      l.Own = FFreeOwn.back();
      FFreeOwn.pop_back();
    } else {
      l.Own = static_cast<std::uint32_t>(FOwn.size());
      FOwn.emplace_back();
    }
  }
  FOwn[l.Own] = std::move(text);
  l.Text = FOwn[l.Own];
}

void IniDocument::ReleaseOwnText(Line& l) {
  if (l.Own == Line::NoOwn) return;
  std::string().swap(FOwn[l.Own]);
  FFreeOwn.push_back(l.Own);
  l.Own = Line::NoOwn;
}

// --- the section table ---

Section* IniDocument::FindSection(std::string_view name) const {
  if (FTable.empty()) return nullptr;
  const std::uint64_t h = NameHash(name);
  const std::size_t mask = FTable.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    Section* e = FTable[i];
    if (!e) return nullptr;
    if (e != Tomb() && e->Hash == h && NamesEqual(e->Name(), name)) return e;
  }
}

Section& IniDocument::NewSection() {
  Section& s = FSections.emplace_back();
  s.Self = std::prev(FSections.end());
  return s;
}

void IniDocument::Register(Section& s) {
  // At most a quarter full after a rebuild, at most half before the next.
  if ((FTableUsed + 1) * 2 > FTable.size()) {
    RebuildTable();  // registers every section in the list, S included
    return;
  }
  Link(s);
}

void IniDocument::Link(Section& s) {
  s.NextSame = nullptr;
  s.LastSame = &s;
  if (Section* first = FindSection(s.Name())) {
    first->LastSame->NextSame = &s;
    first->LastSame = &s;
    return;
  }
  const std::size_t mask = FTable.size() - 1;
  std::size_t i = s.Hash & mask;
  while (FTable[i] && FTable[i] != Tomb()) i = (i + 1) & mask;
  if (!FTable[i]) ++FTableUsed;
  FTable[i] = &s;
}

void IniDocument::Unregister(Section& s) {
  const std::size_t mask = FTable.size() - 1;
  std::size_t i = s.Hash & mask;
  while (FTable[i] != &s) i = (i + 1) & mask;
  if (s.NextSame) {
    FTable[i] = s.NextSame;
    s.NextSame->LastSame = s.LastSame;
  } else {
    FTable[i] = Tomb();
  }
}

void IniDocument::RebuildTable() {
  FTable.assign(PowerOfTwoAtLeast(4 * (FSections.size() + 1)), nullptr);
  FTableUsed = 0;
  for (Section& s : FSections) Link(s);
}

// --- keys ---

std::size_t IniDocument::FindKey(const Section& s, std::string_view key, std::uint32_t h) const {
  if (s.KeyIndex.empty()) {
    for (std::size_t n = 0; n < s.Lines.size(); ++n) {
      const Line& l = s.Lines[n];
      if (l.IsKey() && l.KeyHash == h && NamesEqual(l.Key(), key)) return n;
    }
    return NoKey;
  }
  const std::size_t mask = s.KeyIndex.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    std::uint32_t e = s.KeyIndex[i];
    if (!e) return NoKey;
    const Line& l = s.Lines[e - 1];
    if (l.KeyHash == h && NamesEqual(l.Key(), key)) return e - 1;
  }
}

void IniDocument::BuildKeyIndex(Section& s) {
  s.KeyIndex.assign(PowerOfTwoAtLeast(4 * (s.KeyLines + 1)), 0);
  s.IndexedKeys = 0;
  const std::size_t mask = s.KeyIndex.size() - 1;
  for (std::size_t n = 0; n < s.Lines.size(); ++n) {
    const Line& l = s.Lines[n];
    if (!l.IsKey()) continue;
    std::size_t i = l.KeyHash & mask;
    bool duplicate = false;
    for (; s.KeyIndex[i]; i = (i + 1) & mask) {
      const Line& other = s.Lines[s.KeyIndex[i] - 1];
      if (other.KeyHash == l.KeyHash && NamesEqual(other.Key(), l.Key())) {
        duplicate = true;  // the first of a name is the one read and written
        break;
      }
    }
    if (duplicate) continue;
    s.KeyIndex[i] = static_cast<std::uint32_t>(n + 1);
    ++s.IndexedKeys;
  }
}

void IniDocument::IndexKey(Section& s, std::size_t line) {
  if ((s.IndexedKeys + 1) * 2 > s.KeyIndex.size()) {
    BuildKeyIndex(s);  // takes in the new line too
    return;
  }
  const std::size_t mask = s.KeyIndex.size() - 1;
  std::size_t i = s.Lines[line].KeyHash & mask;
  while (s.KeyIndex[i]) i = (i + 1) & mask;
  s.KeyIndex[i] = static_cast<std::uint32_t>(line + 1);
  ++s.IndexedKeys;
}

// --- parsing and writing out ---

void IniDocument::FinishSection(Section* s, std::vector<Line>& lines) {
  if (!s) return;
  s->Lines.assign(lines.begin(), lines.end());
  lines.clear();
  s->InsertAt = InsertionPoint(*s);
  if (s->Lines.size() > kScanLimit) BuildKeyIndex(*s);
}

void IniDocument::Parse(std::string bytes) {
  FSources.clear();
  FOwn.clear();
  FFreeOwn.clear();
  FPreamble.clear();
  FSections.clear();
  FTable.clear();
  FTableUsed = 0;
  FErased.clear();
  FCleared = false;
  FDirty = false;
  FBom = false;
  FEol = Eol::Lf;

  FSources.push_back(std::make_unique<std::string>(std::move(bytes)));
  std::string_view b = *FSources.back();
  if (b.substr(0, kBom.size()) == kBom) {
    FBom = true;
    b.remove_prefix(kBom.size());
  }
  bool eolSeen = false;
  Section* cur = nullptr;
  std::vector<Line> lines;  // the current section's, moved in when it ends
  std::size_t i = 0;
  const std::size_t n = b.size();
  while (i < n) {
    std::size_t e = i;
    while (e < n && b[e] != '\n' && b[e] != '\r') ++e;
    Line line;
    line.Text = b.substr(i, e - i);
    if (e == n) {
      line.End = Eol::None;
      i = n;
    } else if (b[e] == '\n') {
      line.End = Eol::Lf;
      i = e + 1;
    } else if (e + 1 < n && b[e + 1] == '\n') {
      line.End = Eol::CrLf;
      i = e + 2;
    } else {
      line.End = Eol::Cr;
      i = e + 1;
    }
    if (!eolSeen && line.End != Eol::None) {
      FEol = line.End;
      eolSeen = true;
    }

    std::string_view t = TrimBlanks(line.Text);
    if (!t.empty() && t[0] == '[') {
      std::size_t close = t.find(']');
      if (close != std::string_view::npos) {
        FinishSection(cur, lines);
        Section& s = NewSection();
        std::string_view name = TrimBlanks(t.substr(1, close - 1));
        s.Header = line;
        s.NameBegin = static_cast<std::size_t>(name.data() - line.Text.data());
        s.NameLen = name.size();
        s.Hash = NameHash(name);
        s.FromFile = true;
        Register(s);
        cur = &s;
        continue;
      }
    }
    // A comment, even one holding "=", is no key; a line without "=" is none either.
    if (!t.empty() && t[0] != ';') {
      std::size_t eq = line.Text.find('=');
      if (eq != std::string_view::npos) {
        std::string_view key = TrimBlanks(line.Text.substr(0, eq));
        line.ValuePos = eq + 1;
        line.KeyBegin = static_cast<std::size_t>(key.data() - line.Text.data());
        line.KeyLen = key.size();
        line.KeyHash = KeyHashOf(key);
        if (cur) ++cur->KeyLines;
      }
    }
    (cur ? lines : FPreamble).push_back(line);
  }
  FinishSection(cur, lines);
}

std::string IniDocument::Serialize() const {
  std::size_t size = kBom.size();
  for (const Line& l : FPreamble) size += l.Text.size() + 2;
  for (const Section& s : FSections) {
    size += s.Header.Text.size() + 2;
    for (const Line& l : s.Lines) size += l.Text.size() + 2;
  }
  std::string out;
  out.reserve(size);
  if (FBom) out += kBom;
  // Only the file's last line can lack a line end; once something follows it, it gets one.
  bool open = false;
  auto emit = [&](const Line& l) {
    if (open) out += EolText(FEol);
    out += l.Text;
    out += EolText(l.End);
    open = l.End == Eol::None;
  };
  for (const Line& l : FPreamble) emit(l);
  for (const Section& s : FSections) {
    emit(s.Header);
    for (const Line& l : s.Lines) emit(l);
  }
  return out;
}

// --- reading and changing ---

void IniDocument::Touch(Section& s) {
  s.Touched = true;
  FDirty = true;
}

std::optional<std::string_view> IniDocument::RawValue(std::string_view section,
                                                      std::string_view key) {
  const Section* s = FindSection(section);
  if (!s) return std::nullopt;
  const std::size_t n = FindKey(*s, key, KeyHashOf(key));
  if (n == NoKey) return std::nullopt;
  return s->Lines[n].Value();
}

bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = FindSection(section);
  if (!s) {
    Section& created = NewSection();
    std::string header;
    header.reserve(section.size() + 2);
    header.append("[").append(section).append("]");
    SetOwnText(created.Header, std::move(header));
    created.Header.End = FEol;
    created.NameBegin = 1;
    created.NameLen = section.size();
    created.Hash = NameHash(section);
    Register(created);
    s = &created;
  }
  const std::uint32_t h = KeyHashOf(key);
  if (const std::size_t n = FindKey(*s, key, h); n != NoKey) {
    Line& l = s->Lines[n];
    // The key keeps its place and its spelling; the line is rewritten as Key=Value.
    const std::string_view spelled = l.Key();
    if (l.Text.size() == spelled.size() + 1 + value.size() && l.KeyBegin == 0 &&
        l.Text[spelled.size()] == '=' && l.Text.substr(spelled.size() + 1) == value)
      return false;
    std::string text;
    text.reserve(spelled.size() + 1 + value.size());
    text.append(spelled).append("=").append(value);
    const std::size_t keyLen = spelled.size();
    SetOwnText(l, std::move(text));
    l.KeyBegin = 0;
    l.KeyLen = keyLen;
    l.ValuePos = keyLen + 1;
    Touch(*s);
    return true;
  }
  Line l;
  std::string text;
  text.reserve(key.size() + 1 + value.size());
  text.append(key).append("=").append(value);
  SetOwnText(l, std::move(text));
  l.KeyLen = key.size();
  l.ValuePos = key.size() + 1;
  l.KeyHash = h;
  l.End = FEol;
  const std::size_t at = s->InsertAt;
  // Lines after InsertAt are never keys, so no index moves.
  s->Lines.insert(s->Lines.begin() + static_cast<std::ptrdiff_t>(at), l);
  ++s->InsertAt;
  ++s->KeyLines;
  if (!s->KeyIndex.empty())
    IndexKey(*s, at);
  else if (s->Lines.size() > kScanLimit)
    BuildKeyIndex(*s);
  Touch(*s);
  return true;
}

bool IniDocument::EraseSection(std::string_view section) {
  Section* s = FindSection(section);
  if (!s) return false;
  std::string lower(s->Name());
  for (char& c : lower) c = Lower(c);
  FErased.insert(std::move(lower));
  Unregister(*s);
  ReleaseOwnText(s->Header);
  for (Line& l : s->Lines) ReleaseOwnText(l);
  FSections.erase(s->Self);
  FDirty = true;
  return true;
}

bool IniDocument::SectionHasKeys(std::string_view section) {
  const Section* s = FindSection(section);
  return s && s->KeyLines > 0;
}

void IniDocument::Clear() {
  FSections.clear();
  FTable.clear();
  FTableUsed = 0;
  FPreamble.clear();
  FOwn.clear();
  FFreeOwn.clear();
  FSources.clear();
  FErased.clear();
  FCleared = true;
  FDirty = true;
}

// --- committing ---

bool IniDocument::IsTouched(std::string_view name) const {
  if (const Section* first = FindSection(name); first && first->Touched) return true;
  if (FErased.empty()) return false;
  std::string lower(name);
  for (char& c : lower) c = Lower(c);
  return FErased.count(lower) != 0;
}

void IniDocument::MergeOnto(IniDocument&& fresh) {
  // After Clear this document is the whole file: nothing on disk survives it.
  if (FCleared) return;
  SectionList result;
  for (auto it = fresh.FSections.begin(); it != fresh.FSections.end();) {
    auto next = std::next(it);
    if (!IsTouched(it->Name())) {
      result.splice(result.end(), fresh.FSections, it);
    } else if (Section* mine = FindSection(it->Name()); mine && !mine->Placed) {
      // Our sections of that name that the disk already had take the place of the disk's.
      mine->Placed = true;
      for (Section* m = mine; m; m = m->NextSame)
        if (m->FromFile) result.splice(result.end(), FSections, m->Self);
    }
    it = next;
  }
  // The rest of ours: new sections, and changed ones that the disk no longer has, at the end.
  for (auto it = FSections.begin(); it != FSections.end();) {
    auto next = std::next(it);
    if (IsTouched(it->Name())) result.splice(result.end(), FSections, it);
    it = next;
  }
  // What is left of ours was not changed here: the disk's text of it has won.
  for (Section& s : FSections) {
    ReleaseOwnText(s.Header);
    for (Line& l : s.Lines) ReleaseOwnText(l);
  }
  FSections.clear();
  FSections.splice(FSections.end(), result);
  for (auto it = FSections.begin(); it != FSections.end(); ++it) {
    it->Self = it;
    it->Placed = false;
  }
  FPreamble = std::move(fresh.FPreamble);
  FBom = fresh.FBom;
  FEol = fresh.FEol;
  for (auto& source : fresh.FSources) FSources.push_back(std::move(source));
  RebuildTable();
}

void IniDocument::MarkCommitted() {
  FErased.clear();
  FCleared = false;
  FDirty = false;
  for (Section& s : FSections) {
    s.FromFile = true;
    s.Touched = false;
  }
}

}  // namespace tenax::ini
