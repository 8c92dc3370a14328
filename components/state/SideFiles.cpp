#include "state/SideFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "core/Classes.h"
#include "core/Exceptions.h"
#include "state/StateRules.h"

namespace Tenax::state {

namespace {

// The first n UTF-8 characters of s.
std::string_view FirstCharacters(std::string_view s, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == n) return s.substr(0, i);
  return s;
}

unsigned FirstByte(std::string_view s) {
  return static_cast<unsigned char>(s.front());
}
unsigned LastByte(std::string_view s) {
  return static_cast<unsigned char>(s.back());
}

std::filesystem::path Normal(const std::string& path) {
  return std::filesystem::path(path).lexically_normal();
}

// The names a control's side files are made of; "]" would end the reservation's section name.
struct TNaming {
  std::string Head;  // prefix and stem
  unsigned Base = 0;
  std::string Name(unsigned i) const { return Head + std::to_string(Base + i) + ".rtf"; }
};

TNaming Naming(const std::string& IniFileName, const std::string& Root,
               const std::string& ControlName) {
  if (Root.empty() || ControlName.empty())
    throw Exception("A rich edit without a name (or on a form without one) has no side file");
  if (Root.find(']') != std::string::npos || ControlName.find(']') != std::string::npos)
    throw Exception("The rich edit " + ControlName + " has no side file: \"]\" cannot name one");
  TNaming n;
  n.Head = SideFilePrefix(IniFileName) + SideFileStem(IniFileName);
  if (n.Head.find(']') != std::string::npos)
    throw Exception("The state file " + IniFileName + " cannot name side files: it holds \"]\"");
  n.Base = (7 * LastByte(Root) + 2 * FirstByte(Root) + FirstByte(ControlName) +
            11 * LastByte(ControlName)) %
           1000;
  return n;
}

[[noreturn]] void NoFreeName(const TNaming& n, const std::string& ControlName) {
  throw Exception("No free side file for " + ControlName + ": " + n.Name(0) +
                  " and the 999 names after it are taken");
}

// Side files claimed by saves of this process that are still under way (a save started from
// an event handler in the middle of another must not take the outer one's for abandoned). Saves
// run on more than one thread (a keeper commits on a thread of its own).
class TClaimsUnderWay {
 public:
  void insert(const std::string& Path) {
    std::lock_guard lock(FMutex);
    FPaths.insert(Path);
  }
  void erase(const std::string& Path) {
    std::lock_guard lock(FMutex);
    FPaths.erase(Path);
  }
  std::size_t count(const std::string& Path) const {
    std::lock_guard lock(FMutex);
    return FPaths.count(Path);
  }

 private:
  mutable std::mutex FMutex;
  std::set<std::string> FPaths;
};

TClaimsUnderWay& ClaimsUnderWay() {
  static TClaimsUnderWay claims;
  return claims;
}

}  // namespace

std::string ProcessMark(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The start time is the 20th field after the command, which is in parentheses.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return std::to_string(pid) + "/";
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 0; i < 20 && fields >> field; ++i) {
  }
  return std::to_string(pid) + "/" + field;
}

namespace {

// What a side file holds from its claim until its contents are written: it names the process
// and the state file, so that a claim whose record never reached the state file (the process
// was killed in between) is still known for what it is.
std::string ClaimText(const std::string& mark, const std::string& stateFile) {
  return "tenax side-file claim " + mark + " " + stateFile + "\n";
}

// Creates Path holding Text; EEXIST when the name is taken, another errno value when it cannot.
// The file is born with its text where the system allows (made unnamed in the folder, written,
// then linked under the name): a process killed at any moment leaves no empty file of a side
// file's name, which no later save could tell from a claim being made.
// Mode: the permission bits to give it, or -1 for the umask's.
int CreateWithText(const std::string& Path, const std::string& Text, int Mode) {
  const std::string folder(DirectoryPart(Path));
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    const bool written = (Mode < 0 || fchmod(fd, static_cast<mode_t>(Mode)) == 0) &&
                         write(fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int linked =
        written ? linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Path.c_str(), AT_SYMLINK_FOLLOW) : -1;
    const int error = linked == 0 ? 0 : written ? errno : (errno ? errno : EIO);
    close(fd);
    // No /proc, or a file system that cannot link such a file: created in place below.
    if (linked == 0 || error == EEXIST || !written) return error;
    if (error != ENOENT && error != EPERM && error != EOPNOTSUPP && error != EXDEV) return error;
  }
  // Exclusive: a name taken, a symbolic link included, is never opened.
  const int made = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (made < 0) return errno;
  const bool ok = (Mode < 0 || fchmod(made, static_cast<mode_t>(Mode)) == 0) &&
                  write(made, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
  return close(made) == 0 && ok ? 0 : EIO;
}

// The permission bits of the state file Path, which its side files take: a user who made it
// private keeps what they typed private. -1 (the umask's) when there is none yet.
int ModeOfStateFile(const std::string& Path) {
  struct stat st;
  if (stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int>(st.st_mode & 0666);
}

}  // namespace

// --- names ---

std::string_view DirectoryPart(std::string_view Name) {
  const size_t cut = Name.find_last_of("\\:/");
  return cut == std::string_view::npos ? std::string_view() : Name.substr(0, cut + 1);
}

std::string_view FileNamePart(std::string_view Name) {
  return Name.substr(DirectoryPart(Name).size());
}

std::string PerUserFolder() {
  std::string dir = GetWindowsDirectory();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string SideFileStem(const std::string& IniFileName) {
  std::string_view stem = FirstCharacters(FileNamePart(IniFileName), 5);
  return std::string(stem.substr(0, stem.find('.')));
}

std::string SideFilePrefix(const std::string& IniFileName) {
  const std::string_view dir = DirectoryPart(IniFileName);
  return dir.empty() ? PerUserFolder() : std::string(dir);
}

std::string SideFilePath(const std::string& SaveFile) {
  if (!SaveFile.empty() && SaveFile[0] == '/') return SaveFile;
  return PerUserFolder() + SaveFile;
}

std::string SideFileFolder(const std::string& IniFileName) {
  return Normal(ExpandIniFileName(IniFileName)).parent_path().string();
}

bool InSideFileFolder(const std::string& SaveFile, const std::string& IniFileName) {
  const std::filesystem::path file = Normal(SideFilePath(SaveFile));
  const std::string name = file.filename().string();
  return !name.empty() && name != "." && name != ".." &&
         file.parent_path() == Normal(SideFileFolder(IniFileName));
}

bool IsSideFileName(const std::string& SaveFile, const std::string& IniFileName) {
  const std::string head = SideFilePrefix(IniFileName) + SideFileStem(IniFileName);
  const std::string_view tail = ".rtf";
  if (SaveFile.size() <= head.size() + tail.size() || SaveFile.compare(0, head.size(), head) != 0 ||
      SaveFile.compare(SaveFile.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  for (size_t i = head.size(); i < SaveFile.size() - tail.size(); ++i)
    if (SaveFile[i] < '0' || SaveFile[i] > '9') return false;
  return true;
}

std::string LocalSideFileName(const std::string& SaveFile, const std::string& IniFileName) {
  if (SaveFile.empty() || InSideFileFolder(SaveFile, IniFileName)) return SaveFile;
  std::string local = SideFilePrefix(IniFileName);
  local += FileNamePart(SaveFile);
  return IsSideFileName(local, IniFileName) ? local : SaveFile;
}

std::string ReadSaveFile(TIniFile& Ini, const std::string& Section,
                         const std::string& IniFileName) {
  return LocalSideFileName(Ini.ReadString(Section, SaveFileKey, ""), IniFileName);
}

std::string MakeSideFileName(TIniFile& Ini, const std::string& IniFileName, const std::string& Root,
                             const std::string& ControlName, const std::string& Previous) {
  const TNaming n = Naming(IniFileName, Root, ControlName);
  // A file of a candidate's name that this control did not write belongs to another state
  // file whose name begins alike (the stem has five characters: DayShift.INI and DayShift2.INI
  // share it): it is taken too, or one user's save would overwrite another's rich text.
  for (unsigned i = 0; i < 1000; ++i) {
    const std::string candidate = n.Name(i);
    std::error_code ec;
    if (candidate != Previous && std::filesystem::exists(SideFilePath(candidate), ec)) continue;
    if (Ini.ReadBool(Root + "\\" + candidate, SavedKey, false)) continue;
    Ini.WriteString(Root + "\\" + candidate, SavedKey, "1");
    return candidate;
  }
  NoFreeName(n, ControlName);
}

void ReleaseSideFile(TIniFile& Ini, const std::string& Root, const std::string& Section) {
  Ini.EraseSection(Root + "\\" + Ini.ReadString(Section, SaveFileKey, ""));
}

// --- claims ---

const std::string& OwnMark() {
  static const std::string mark = ProcessMark(getpid());
  return mark;
}

bool ProcessGone(const std::string& Mark) {
  const long pid = std::atol(Mark.c_str());
  if (pid <= 0) return true;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  return ProcessMark(pid) != Mark;
}

std::string FileIdentity(const std::string& Path) {
  struct stat st;
  if (stat(Path.c_str(), &st) != 0) return {};
  return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

std::string ClaimSideFile(TIniFile& Ini, const std::string& IniFileName, const std::string& Root,
                          const std::string& ControlName, const std::string& Previous,
                          int LockWaitMs) {
  const TNaming n = Naming(IniFileName, Root, ControlName);
  for (unsigned i = 0; i < 1000; ++i) {
    const std::string candidate = n.Name(i);
    const std::string reservation = Root + "\\" + candidate;
    // The state file on disk still names the previous one until this save is committed.
    if (candidate == Previous || Ini.ReadBool(reservation, SavedKey, false)) continue;
    const std::string path = SideFilePath(candidate);
    // Created exclusively: a name another process or state file holds is never taken.
    const std::string state = ExpandIniFileName(Ini.FileName());
    if (const int error =
            CreateWithText(path, ClaimText(OwnMark(), state), ModeOfStateFile(state))) {
      if (error == EEXIST) continue;
      throw EFCreateError(candidate, error);
    }
    // Recorded on disk before anything is written into it: a save cut short from here on
    // leaves a claim that the next save finds, and it removes the file. Until then the file
    // keeps the name from being claimed by anyone else.
    TIniFile record(Ini.FileName());
    try {
      record.SetLockWait(LockWaitMs);
      // Written whole: an older record of this name (its removal) must not lend it its keys.
      record.EraseSection(reservation);
      record.WriteString(reservation, SavedKey, "1");
      record.WriteString(reservation, PidKey, OwnMark());
      record.UpdateFile();
    } catch (...) {
      // Given up: the accessor must not try the commit again (and wait again) as it goes.
      record.Discard();
      std::error_code ec;
      std::filesystem::remove(path, ec);
      throw;
    }
    ClaimsUnderWay().insert(path);
    Ini.EraseSection(reservation);
    Ini.WriteString(reservation, SavedKey, "1");
    Ini.WriteString(reservation, PidKey, OwnMark());
    return candidate;
  }
  NoFreeName(n, ControlName);
}

void EndClaim(const std::string& Path) {
  ClaimsUnderWay().erase(Path);
}

void RecordWrittenSideFile(TIniFile& Ini, const std::string& Root, const std::string& Name) {
  // Written whole: the reservation of a name in use, as the state file has always held it.
  const std::string reservation = Root + "\\" + Name;
  Ini.EraseSection(reservation);
  Ini.WriteString(reservation, SavedKey, "1");
}

void RecordReplacedSideFile(TIniFile& Ini, const std::string& IniFileName, const std::string& Root,
                            const std::string& Previous, std::vector<TRemoval>& Replaced) {
  if (Previous.empty() || !IsSideFileName(Previous, IniFileName) ||
      !InSideFileFolder(Previous, IniFileName))
    return;
  const std::string identity = FileIdentity(SideFilePath(Previous));
  if (identity.empty()) return;
  const std::string record = Root + "\\" + Previous;
  Ini.EraseSection(record);
  Ini.WriteString(record, SavedKey, "1");
  Ini.WriteString(record, PidKey, OwnMark());
  Ini.WriteString(record, FileKey, identity);
  Replaced.push_back({Previous, identity});
}

namespace {
// What a record says: its process and the file it names.
std::string RecordText(TIniFile& Ini, const std::string& Section) {
  return Ini.ReadString(Section, PidKey, "") + "\n" + Ini.ReadString(Section, FileKey, "");
}
}  // namespace

TAbandoned FindAbandonedSideFiles(TIniFile& Ini, const std::string& IniFileName,
                                  const std::string& Root) {
  TAbandoned result;
  TStringList sections;
  Ini.ReadSections(sections);
  std::set<std::string> named;
  // One pass over a file of thousands of sections, both questions to each section in a row (the
  // accessor finds the section asked for last without looking it up again); the records are few.
  std::vector<std::string> records;
  for (int i = 0; i < sections.Count(); ++i) {
    std::string section = sections.Get(i);
    if (std::string f = Ini.ReadString(section, SaveFileKey, ""); !f.empty()) {
      named.insert(LocalSideFileName(f, IniFileName));
      named.insert(std::move(f));
    }
    if (Ini.ValueExists(section, PidKey)) records.push_back(std::move(section));
  }
  const std::string head = Root + "\\";
  for (const std::string& section : records) {
    // Asked again: erasing a record before makes the next section of its name the one read.
    if (!Ini.ValueExists(section, PidKey)) continue;
    result.Seen[section] = RecordText(Ini, section);
    const std::string pid = Ini.ReadString(section, PidKey, "");
    if (section.compare(0, head.size(), head) != 0) {
      result.Kept.push_back({section, pid, Ini.ReadString(section, FileKey, "")});
      continue;
    }
    const std::string file = section.substr(head.size());
    if (named.count(file)) continue;
    const std::string path = SideFilePath(file);
    const bool ours = pid == OwnMark() && !ClaimsUnderWay().count(path);
    const std::string identity = Ini.ReadString(section, FileKey, "");
    if (!ours && !ProcessGone(pid)) {
      // A save of a running process, under way: its record stays, also in a file emptied.
      result.Kept.push_back({section, pid, identity});
      continue;
    }
    // The file goes with the record, once the state file without it is committed. Only a file
    // this state file's saves name (a record edited to point elsewhere loses the record only),
    // and, for a file to remove that may be gone already, only the very file it was.
    if (const std::string now = FileIdentity(path);
        IsSideFileName(file, IniFileName) && InSideFileFolder(file, IniFileName) && !now.empty() &&
        (identity.empty() || identity == now))
      result.Replaced.push_back({file, now});
    Ini.EraseSection(section);
  }
  // Claims whose record never reached the state file: files of this state file's names that it
  // does not name and that still hold the claim of a process that is gone.
  const std::string prefix = SideFilePrefix(IniFileName);
  const std::string state = ExpandIniFileName(Ini.FileName());
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(SideFileFolder(IniFileName), ec)) {
    const std::string name = entry.path().filename().string();
    const std::string file = prefix + name;
    if (!IsSideFileName(file, IniFileName) || named.count(file) || Ini.SectionExists(head + file) ||
        entry.symlink_status(ec).type() != std::filesystem::file_type::regular ||
        entry.file_size(ec) > 4096)
      continue;
    std::ifstream in(entry.path());
    std::string word[3], pid, rest;
    if (!(in >> word[0] >> word[1] >> word[2] >> pid) || word[0] != "tenax") continue;
    in.get();
    std::getline(in, rest);
    if (ClaimText(pid, rest) != ClaimText(pid, state)) continue;
    if (pid == OwnMark() ? ClaimsUnderWay().count(entry.path().string()) > 0 : !ProcessGone(pid))
      continue;
    if (std::string now = FileIdentity(entry.path().string()); !now.empty())
      result.Replaced.push_back({file, std::move(now)});
  }
  return result;
}

void KeepClaims(TIniFile& Ini, const std::vector<TClaimRecord>& Kept) {
  for (const auto& [section, pid, identity] : Kept) {
    Ini.WriteString(section, SavedKey, "1");
    Ini.WriteString(section, PidKey, pid);
    if (!identity.empty()) Ini.WriteString(section, FileKey, identity);
  }
}

void RemoveOnCommit(TIniFile& Ini, const std::vector<TRemoval>& Replaced) {
  if (Replaced.empty()) return;
  std::vector<TRemoval> files;
  for (const TRemoval& r : Replaced) files.push_back({SideFilePath(r.Name), r.Identity});
  // Removed in the instant the state file that no longer names them takes its place; a name
  // that another save took meanwhile (the file removed and claimed again) is left alone.
  Ini.OnReplaced([files = std::move(files)] {
    for (const TRemoval& f : files)
      if (FileIdentity(f.Name) == f.Identity) unlink(f.Name.c_str());
  });
}

void PrepareCommit(TIniFile& Ini, const std::string& IniFileName, const std::string& Root,
                   const TRecordsSeen& Seen, const std::map<std::string, std::string>& Written,
                   std::vector<TRemoval> Replaced) {
  RemoveOnCommit(Ini, Replaced);
  Ini.OnMerge([&Ini, IniFileName, Root, Seen, Written,
               Replaced = std::move(Replaced)](TIniFile& Disk) mutable {
    TStringList sections;
    Disk.ReadSections(sections);
    const std::string head = Root + "\\";
    for (int i = 0; i < sections.Count(); ++i) {
      const std::string section = sections.Get(i);
      const std::string pid = Disk.ReadString(section, PidKey, "");
      if (pid.empty() || pid == OwnMark()) continue;
      const std::string theirs = RecordText(Disk, section);
      if (Ini.ValueExists(section, SavedKey)) {
        const std::string mine = RecordText(Ini, section);
        if (mine == theirs || mine == "\n") continue;  // the same, or a side file of ours
        // Ours covers theirs only while it is not a removal of a file that is gone.
        if (Ini.ReadString(section, PidKey, "") == OwnMark()) {
          const std::string identity = Ini.ReadString(section, FileKey, "");
          if (section.compare(0, head.size(), head) != 0 || identity.empty() ||
              identity == FileIdentity(SideFilePath(section.substr(head.size()))))
            continue;
        }
      } else if (const auto seen = Seen.find(section);
                 seen != Seen.end() && seen->second == theirs) {
        continue;  // settled by this save: its process is gone, its file goes with this commit
      }
      Ini.EraseSection(section);
      Ini.WriteString(section, SavedKey, "1");
      Ini.WriteString(section, PidKey, pid);
      if (const std::string file = Disk.ReadString(section, FileKey, ""); !file.empty())
        Ini.WriteString(section, FileKey, file);
    }
    for (const auto& [section, file] : Written) {
      const std::string theirs = ReadSaveFile(Disk, section, IniFileName);
      if (theirs.empty() || theirs == file) continue;
      // Replaced already, unless the name is another file by now: the other save removed the
      // one this save replaces and took the name again for its own text.
      const std::string now = FileIdentity(SideFilePath(theirs));
      if (std::any_of(Replaced.begin(), Replaced.end(),
                      [&](const TRemoval& r) { return r.Name == theirs && r.Identity == now; }))
        continue;
      RecordReplacedSideFile(Ini, IniFileName, Root, theirs, Replaced);
    }
    RemoveOnCommit(Ini, Replaced);
  });
}

bool HoldsSideFileRecords(TIniFile& Ini) {
  TStringList sections;
  Ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string section = sections.Get(i);
    if (Ini.ValueExists(section, SaveFileKey) || Ini.ValueExists(section, PidKey)) return true;
  }
  return false;
}

}  // namespace Tenax::state
