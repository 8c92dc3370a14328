#include "state/SaveProtocol.h"

#include <optional>
#include <utility>

#include "core/Exceptions.h"
#include "state/StateRules.h"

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
