#pragma once
// The text of one INI file held in memory: the lines as they were read, plus flat hash indexes
// from section and key names (ASCII case ignored) to those lines, so that a lookup or a change
// costs O(1) whatever the size of the file. Lines that were read stay views into the bytes read;
// only lines written here own text. Lines the reader does not understand are kept byte for byte.
// No I/O here: TIniFile loads and commits.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tenax::ini {

// How a line ended in the file; kept per line so that untouched lines keep their bytes.
enum class Eol : unsigned char { None, Lf, CrLf, Cr };

// Blanks are spaces and tabs, as the profile functions trim them.
std::string_view TrimBlanksSlow(std::string_view s);
// Names and values rarely have blanks at their ends: that case costs two comparisons.
inline std::string_view TrimBlanks(std::string_view s) {
  if (s.empty() || (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t'))
    return s;
  return TrimBlanksSlow(s);
}
// Names compare and hash without regard to ASCII case.
std::uint64_t NameHash(std::string_view s);
bool NamesEqual(std::string_view a, std::string_view b);

// One line in 16 bytes, as a large file holds millions of them. The text stays where it is (the
// bytes read, or the document's own text); a key line keeps only where its value begins, and its
// key is found again from there.
class Line {
 public:
  // The longest line a document holds.
  static constexpr std::size_t MaxSize = (std::size_t{1} << 30) - 1;
  std::string_view Text() const { return {FData, FSize}; }
  // At most MaxSize bytes; Own when they are the document's own text, written here.
  void SetText(std::string_view text, bool own) {
    FData = text.data();
    FSize = static_cast<std::uint32_t>(text.size());
    FOwn = own;
  }
  bool Own() const { return FOwn; }
  Eol End() const { return static_cast<Eol>(FEnd); }
  void SetEnd(Eol e) { FEnd = static_cast<std::uint32_t>(e); }
  bool IsKey() const { return FValuePos != 0; }
  // Makes this a key line whose first "=" is at Eq.
  void SetKey(std::size_t eq) { FValuePos = static_cast<std::uint32_t>(eq + 1); }
  // Where the "=" of a key line is.
  std::size_t Eq() const { return FValuePos - 1; }
  // The trimmed key name, and the raw text after the "=".
  std::string_view Key() const { return TrimBlanks(Text().substr(0, Eq())); }
  std::string_view Value() const { return Text().substr(FValuePos); }

 private:
  const char* FData = nullptr;
  std::uint32_t FSize : 30 = 0;
  std::uint32_t FEnd : 2 = static_cast<std::uint32_t>(Eol::Lf);
  std::uint32_t FValuePos : 31 = 0;  // just after the "=" of a key line; 0 on other lines
  std::uint32_t FOwn : 1 = 0;
};
static_assert(sizeof(Line) == 16);

struct Section {
  Line Header;
  std::uint32_t NameBegin = 0, NameLen = 0;  // the trimmed name inside Header
  std::uint64_t Hash = 0;
  std::vector<Line> Lines;
  // Open addressing over the key lines, first of each name only, built at the first look-up:
  // most sections of a large file are never searched. Small sections are scanned instead and
  // have none. A slot keeps the name's hash, so that growing the index hashes no name again
  // and a probe compares names only when their hashes agree.
  struct KeySlot {
    std::uint32_t Line = 0;  // line index + 1; 0 is empty
    std::uint32_t Hash = 0;  // the low half of the name's hash
  };
  std::vector<KeySlot> KeyIndex;
  std::uint32_t IndexedKeys = 0;
  std::uint32_t KeyLines = 0;
  std::uint32_t InsertAt = 0;   // a new key goes here: only blank lines follow it
  std::uint32_t Index = 0;      // place in the document's sections
  Section* NextSame = nullptr;  // the next live section of the same name, in file order
  Section* LastSame = nullptr;  // on the first of a name: the last one
  bool Live = true;             // false once erased
  bool FromFile = false;        // part of the text last parsed or committed
  bool Touched = false;         // changed since then
  bool Placed = false;          // scratch for merging
  std::uint8_t Scans = 0;       // look-ups without a key index, up to 2
  std::string_view Name() const { return Header.Text().substr(NameBegin, NameLen); }
};

// Sections in file order, in chunks: an index or pointer stays valid while sections are added.
class SectionStore {
 public:
  std::size_t Size() const { return FSize; }
  Section& operator[](std::size_t i) { return FChunks[i / kChunk][i % kChunk]; }
  const Section& operator[](std::size_t i) const { return FChunks[i / kChunk][i % kChunk]; }
  Section& Add();
  void Clear();

 private:
  static constexpr std::size_t kChunk = 256;
  std::vector<std::unique_ptr<Section[]>> FChunks;
  std::size_t FSize = 0;
};

class IniDocument {
 public:
  IniDocument() = default;
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  // Tolerant: any bytes give a document; no line is ever refused. Keeps the bytes. A text of
  // more lines or sections than the limits, or with a line longer than Line::MaxSize, gives the
  // empty document and the reason ("more than N lines"); otherwise the reason is "".
  std::string Parse(std::string bytes, std::size_t maxLines = static_cast<std::size_t>(-1),
                    std::size_t maxSections = static_cast<std::size_t>(-1));
  // The file's text; Lines and Sections, when given, receive how many of each it holds (what a
  // reader's limits count).
  std::string Serialize(std::size_t* Lines = nullptr, std::size_t* Sections = nullptr) const;

  // The raw text after the key's "=", or nothing when the section or key is missing.
  // Names must be trimmed already.
  std::optional<std::string_view> RawValue(std::string_view section, std::string_view key);
  // Sets Key=Value in the first section of that name, creating the section at the end of the
  // file and the key at the end of its section. Names must be valid and trimmed, the value one
  // line. Returns false when the file text stays the same. Throws std::length_error, changing
  // nothing, when the line would be longer than Line::MaxSize.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  // Removes the first section of that name with all its lines; false when there is none.
  bool EraseSection(std::string_view section);
  bool SectionHasKeys(std::string_view section);
  // The keys of the first section of that name in file order, each with its raw value (the text
  // after its "="); a key repeated counts once, as readers find it.
  std::vector<std::pair<std::string, std::string>> KeyValues(std::string_view section);
  // The names of the sections, in file order.
  std::vector<std::string> SectionNames() const;
  // Drops every line, and at the next merge every section of the file on disk; what is written
  // next is a new file (LF line ends, no byte-order mark).
  void Clear();
  // Clear, keeping the sections Keep names (with their lines, written as a new file's).
  void ClearExcept(const std::function<bool(std::string_view)>& Keep);
  // The next commit replaces the file whole, as after Clear, but nothing is changed yet.
  void ReplaceOnCommit();

  // True when something changed since the text was parsed or last committed.
  bool Dirty() const { return FDirty; }
  // Takes this document's changed sections onto Fresh (the file as it is on disk now) and makes
  // the result this document: sections changed or erased here win, all others come from Fresh.
  void MergeOnto(IniDocument&& fresh);
  // What was written is now on disk: the current text is the new baseline.
  void MarkCommitted();

 private:
  // A slot of the section table: the top half of the name's hash, so that probing rarely
  // touches a section, and the section's index + 1 (0 empty, kErased erased).
  struct Slot {
    std::uint32_t Tag = 0;
    std::uint32_t Index = 0;
  };
  static constexpr std::uint32_t kErased = static_cast<std::uint32_t>(-1);
  // The index of a key's line, or NoKey.
  static constexpr std::size_t NoKey = static_cast<std::size_t>(-1);

  void Reset();
  Section* FindSection(std::string_view name);
  Section* FindSection(std::string_view name, std::uint64_t hash);
  // FindSection through a cache of the last section found.
  Section* LookUp(std::string_view name);
  Section& NewSection();
  void Register(Section& s);
  void Link(Section& s);
  void Unregister(Section& s);
  void RebuildTable();
  void Compact();
  // Sets *Hash to the key's NameHash when the section has a key index.
  std::size_t FindKey(Section& s, std::string_view key, std::uint64_t* hash = nullptr);
  // Indexes a new key line, Hash its key's NameHash, whose name the index does not hold.
  void IndexKey(Section& s, std::size_t line, std::uint64_t hash);
  void BuildKeyIndex(Section& s, std::size_t slots);
  void FinishSection(Section* s, std::vector<Line>& lines);
  // Makes the parts, joined, the line's text.
  void SetOwnText(Line& l, std::initializer_list<std::string_view> parts);
  void ReleaseOwnText(Line& l);
  void ClearOwnText();
  // Moves the text of every line written here into fresh chunks, leaving out released text.
  void CompactOwnText();
  void Release(Section& s);
  bool IsTouched(std::string_view name);

  std::vector<std::unique_ptr<std::string>> FSources;  // the bytes that read lines view
  // Text of lines written here, back to back in chunks that never move: a line costs no
  // allocation of its own. Released text stays until the next compaction.
  std::vector<std::unique_ptr<char[]>> FOwnChunks;
  char* FOwnNext = nullptr;
  std::size_t FOwnRoom = 0;
  std::size_t FOwnBytes = 0;     // in use by lines
  std::size_t FOwnReleased = 0;  // released since the last compaction
  bool FBom = false;
  Eol FEol = Eol::Lf;           // line end for new lines: the first one found in the file
  std::vector<Line> FPreamble;  // text before the first section
  SectionStore FSections;       // erased ones included, until compacted
  std::size_t FErasedCount = 0;
  std::vector<Slot> FTable;  // the first live section of each name
  std::size_t FTableUsed = 0;
  std::unordered_set<std::string> FErased;  // lower-cased names of sections erased here
  bool FCleared = false;
  bool FDirty = false;
  // The last section LookUp found and the name it was asked by; cleared by every change that
  // moves, drops or re-links sections.
  Section* FLastFound = nullptr;
  std::string FLastName;
};

}  // namespace tenax::ini
