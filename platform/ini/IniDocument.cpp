#include <iterator>
#include <utility>

#include "ini/IniDocument_p.h"

namespace tenax::ini {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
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

void LowerAscii(std::string_view s, std::string& out) {
  out.resize(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
}

void IniDocument::Parse(std::string_view b) {
  FBom = false;
  FEol = Eol::Lf;
  FPreamble.clear();
  FSections.clear();
  FByName.clear();
  FTouched.clear();
  FCleared = false;

  if (b.substr(0, kBom.size()) == kBom) {
    FBom = true;
    b.remove_prefix(kBom.size());
  }
  bool eolSeen = false;
  Section* cur = nullptr;
  std::size_t i = 0;
  const std::size_t n = b.size();
  while (i < n) {
    std::size_t e = i;
    while (e < n && b[e] != '\n' && b[e] != '\r') ++e;
    Line line;
    line.Text.assign(b.data() + i, e - i);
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
        if (cur) cur->InsertAt = InsertionPoint(*cur);
        Section& s = FSections.emplace_back();
        s.Name = std::string(TrimBlanks(t.substr(1, close - 1)));
        LowerAscii(s.Name, s.LName);
        s.Header = std::move(line);
        s.FromFile = true;
        FByName[s.LName].push_back(std::prev(FSections.end()));
        cur = &s;
        continue;
      }
    }
    // A comment, even one holding "=", is no key; a line without "=" is none either.
    if (!t.empty() && t[0] != ';') {
      std::size_t eq = line.Text.find('=');
      if (eq != std::string::npos) line.ValuePos = eq + 1;
    }
    if (!cur) {
      FPreamble.push_back(std::move(line));
      continue;
    }
    if (line.IsKey()) {
      LowerAscii(TrimBlanks(std::string_view(line.Text).substr(0, line.ValuePos - 1)), FScratch);
      cur->Keys.try_emplace(FScratch, cur->Lines.size());
    }
    cur->Lines.push_back(std::move(line));
  }
  if (cur) cur->InsertAt = InsertionPoint(*cur);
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

Section* IniDocument::FindSection(std::string_view section) {
  LowerAscii(section, FScratch);
  auto it = FByName.find(FScratch);
  if (it == FByName.end() || it->second.empty()) return nullptr;
  return &*it->second.front();
}

void IniDocument::Touch(Section& s) {
  if (s.Touched) return;
  s.Touched = true;
  FTouched.insert(s.LName);
}

Section& IniDocument::AppendSection(std::string_view name) {
  Section& s = FSections.emplace_back();
  s.Name = std::string(name);
  LowerAscii(s.Name, s.LName);
  s.Header.Text = "[" + s.Name + "]";
  s.Header.End = FEol;
  FByName[s.LName].push_back(std::prev(FSections.end()));
  Touch(s);
  return s;
}

std::optional<std::string_view> IniDocument::RawValue(std::string_view section,
                                                      std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return std::nullopt;
  LowerAscii(key, FScratch2);
  auto it = s->Keys.find(FScratch2);
  if (it == s->Keys.end()) return std::nullopt;
  const Line& l = s->Lines[it->second];
  return std::string_view(l.Text).substr(l.ValuePos);
}

bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = FindSection(section);
  if (!s) s = &AppendSection(section);
  LowerAscii(key, FScratch2);
  auto it = s->Keys.find(FScratch2);
  if (it != s->Keys.end()) {
    Line& l = s->Lines[it->second];
    // The key keeps its place and its spelling; the line is rewritten as Key=Value.
    std::string_view spelled = TrimBlanks(std::string_view(l.Text).substr(0, l.ValuePos - 1));
    if (l.Text.size() == spelled.size() + 1 + value.size() &&
        std::string_view(l.Text).substr(0, spelled.size()) == spelled &&
        std::string_view(l.Text).substr(spelled.size() + 1) == value)
      return false;
    std::string text;
    text.reserve(spelled.size() + 1 + value.size());
    text.append(spelled).append("=").append(value);
    l.ValuePos = spelled.size() + 1;
    l.Text = std::move(text);
    Touch(*s);
    return true;
  }
  Line l;
  l.Text.reserve(key.size() + 1 + value.size());
  l.Text.append(key).append("=").append(value);
  l.ValuePos = key.size() + 1;
  l.End = FEol;
  // Lines after InsertAt are never keys, so no index moves.
  s->Lines.insert(s->Lines.begin() + static_cast<std::ptrdiff_t>(s->InsertAt), std::move(l));
  s->Keys.emplace(FScratch2, s->InsertAt);
  ++s->InsertAt;
  Touch(*s);
  return true;
}

bool IniDocument::EraseSection(std::string_view section) {
  LowerAscii(section, FScratch);
  auto it = FByName.find(FScratch);
  if (it == FByName.end() || it->second.empty()) return false;
  FTouched.insert(it->first);
  auto victim = it->second.front();
  it->second.erase(it->second.begin());
  if (it->second.empty()) FByName.erase(it);
  FSections.erase(victim);
  return true;
}

bool IniDocument::SectionHasKeys(std::string_view section) {
  Section* s = FindSection(section);
  return s && !s->Keys.empty();
}

void IniDocument::Clear() {
  FPreamble.clear();
  FSections.clear();
  FByName.clear();
  FTouched.clear();
  FCleared = true;
}

void IniDocument::Reindex() {
  FByName.clear();
  for (auto it = FSections.begin(); it != FSections.end(); ++it) FByName[it->LName].push_back(it);
}

void IniDocument::MergeOnto(IniDocument&& fresh) {
  // After Clear this document is the whole file: nothing on disk survives it.
  if (FCleared) return;
  SectionList result;
  std::unordered_set<std::string> placed;
  for (auto it = fresh.FSections.begin(); it != fresh.FSections.end();) {
    auto next = std::next(it);
    if (!FTouched.count(it->LName)) {
      result.splice(result.end(), fresh.FSections, it);
    } else if (placed.insert(it->LName).second) {
      // Our sections of that name that the disk already had take the place of the disk's.
      auto mine = FByName.find(it->LName);
      if (mine != FByName.end())
        for (auto m : mine->second)
          if (m->FromFile) result.splice(result.end(), FSections, m);
    }
    it = next;
  }
  // The rest of ours: new sections, and changed ones that the disk no longer has, at the end.
  for (auto it = FSections.begin(); it != FSections.end();) {
    auto next = std::next(it);
    if (FTouched.count(it->LName)) result.splice(result.end(), FSections, it);
    it = next;
  }
  FSections = std::move(result);
  FPreamble = std::move(fresh.FPreamble);
  FBom = fresh.FBom;
  FEol = fresh.FEol;
  Reindex();
}

void IniDocument::MarkCommitted() {
  FTouched.clear();
  FCleared = false;
  for (Section& s : FSections) {
    s.FromFile = true;
    s.Touched = false;
  }
}

}  // namespace tenax::ini
