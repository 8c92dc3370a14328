#include "state/SaveProtocol.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_set>
#include <utility>

#include "core/Exceptions.h"
#include "state/StateRules.h"
#include "sysutils/SysUtils.h"

namespace Tenax::state {

int TDeadline::LeftMs() const {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(FUntil - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// --- a save ---

TStateSave::TStateSave(std::string StateFile, std::string Root)
    : FStateFile(std::move(StateFile)), FRoot(std::move(Root)) {}

TStateSave::~TStateSave() {
  End();
}

void TStateSave::RememberPrevious(const std::string& Section, std::string File) {
  FPrevious[Section] = std::move(File);
}

std::string TStateSave::Previous(const std::string& Section) const {
  const auto found = FPrevious.find(Section);
  return found == FPrevious.end() ? std::string() : found->second;
}

void TStateSave::SettleAbandoned(TIniFile& Ini, bool RichTexts) {
  if (!RichTexts && !HoldsSideFileRecords(Ini)) return;
  TAbandoned found = FindAbandonedSideFiles(Ini, FStateFile, FRoot);
  FSeen = std::move(found.Seen);
  FKept = std::move(found.Kept);
  FReplaced.insert(FReplaced.end(), found.Replaced.begin(), found.Replaced.end());
}

void TStateSave::Clear(TIniFile& Ini) const {
  Ini.Clear();
  KeepClaims(Ini, FKept);
}

namespace {

// Names match as the file matches them: ASCII case ignored.
std::string LowerCopy(std::string_view s) {
  return LowerCase(std::string(s));
}

bool StartsWithNoCase(const std::string& s, const std::string& head) {
  return s.size() >= head.size() && LowerCase(s.substr(0, head.size())) == LowerCase(head);
}

// Days since 1970-01-01 and back, for CARRIED.
std::string DayText(long Days) {
  const std::chrono::year_month_day d{std::chrono::sys_days{std::chrono::days{Days}}};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return out;
}

std::optional<long> DayFrom(const std::string& Text) {
  int y = 0;
  unsigned m = 0, d = 0;
  char rest = 0;
  if (Text.size() != 10 || std::sscanf(Text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &rest) != 3)
    return std::nullopt;
  const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{m},
                                        std::chrono::day{d}};
  if (!day.ok()) return std::nullopt;
  return static_cast<long>(std::chrono::sys_days{day}.time_since_epoch().count());
}

}  // namespace

long TCarryOver::TodayNow() {
  return static_cast<long>(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())
                               .time_since_epoch()
                               .count());
}

TCarried TStateSave::Clear(TIniFile& Ini, const TCarryOver& Carry) {
  const std::string head = FRoot + "\\";
  struct Candidate {
    std::string Section;
    long Since;
    bool Stamped;  // its CARRIED reads
    std::string SideFile;
    std::string Named;  // SAVEFILE as written: the name of its record
  };
  std::vector<Candidate> candidates;
  TStringList sections;
  Ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    std::string section = sections.Get(i);
    // Records of side files are settled by the save itself; other roots are not this save's.
    if (!StartsWithNoCase(section, head) || Carry.Writes(section) ||
        IsSideFileName(section.substr(head.size()), FStateFile))
      continue;
    const std::optional<long> since = DayFrom(Ini.ReadString(section, CarriedKey, ""));
    // A day ahead of today (a clock set back, an edited file) counts as today.
    const long day = since ? std::min(*since, Carry.Today) : Carry.Today;
    std::string file = ReadSaveFile(Ini, section, Ini.FileName());
    std::string named = Ini.ReadString(section, SaveFileKey, "");
    candidates.push_back({std::move(section), day, since && *since <= Carry.Today, std::move(file),
                          std::move(named)});
  }
  // The most recently seen first, so that the bound lets the oldest go.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.Since > b.Since; });
  TCarried result;
  std::unordered_set<std::string> keep;
  std::vector<std::string> dropFiles;
  std::vector<const Candidate*> kept;
  for (const Candidate& c : candidates) {
    const bool old = Carry.Today - c.Since > CarriedDays;
    if (old || kept.size() >= MaxCarriedSections) {
      result.Dropped.push_back(c.Section);
      if (!c.SideFile.empty()) dropFiles.push_back(c.SideFile);
      continue;
    }
    kept.push_back(&c);
    keep.insert(LowerCopy(c.Section));
    if (!c.SideFile.empty()) keep.insert(LowerCopy(head + c.SideFile));
    if (!c.Named.empty()) keep.insert(LowerCopy(head + c.Named));
  }
  Ini.ClearExcept(
      [&keep](std::string_view section) { return keep.count(LowerCopy(section)) != 0; });
  KeepClaims(Ini, FKept);
  for (const Candidate* c : kept) {
    if (!c->Stamped) Ini.WriteString(c->Section, CarriedKey, DayText(c->Since));
    // The side file it names stays in use: its record is a plain reservation again.
    if (!c->SideFile.empty()) RecordWrittenSideFile(Ini, FRoot, c->SideFile);
  }
  for (const std::string& file : dropFiles)
    RecordReplacedSideFile(Ini, FStateFile, FRoot, file, FReplaced);
  // In file order, as a reader of diagnostics expects.
  std::unordered_set<std::string> carried;
  for (const Candidate* c : kept) carried.insert(c->Section);
  for (int i = 0; i < sections.Count(); ++i)
    if (carried.erase(sections.Get(i))) result.Sections.push_back(sections.Get(i));
  return result;
}

std::string TStateSave::ClaimSideFile(TIniFile& Ini, const std::string& Section,
                                      const std::string& ControlName, const TDeadline& Wait) {
  // The state file on disk still names the previous one until this save is committed.
  const std::string file = Tenax::state::ClaimSideFile(Ini, FStateFile, FRoot, ControlName,
                                                       Previous(Section), Wait.LeftMs());
  FClaimed.push_back(SideFilePath(file));
  return file;
}

void TStateSave::WriteSideFile(TIniFile& Ini, const std::string& Section,
                               const std::string& ControlName,
                               const std::function<void(const std::string& Path)>& Write,
                               const TDeadline& Wait) {
  // The file the state file named before goes once this save is committed: the state file then
  // names another, or none when this control fails. Two controls of one section (alike names
  // in nested containers) replace it once.
  const std::string previous = Previous(Section);
  const bool first = !FWritten.count(Section);
  const std::size_t replaced = FReplaced.size();
  if (first) RecordReplacedSideFile(Ini, FStateFile, FRoot, previous, FReplaced);
  try {
    const std::string file = ClaimSideFile(Ini, Section, ControlName, Wait);
    // A file that cannot be written stays claimed, with its record, until the next save.
    Write(SideFilePath(file));
    Ini.WriteString(Section, SaveFileKey, file);
    RecordWrittenSideFile(Ini, FRoot, file);
    FWritten[Section] = file;
  } catch (const Exception&) {
    // Never worse than the last save (a full disk takes the new text only): the control keeps
    // the side file it had, named as before, and it is not removed.
    if (first && !previous.empty()) {
      if (FReplaced.size() > replaced) {
        FReplaced.resize(replaced);
        RecordWrittenSideFile(Ini, FRoot, previous);
      }
      Ini.WriteString(Section, SaveFileKey, previous);
    }
    throw;
  }
}

void TStateSave::KeepSideFile(TIniFile& Ini, const std::string& Section) {
  const std::string previous = Previous(Section);
  if (previous.empty()) return;
  Ini.WriteString(Section, SaveFileKey, previous);
  RecordWrittenSideFile(Ini, FRoot, previous);
}

void TStateSave::Commit(TIniFile& Ini, const TDeadline& Wait) {
  try {
    PrepareCommit(Ini, FStateFile, FRoot, FSeen, FWritten, FReplaced);
    Ini.SetLockWait(Wait.LeftMs());
    Ini.UpdateFile();
  } catch (...) {
    Ini.Discard();
    throw;
  }
  // An accessor kept for the next save must not run this commit's actions in that one (a commit
  // that found the bytes unchanged did not use them).
  Ini.OnReplaced(nullptr);
  Ini.OnMerge(nullptr);
  // The records of the files this commit removed kept them safe until it did: a clean save
  // leaves none behind. Erased through an accessor of their own, so that a failure here leaves
  // Ini as committed; the next save settles what is left.
  std::vector<std::string> done;
  for (const TRemoval& r : FReplaced) {
    const std::string record = FRoot + "\\" + r.Name;
    if (FileIdentity(SideFilePath(r.Name)).empty() &&
        Ini.ReadString(record, PidKey, "") == OwnMark())
      done.push_back(record);
  }
  if (done.empty()) return;
  TIniFile tidy(Ini.FileName());
  try {
    tidy.SetLockWait(Wait.LeftMs());
    for (const std::string& record : done)
      if (tidy.ReadString(record, PidKey, "") == OwnMark()) tidy.EraseSection(record);
    tidy.UpdateFile();
  } catch (const Exception&) {
    tidy.Discard();
  }
}

void TStateSave::End() {
  for (const std::string& path : FClaimed) EndClaim(path);
  FClaimed.clear();
}

// --- a restore ---

void TRestoreAttempt::SideFileGone() const {
  if (!FLast) throw TStateReplaced{};
}

void TRestoreAttempt::CheckCurrent(TIniFile& Ini) const {
  if (!FSideFileRead || !Ini.ChangedOnDisk()) return;
  if (!FLast) throw TStateReplaced{};
  throw Exception(Ini.FileName() +
                  " changed while it was read: its rich text may belong to another save");
}

bool RestoreFromOneSave(const std::string& StateFile, const TDeadline& Wait,
                        const std::function<bool(TRestoreAttempt& Attempt)>& Once) {
  for (int attempt = 1;; ++attempt) {
    TRestoreAttempt state(attempt == RestoreAttempts);
    std::optional<TIniReadLock> hold;
    if (state.Last()) hold.emplace(StateFile, Wait.LeftMs());
    try {
      return Once(state);
    } catch (const TStateReplaced&) {
      if (state.Last()) throw;
    }
  }
}

std::string SideFileToRead(TIniFile& Ini, const std::string& Section,
                           const std::string& AlsoFolderOf) {
  const std::string file = ReadSaveFile(Ini, Section, Ini.FileName());
  if (file.empty()) return {};
  if (!InSideFileFolder(file, Ini.FileName()) &&
      (AlsoFolderOf.empty() || !InSideFileFolder(file, AlsoFolderOf)))
    throw EStateValue("Side file refused: " + file + " is not in the folder of " + Ini.FileName());
  return SideFilePath(file);
}

void ReadSideFile(const std::string& Path, TRestoreAttempt* Attempt,
                  const std::function<void(const std::string& Path)>& Read) {
  try {
    Read(Path);
  } catch (const EFOpenError&) {
    if (Attempt) Attempt->SideFileGone();
    throw;
  }
  if (Attempt) Attempt->SideFileRead();
}

}  // namespace Tenax::state
