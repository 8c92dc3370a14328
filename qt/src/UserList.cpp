#include "UserList.h"

#include <algorithm>

#include "ini/IniFiles.h"
#include "sysutils/SysUtils.h"

namespace Tenax::detail {

namespace st = tenax::state;

namespace {
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
}  // namespace

UserList::UserList(std::string Dir, std::string Section, std::string MasterPath)
    : FDir(std::move(Dir)), FSection(std::move(Section)), FMaster(std::move(MasterPath)) {
  FRecord.IniFileName = FSection + ".ini";
  FRecord.UserIndex = -1;
}

void UserList::Load() {
  TIniFile ini(FMaster);
  st::TMasterRecord r;
  if (!st::ReadMaster(ini, FSection, r)) return;
  // Lists of unequal length (edited by hand) pair what they can.
  const size_t n = std::min(r.Names.size(), r.FileNames.size());
  r.Names.resize(n);
  r.FileNames.resize(n);
  // A file listed by hand that is the master file would lose the list at the user's first save:
  // such a user gets a file of its own (listed at the next change).
  for (std::string& f : r.FileNames)
    if (st::SameStateFile(FileFor(FSection, f, FDir), FMaster))
      f = FreeFileName(f, {}, r.FileNames);
  if (r.UserIndex < 0 || r.UserIndex >= static_cast<int>(n)) {
    r.UserIndex = -1;
    r.IniFileName = FSection + ".ini";
  } else {
    r.IniFileName = r.FileNames[r.UserIndex];
  }
  FRecord = std::move(r);
}

std::string UserList::FileFor(const std::string& Keeper, const std::string& Listed,
                              const std::string& Dir) const {
  // A file name with a folder in it (put there by hand) is used as it stands by the master's own
  // keeper; others put their name before its last part.
  const size_t slash = Listed.find_last_of("/\\:");
  const std::string folder = slash == std::string::npos ? Dir : Listed.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? Listed : Listed.substr(slash + 1);
  if (Keeper == FSection) return folder + file;
  const std::string own = FSection + "-";
  if (file.compare(0, own.size(), own) == 0) return folder + Keeper + "-" + file.substr(own.size());
  return folder + Keeper + "-" + file;
}

std::string UserList::StateFile(const std::string& Keeper, const std::string& Dir) const {
  const std::string& dir = Dir.empty() ? FDir : Dir;
  const int i = FRecord.UserIndex;
  if (i < 0 || i >= static_cast<int>(FRecord.FileNames.size())) return dir + Keeper + ".ini";
  return FileFor(Keeper, FRecord.FileNames[i], dir);
}

std::vector<std::string> UserList::AllStateFiles(const std::string& Keeper) const {
  std::vector<std::string> out{FDir + Keeper + ".ini"};
  for (const std::string& f : FRecord.FileNames) out.push_back(FileFor(Keeper, f, FDir));
  return out;
}

QStringList UserList::Names() const {
  QStringList out;
  for (const std::string& n : FRecord.Names) out << QString::fromStdString(n);
  return out;
}

QString UserList::Current() const {
  const int i = FRecord.UserIndex;
  return i >= 0 && i < static_cast<int>(FRecord.Names.size())
             ? QString::fromStdString(FRecord.Names[i])
             : QString();
}

int UserList::IndexOf(const QString& Name) const {
  const std::string n = Name.toStdString();
  for (size_t i = 0; i < FRecord.Names.size(); ++i)
    if (FRecord.Names[i] == n) return static_cast<int>(i);
  // Typed in another normal form or case, it is still that user.
  for (size_t i = 0; i < FRecord.Names.size(); ++i)
    if (st::SameUserName(FRecord.Names[i], n)) return static_cast<int>(i);
  return -1;
}

bool UserList::Has(const QString& Name) const {
  return IndexOf(Name) >= 0;
}

bool UserList::IsCurrent(const QString& Name) const {
  const int i = IndexOf(Name);
  return Name.isEmpty() ? FRecord.UserIndex < 0 : i >= 0 && i == FRecord.UserIndex;
}

bool UserList::Unusable(const std::string& File, const std::vector<std::string>& Keepers,
                        const std::vector<std::string>& Listed) const {
  const auto same = [](const std::string& a, const std::string& b) { return Lower(a) == Lower(b); };
  if (same(File, FSection + ".ini") ||
      std::any_of(Listed.begin(), Listed.end(),
                  [&](const std::string& g) { return same(g, File); }))
    return true;
  // No keeper's file for this user may be the master file.
  for (const std::string& keeper : Keepers)
    if (st::SameStateFile(FileFor(keeper, File, FDir), FMaster)) return true;
  return st::SameStateFile(FileFor(FSection, File, FDir), FMaster);
}

bool UserList::Store(st::TMasterRecord Record, QString* Error, const st::TDeadline& Wait) {
  try {
    TIniFile ini(FMaster);
    // A master file held by another process holds this up as long as a save, no longer.
    ini.SetLockWait(Wait.LeftMs());
    // Lines beyond the new counts are dropped with the sections, so a shorter list leaves none.
    ini.EraseSection(FSection + "\\USERINIFILENAMES");
    ini.EraseSection(FSection + "\\USERNAMES");
    st::WriteMaster(ini, FSection, Record);
    try {
      ini.UpdateFile();
    } catch (...) {
      ini.Discard();
      throw;
    }
  } catch (const Exception& e) {
    if (Error) *Error = QString::fromStdString(e.Detail());
    return false;
  }
  FRecord = std::move(Record);
  return true;
}

std::string UserList::FreeFileName(const std::string& Suggested,
                                   const std::vector<std::string>& Keepers,
                                   const std::vector<std::string>& Listed) const {
  std::string file = Suggested;
  for (int n = 2; Unusable(file, Keepers, Listed); ++n) {
    const size_t dot = Suggested.rfind('.');
    file = dot == std::string::npos
               ? Suggested + std::to_string(n)
               : Suggested.substr(0, dot) + std::to_string(n) + Suggested.substr(dot);
  }
  return file;
}

bool UserList::Add(const QString& Name, QString* Error, const std::vector<std::string>& Keepers) {
  // One user however the name was typed: stored composed, compared without case.
  const std::string name = ::NormalizedNFC(Name.trimmed().toStdString());
  const auto refuse = [&](const std::string& why) {
    if (Error) *Error = QString::fromStdString(why);
    return false;
  };
  if (const std::string why = st::UserNameProblem(name, FRecord.Names); !why.empty())
    return refuse(why);
  // Each user a file of their own, also when two names differ only in blanks or case, and never
  // the master file.
  const std::string file =
      FreeFileName(FSection + "-" + st::SuggestedUserFileName(name), Keepers, FRecord.FileNames);
  // Every keeper's file for the user must be a name the folder takes, or every save fails.
  for (const std::string& keeper : Keepers)
    if (const std::string why = st::FileNameLengthProblem(FileFor(keeper, file, FDir));
        !why.empty())
      return refuse("The name is too long: " + why);
  if (const std::string why = st::FileNameLengthProblem(FileFor(FSection, file, FDir));
      !why.empty())
    return refuse("The name is too long: " + why);
  st::TMasterRecord r = FRecord;
  st::AppendUser(r.Names, r.FileNames, name, file);
  return Store(std::move(r), Error);
}

bool UserList::Delete(const QString& Name, QString* Error) {
  const int i = IndexOf(Name);
  if (i < 0) {
    if (Error) *Error = QStringLiteral("There is no user \"%1\".").arg(Name);
    return false;
  }
  if (i == FRecord.UserIndex) {
    if (Error)
      *Error = QStringLiteral("\"%1\" is the current user; choose another user first.").arg(Name);
    return false;
  }
  st::TMasterRecord r = FRecord;
  r.Names.erase(r.Names.begin() + i);
  r.FileNames.erase(r.FileNames.begin() + i);
  if (r.UserIndex > i) --r.UserIndex;
  return Store(std::move(r), Error);
}

bool UserList::SetCurrent(const QString& Name, QString* Error, const st::TDeadline& Wait) {
  st::TMasterRecord r = FRecord;
  if (Name.isEmpty()) {
    r.UserIndex = -1;
    r.IniFileName = FSection + ".ini";
  } else {
    const int i = IndexOf(Name);
    if (i < 0) {
      if (Error) *Error = QStringLiteral("There is no user \"%1\".").arg(Name);
      return false;
    }
    r.UserIndex = i;
    r.IniFileName = r.FileNames[i];
  }
  return Store(std::move(r), Error, Wait);
}

}  // namespace Tenax::detail
