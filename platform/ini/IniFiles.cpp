#include "ini/IniFiles.h"

#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

#include "ini/IniDocument_p.h"
#include "ini/IniStorage_p.h"

using tenax::ini::FileBytes;
using tenax::ini::FolderLock;
using tenax::ini::IniDocument;
using tenax::ini::TrimBlanks;

namespace {

// How long a commit waits for another process's commit in the same folder, unless told.
constexpr int kLockWaitMs = 10000;
constexpr std::size_t kMaxValueChars = 1023;

// Names quoted for messages, with line breaks made visible.
std::string Quoted(std::string_view s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '\n')
      q += "\\n";
    else if (c == '\r')
      q += "\\r";
    else
      q += c;
  }
  return q + "\"";
}

// Where the first line break is, or the size. A plain loop: find_first_of with a set calls
// memchr once per character, which was the largest single cost of writing a state file. Most
// characters are above '\r', so one comparison each settles them.
std::size_t FirstLineBreak(std::string_view s) {
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (static_cast<unsigned char>(c) <= '\r' && (c == '\n' || c == '\r')) break;
  }
  return i;
}

bool HasLineBreak(std::string_view s) {
  return FirstLineBreak(s) != s.size();
}

// The refusals keep every name readable back as written.
void CheckSectionName(std::string_view section, const std::string& file) {
  const char* why = nullptr;
  if (HasLineBreak(section))
    why = "a section name cannot hold a line break";
  else if (section.find('\0') != std::string_view::npos)
    why = "a section name cannot hold a NUL byte";
  else if (section.find(']') != std::string_view::npos)
    why = "a section name cannot hold \"]\"";
  if (why)
    throw EIniFileException("Invalid section name " + Quoted(section) + " for " + file + ": " +
                            why);
}

void CheckKeyName(std::string_view section, std::string_view key, const std::string& file) {
  const char* why = nullptr;
  if (HasLineBreak(key))
    why = "a key name cannot hold a line break";
  else if (key.find('\0') != std::string_view::npos)
    why = "a key name cannot hold a NUL byte";
  else if (key.find('=') != std::string_view::npos)
    why = "a key name cannot hold \"=\"";
  else if (!key.empty() && key[0] == ';')
    why = "a key name cannot begin with \";\"";
  else if (!key.empty() && key[0] == '[')
    why = "a key name cannot begin with \"[\"";
  if (why)
    throw EIniFileException("Invalid key name " + Quoted(key) + " in section [" +
                            std::string(section) + "] of " + file + ": " + why);
}

// What a read returns of the raw text after "=".
std::string_view CleanValue(std::string_view raw) {
  std::string_view v = TrimBlanks(raw);
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    v = v.substr(1, v.size() - 2);
  if (v.size() <= kMaxValueChars) return v;  // no more characters than bytes
  // At most 1023 characters, counted as UTF-8 sequences so that none is cut in two. A byte that
  // continues no sequence is a character of its own, or bytes that are no UTF-8 would never
  // count and a value of any length would come back whole.
  std::size_t chars = 0, continuing = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const auto c = static_cast<unsigned char>(v[i]);
    if (continuing > 0 && (c & 0xC0) == 0x80) {
      --continuing;
      continue;
    }
    if (++chars > kMaxValueChars) return v.substr(0, i);
    continuing = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  }
  return v;
}

bool ParseHex(std::string_view h, int& out) {
  if (h.empty()) return false;
  std::uint64_t v = 0;
  for (char c : h) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * 16 + static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFFu) return false;
  }
  out = static_cast<int>(static_cast<std::uint32_t>(v));
  return true;
}

bool ParseInteger(std::string_view s, int& out) {
  if (s.empty()) return false;
  if (s[0] == '$') return ParseHex(s.substr(1), out);
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    return ParseHex(s.substr(2), out);
  std::size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  out = static_cast<int>(v);
  return true;
}

// No INI text holds a NUL byte: such a file is binary, or random bytes.
bool HoldsNul(std::string_view bytes) {
  return bytes.find('\0') != std::string_view::npos;
}

std::size_t BytesHash(std::string_view bytes) {
  return std::hash<std::string_view>{}(bytes);
}

std::string& WindowsDirOverride() {
  static std::string dir;
  return dir;
}

void DefaultErrorHandler(const EIniFileException& e) {
  fprintf(stderr, "%s\n", e.Detail().c_str());
}

TIniErrorHandler& ErrorHandler() {
  static TIniErrorHandler handler = DefaultErrorHandler;
  return handler;
}

void ReportDeferred(const EIniFileException& e) {
  try {
    ErrorHandler()(e);
  } catch (...) {
    // A handler that throws cannot be allowed to leave a destructor.
  }
}

}  // namespace

struct TIniFile::TState {
  std::string Path;  // the name after the file rule
  bool Loaded = false;
  int LoadError = 0;  // the file is there but could not be read
  // The file the document stands on, as read or as last committed: whether it existed, and
  // the size and hash of its bytes, enough to see whether another process has changed it.
  bool DiskExists = false;
  std::size_t BaseSize = 0;
  std::size_t BaseHash = 0;
  tenax::ini::FileId BaseId;  // which file that was, as far as it is known
  IniDocument Doc;
  bool WriteChecked = false;
  bool FailureRaised = false;  // UpdateFile raised for exactly the changes still pending
  bool Discarded = false;      // the owner gave up its changes: nothing more is written
  std::string Damage;          // why a file that is there was not read (too large), or ""
  bool ReadDamaged = false;    // the file as read was damaged
  bool BaseDamaged = false;    // the file to replace is damaged: a commit keeps it aside first
  int LastError = 0;           // errno of the last failure raised
  int LockWaitMs = kLockWaitMs;
  std::string CheckedSection;  // the last section name written, known to be valid
  std::function<void()> OnReplaced;
  std::function<void(TIniFile&)> OnMerge;
  bool Merged = false;   // the last commit merged another process's changes
  std::string ModeLike;  // a new file takes this file's permission bits
};

TIniFile::TIniFile(const std::string& FileName)
    : FFileName(FileName), F(std::make_unique<TState>()) {
  F->Path = ExpandIniFileName(FileName);
  // Only a per-user folder that is itself relative (no home folder) leaves a relative path: it
  // is taken against the current folder once, so that the read and the commit meet one file.
  if (!F->Path.empty() && F->Path[0] != '/') {
    if (char* cwd = getcwd(nullptr, 0)) {
      F->Path = std::string(cwd) + "/" + F->Path;
      free(cwd);
    }
  }
}

TIniFile::~TIniFile() {
  if (!F->Loaded || !F->Doc.Dirty() || F->Discarded) return;
  try {
    Commit();
  } catch (const EIniFileException& e) {
    if (!F->FailureRaised) ReportDeferred(e);
  } catch (const std::exception& e) {
    ReportDeferred(EIniFileException("Unable to write to " + FFileName, e.what()));
  } catch (...) {
    ReportDeferred(EIniFileException("Unable to write to " + FFileName));
  }
}

void TIniFile::RaiseWriteError(int Error) {
  F->LastError = Error;
  throw EIniFileException("Unable to write to " + FFileName, strerror(Error));
}

void TIniFile::Load() {
  if (F->Loaded) return;
  FileBytes fb = tenax::ini::ReadIniBytes(F->Path, MaxIniFileBytes);
  F->LoadError = fb.Error;
  F->DiskExists = fb.Exists && !fb.Error;
  F->BaseSize = fb.Bytes.size();
  F->BaseHash = BytesHash(fb.Bytes);
  F->BaseId = fb.Id;
  F->BaseDamaged = fb.TooLarge || HoldsNul(fb.Bytes);
  F->ReadDamaged = F->BaseDamaged;
  std::string damage;
  if (fb.TooLarge)
    damage = "larger than " + std::to_string(MaxIniFileBytes >> 20) + " MiB";
  else
    damage = F->Doc.Parse(std::move(fb.Bytes), MaxIniFileLines, MaxIniFileSections);
  if (!damage.empty()) {
    // Nothing of it can be kept: it reads as empty, and the first commit replaces it whole.
    F->Damage = FFileName + " is not read: " + damage;
    F->BaseDamaged = F->ReadDamaged = true;
    F->Doc.ReplaceOnCommit();
  }
  F->Loaded = true;
}

void TIniFile::Refresh() {
  if (!F->Loaded || F->Discarded || F->Doc.Dirty()) return;
  // The next operation starts as on a fresh accessor: its first write checks again that the
  // file can be written.
  F->WriteChecked = false;
  std::string target;
  if (F->DiskExists && !F->BaseDamaged && F->BaseId.Known &&
      tenax::ini::ResolveTarget(F->Path, target) == 0 &&
      tenax::ini::StatFileId(target) == F->BaseId) {
    // Still the file read or last committed, which is not damaged: a damaged file that commit
    // replaced is not reported again.
    F->ReadDamaged = false;
    F->Damage.clear();
    return;
  }
  F->Doc.Parse({});  // a file too large to be parsed must not leave the old lines
  F->Damage.clear();
  F->Loaded = false;
  Load();
}

void TIniFile::CheckWrite() {
  Load();
  if (F->WriteChecked) return;
  // A file we could not read would be replaced by our few lines: refuse to write it.
  if (F->LoadError) RaiseWriteError(F->LoadError);
  std::string target;
  if (int e = tenax::ini::ResolveTarget(F->Path, target)) RaiseWriteError(e);
  if (int e = tenax::ini::CheckWritable(target)) RaiseWriteError(e);
  F->WriteChecked = true;
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident,
                                 const std::string& Default) {
  Load();
  auto raw = F->Doc.RawValue(TrimBlanks(Section), TrimBlanks(Ident));
  if (!raw) return Default;
  return std::string(CleanValue(*raw));
}

void TIniFile::WriteString(std::string_view Section, std::string_view Ident,
                           std::string_view Value) {
  std::string_view section = TrimBlanks(Section), key = TrimBlanks(Ident);
  // A writer puts many keys in a row into one section: its name is checked once for them.
  if (section != F->CheckedSection) {
    CheckSectionName(section, FFileName);
    F->CheckedSection.assign(section);
  }
  CheckKeyName(section, key, FFileName);
  CheckWrite();
  // A value is one line: a text that spans lines keeps its first.
  std::string_view value = Value;
  value = value.substr(0, FirstLineBreak(value));
  // A line holding a NUL byte is no INI text to a reader (the file would read as damaged): the
  // value ends there too.
  value = value.substr(0, value.find('\0'));
  // A line no file of ours can hold is refused before it changes anything.
  if (key.size() + value.size() >= MaxIniFileBytes) RaiseWriteError(EFBIG);
  if (F->Doc.SetValue(section, key, value)) F->FailureRaised = false;
}

int TIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int Default) {
  Load();
  auto raw = F->Doc.RawValue(TrimBlanks(Section), TrimBlanks(Ident));
  int v;
  if (raw && ParseInteger(CleanValue(*raw), v)) return v;
  return Default;
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int Value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, Value).ptr;
  WriteString(Section, Ident, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

void TIniFile::EraseSection(const std::string& Section) {
  CheckWrite();
  if (F->Doc.EraseSection(TrimBlanks(Section))) F->FailureRaised = false;
}

bool TIniFile::SectionExists(const std::string& Section) {
  Load();
  return F->Doc.SectionHasKeys(TrimBlanks(Section));
}

void TIniFile::Open() {
  Load();
  if (F->LoadError) {
    F->LastError = F->LoadError;
    throw EFOpenError(FFileName, F->LoadError);
  }
  if (!F->Damage.empty()) throw EIniFileDamaged(F->Damage);
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Ident) {
  Load();
  return F->Doc.RawValue(TrimBlanks(Section), TrimBlanks(Ident)).has_value();
}

void TIniFile::Clear() {
  CheckWrite();
  F->Doc.Clear();
  F->FailureRaised = false;
}

void TIniFile::ClearExcept(const std::function<bool(std::string_view Section)>& Keep) {
  CheckWrite();
  F->Doc.ClearExcept(Keep);
  F->FailureRaised = false;
}

void TIniFile::Discard() {
  F->Discarded = true;
}

std::unique_ptr<TIniFile> TIniFile::Copy() {
  Load();
  auto copy = std::make_unique<TIniFile>(FFileName);
  copy->F->Path = F->Path;
  copy->F->Loaded = copy->F->Discarded = true;
  copy->F->Doc.Parse(F->Doc.Serialize());
  return copy;
}

void TIniFile::SetModeLike(const std::string& Like) {
  F->ModeLike = Like.empty() ? Like : ExpandIniFileName(Like);
}

void TIniFile::ReadSections(TStrings& Strings) {
  Load();
  Strings.BeginUpdate();
  Strings.Clear();
  for (const std::string& name : F->Doc.SectionNames()) Strings.Add(name);
  Strings.EndUpdate();
}

void TIniFile::ReadSectionValues(const std::string& Section, TStrings& Strings) {
  Load();
  Strings.BeginUpdate();
  Strings.Clear();
  for (const auto& [key, value] : F->Doc.KeyValues(TrimBlanks(Section)))
    Strings.Add(key + "=" + value);
  Strings.EndUpdate();
}

bool TIniFile::ChangedOnDisk() {
  Load();
  std::string target;
  if (tenax::ini::ResolveTarget(F->Path, target) != 0) return true;
  // Still the very file read or written (inode, size and times): nothing to read.
  if (F->DiskExists && F->BaseId.Known && tenax::ini::StatFileId(target) == F->BaseId) return false;
  FileBytes fresh = tenax::ini::ReadIniBytes(target, MaxIniFileBytes);
  if (fresh.Error || fresh.TooLarge) return true;
  return fresh.Exists != F->DiskExists || fresh.Bytes.size() != F->BaseSize ||
         BytesHash(fresh.Bytes) != F->BaseHash;
}

void TIniFile::OnReplaced(std::function<void()> Action) {
  F->OnReplaced = std::move(Action);
}

void TIniFile::OnMerge(std::function<void(TIniFile& Disk)> Action) {
  F->OnMerge = std::move(Action);
}

bool TIniFile::MergedOnCommit() const {
  return F->Merged;
}

int TIniFile::LastError() const {
  return F->LastError;
}

void TIniFile::SetLockWait(int Milliseconds) {
  F->LockWaitMs = Milliseconds < 0 ? 0 : Milliseconds;
}

void TIniFile::UpdateFile() {
  if (!F->Loaded || !F->Doc.Dirty() || F->Discarded) return;
  try {
    Commit();
  } catch (const EIniFileException&) {
    F->FailureRaised = true;
    throw;
  }
}

struct TIniReadLock::TState {
  FolderLock Lock;
};

TIniReadLock::TIniReadLock(const std::string& FileName, int WaitMs)
    : F(std::make_unique<TState>()) {
  std::string target;
  if (tenax::ini::ResolveTarget(ExpandIniFileName(FileName), target) != 0) return;
  FError = F->Lock.Acquire(tenax::ini::DirName(target), WaitMs < 0 ? 0 : WaitMs, true);
}

TIniReadLock::~TIniReadLock() = default;

void TIniFile::Commit() {
  std::string target;
  if (int e = tenax::ini::ResolveTarget(F->Path, target)) RaiseWriteError(e);
  FolderLock lock;
  if (int e = lock.Acquire(tenax::ini::DirName(target), F->LockWaitMs)) RaiseWriteError(e);
  F->Merged = false;
  // Still the very file this accessor read or last wrote (the same inode, size and times, seen
  // under the lock): no other process wrote it, and its bytes need not be read again.
  const bool same = F->DiskExists && !F->BaseDamaged && F->BaseId.Known &&
                    tenax::ini::StatFileId(target) == F->BaseId;
  FileBytes fresh;
  bool damaged = F->BaseDamaged;
  if (!same) {
    fresh = tenax::ini::ReadIniBytes(target, MaxIniFileBytes);
    if (fresh.Error) RaiseWriteError(fresh.Error);
    const std::size_t freshHash = BytesHash(fresh.Bytes);
    if (fresh.Exists != F->DiskExists || fresh.Bytes.size() != F->BaseSize ||
        freshHash != F->BaseHash) {
      // Another process wrote the file since we read it: keep its sections that we left alone.
      TIniFile disk(FFileName);
      disk.F->Loaded = disk.F->Discarded = true;
      damaged = fresh.TooLarge || HoldsNul(fresh.Bytes) ||
                !disk.F->Doc.Parse(fresh.Bytes, MaxIniFileLines, MaxIniFileSections).empty();
      if (F->OnMerge) std::exchange(F->OnMerge, nullptr)(disk);
      F->Doc.MergeOnto(std::move(disk.F->Doc));
      F->Merged = true;
      F->DiskExists = fresh.Exists;
      F->BaseSize = fresh.Bytes.size();
      F->BaseHash = freshHash;
    }
    F->BaseId = fresh.Id;
  }
  std::size_t lines = 0, sections = 0;
  std::string out = F->Doc.Serialize(&lines, &sections);
  // Beyond the limits every reader would take the file for damaged and read none of it: such a
  // text is refused, and the file keeps what it holds.
  if (out.size() > MaxIniFileBytes || lines > MaxIniFileLines || sections > MaxIniFileSections)
    RaiseWriteError(EFBIG);
  const std::size_t outHash = BytesHash(out);
  bool differs;
  if (same && (out.size() != F->BaseSize || outHash != F->BaseHash)) {
    differs = true;
  } else {
    // Most likely the same bytes: only the file itself tells for sure.
    if (same) {
      fresh = tenax::ini::ReadIniBytes(target, MaxIniFileBytes);
      if (fresh.Error) RaiseWriteError(fresh.Error);
    }
    differs = fresh.TooLarge || (fresh.Exists ? out != fresh.Bytes : !out.empty());
  }
  if (differs) {
    if (damaged && fresh.Exists)
      if (int e = tenax::ini::KeepAside(target)) RaiseWriteError(e);
    tenax::ini::FileId written;
    if (int e = tenax::ini::ReplaceFile(target, out, lock, F->OnReplaced, &written, F->ModeLike))
      RaiseWriteError(e);
    F->OnReplaced = nullptr;
    F->DiskExists = true;
    F->BaseSize = out.size();
    F->BaseHash = outHash;
    F->BaseId = written;
  }
  F->Doc.MarkCommitted();
  F->FailureRaised = false;
  F->BaseDamaged = false;
}

std::string TIniFile::DamagedCopy() {
  Load();
  if (!F->ReadDamaged) return {};
  std::string target;
  if (tenax::ini::ResolveTarget(F->Path, target)) target = F->Path;
  return target + ".damaged";
}

std::string GetWindowsDirectory() {
  if (!WindowsDirOverride().empty()) return WindowsDirOverride();
  std::string base;
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = getenv("HOME");
    if (!home || !*home) {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    base = std::string(home && *home ? home : ".") + "/.config";
  }
  if (base.back() != '/') base += '/';
  return base + "tenax/";
}

void SetWindowsDirectory(const std::string& Dir) {
  WindowsDirOverride() = Dir;
  if (!Dir.empty() && Dir.back() != '/') WindowsDirOverride() += '/';
}

std::string ExpandIniFileName(const std::string& FileName) {
  if (!FileName.empty() && FileName[0] == '/') return FileName;
  return GetWindowsDirectory() + FileName;
}

bool DeleteIniFile(const std::string& FileName) {
  return unlink(ExpandIniFileName(FileName).c_str()) == 0;
}

TIniErrorHandler SetIniCommitErrorHandler(TIniErrorHandler Handler) {
  TIniErrorHandler previous = std::move(ErrorHandler());
  ErrorHandler() = Handler ? std::move(Handler) : TIniErrorHandler(DefaultErrorHandler);
  return previous;
}
