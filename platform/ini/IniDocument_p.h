#pragma once
// The text of one INI file held in memory: the lines as they were read, plus hash indexes from
// lower-cased section and key names to those lines, so that every lookup and change costs O(1)
// whatever the size of the file. Lines the reader does not understand are kept byte for byte.
// No I/O here; TIniFile loads and commits.
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tenax::ini {

// How a line ended in the file; kept per line so that untouched lines keep their bytes.
enum class Eol : unsigned char { None, Lf, CrLf, Cr };

struct Line {
  static constexpr std::size_t NoValue = static_cast<std::size_t>(-1);
  std::string Text;                // without its line end
  std::size_t ValuePos = NoValue;  // for a key line, the index just after its "="
  Eol End = Eol::Lf;
  bool IsKey() const { return ValuePos != NoValue; }
};

struct Section {
  std::string Name;   // trimmed, as the header spells it
  std::string LName;  // Name lower-cased: the index key
  Line Header;
  std::vector<Line> Lines;
  std::unordered_map<std::string, std::size_t> Keys;  // lower-cased key -> its first key line
  std::size_t InsertAt = 0;  // a new key goes here: after the last key line
  bool FromFile = false;     // part of the text last parsed or committed
  bool Touched = false;      // changed since then
};

// Blanks are spaces and tabs, as the profile functions trim them.
std::string_view TrimBlanks(std::string_view s);
void LowerAscii(std::string_view s, std::string& out);

class IniDocument {
 public:
  // Tolerant: any bytes give a document; nothing is ever refused.
  void Parse(std::string_view bytes);
  std::string Serialize() const;

  // The raw text after the key's "=", or nothing when the section or key is missing.
  // Names must be trimmed already.
  std::optional<std::string_view> RawValue(std::string_view section, std::string_view key);
  // Sets Key=Value in the first section of that name, creating the section at the end of the
  // file and the key at the end of its section. Names must be valid and trimmed, the value one
  // line. Returns false when the file text stays the same.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  // Removes the first section of that name with all its lines; false when there is none.
  bool EraseSection(std::string_view section);
  bool SectionHasKeys(std::string_view section);
  // Drops every line, and at the next merge every section of the file on disk.
  void Clear();

  // True when the text differs from what was parsed (or last committed).
  bool Dirty() const { return FCleared || !FTouched.empty(); }
  // Takes this document's changed sections onto Fresh (the file as it is on disk now) and makes
  // the result this document: sections changed or erased here win, all others come from Fresh.
  void MergeOnto(IniDocument&& fresh);
  // What was written is now on disk: the current text is the new baseline.
  void MarkCommitted();

 private:
  using SectionList = std::list<Section>;
  Section* FindSection(std::string_view section);
  Section& AppendSection(std::string_view name);
  void Touch(Section& s);
  void Reindex();

  bool FBom = false;
  Eol FEol = Eol::Lf;           // line end for new lines: the first one found in the file
  std::vector<Line> FPreamble;  // text before the first section
  SectionList FSections;
  // Sections by lower-cased name, in file order; the first one is read and written.
  std::unordered_map<std::string, std::vector<SectionList::iterator>> FByName;
  std::unordered_set<std::string> FTouched;  // lower-cased names of sections changed or erased
  bool FCleared = false;
  std::string FScratch, FScratch2;  // lower-casing buffers, so lookups do not allocate
};

}  // namespace tenax::ini
