#pragma once
/// \file
/// The INI accessor: sections of "key=value" lines with the private-profile rules (names match
/// without regard to ASCII case and are trimmed; values are read trimmed and unquoted, at most
/// 1023 characters; unknown lines are kept), held in memory and committed atomically.
///
/// When changes reach the disk:
///  - The file is read once, at the accessor's first call, and kept in memory; every write and
///    erase is visible to the accessor's later reads at once.
///  - The first write, erase or Clear checks that the file can be written (its folder is made
///    when missing; the folder and an existing file must be writable and a file must really be
///    creatable there) and raises EIniFileException "Unable to write to <FileName>" at that call,
///    which then changes nothing. Until one such check succeeds, every write repeats it. A file
///    that exists but cannot be read (no permission, a folder) reads as empty and is never
///    written: every write to it raises.
///  - UpdateFile() commits. The owner of an accessor calls it when its operation is complete, so
///    that a failing commit (disk full, the folder made read-only meanwhile) reaches the
///    operation as "Unable to write to <FileName>". A full disk shows here, not at the write
///    that filled it, since writes before the commit change memory only.
///  - The destructor commits what is still pending, as a last resort. It never throws: an error
///    there goes to the commit error handler (SetIniCommitErrorHandler, stderr by default) and the
///    pending changes are lost; the file keeps its previous contents. When UpdateFile has already
///    raised the error for exactly the changes still pending, it is not reported a second time.
///  - A commit takes an advisory lock on the file's folder (waiting at most SetLockWait), reads the
///  file afresh, merges by
///    section (sections this accessor changed or erased are taken from it, all other sections,
///    and the text before the first section, from the file as it is now), writes a temporary file
///    in the same folder, flushes it, gives it the old file's permissions and renames it over the
///    file. A process killed at any instant leaves the old file or the new one. A symbolic link
///    is followed (the file it names is replaced, the link stays); a file's other hard links keep
///    the old contents.
///    Lost update: when two processes change the same section at the same time, the section of
///    the one that commits last wins whole; changes to different sections are all kept.
///  - A call that leaves the text as it is (a value written again, an erase of a missing
///    section) marks nothing, and an accessor with nothing pending never writes.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "tenax/platform/core/Classes.h"
#include "tenax/platform/core/Exceptions.h"
#include "tenax/tenaxplatform_export.h"

/// Raised by the INI accessor: "Unable to write to <FileName>", or a refused section or key name.
class TENAX_PLATFORM_EXPORT EIniFileException : public Exception {
 public:
  /// An error with its message and the system's reason ("No space left on device"), kept out
  /// of the message.
  explicit EIniFileException(std::string Message, std::string Reason = {})
      : Exception(std::move(Message), std::move(Reason)) {}
};

/// Raised by TIniFile::Open for a file that is there but too large to be read (see the limits).
class TENAX_PLATFORM_EXPORT EIniFileDamaged : public EIniFileException {
 public:
  /// The same constructor as EIniFileException.
  using EIniFileException::EIniFileException;
};

/// The largest file the accessor reads. No state or master file comes near these (a form of
/// 10,000 controls writes about 7 MB in 450,000 lines and 20,000 sections); beyond them a file
/// is damaged, and holding it would cost seconds and many times its size in memory. Such a file
/// reads as empty, and the first commit replaces it whole.
inline constexpr std::size_t MaxIniFileBytes = std::size_t{32} << 20;
/// The most lines the accessor reads.
inline constexpr std::size_t MaxIniFileLines = 2000000;
/// The most sections the accessor reads.
inline constexpr std::size_t MaxIniFileSections = 500000;

/// The INI accessor: reads and writes one INI file (see the file's notes on when changes reach
/// the disk).
class TENAX_PLATFORM_EXPORT TIniFile : public TObject {
 public:
  /// Records the name; the file rule (ExpandIniFileName) is applied here, once. Touches no file.
  explicit TIniFile(const std::string& FileName);
  ~TIniFile() override;
  /// The file's full name, after the file-name rule.
  const std::string& FileName() const { return FFileName; }

  /// The value less blanks at either end and less one pair of matching quotation marks (' or ")
  /// enclosing it, at most 1023 characters (UTF-8 sequences are never cut); Default when the key
  /// is missing.
  std::string ReadString(std::string_view Section, std::string_view Ident,
                         const std::string& Default);
  /// The value up to its first line break or NUL byte. A new section goes to the end of the
  /// file, a new key to the end of its section; an existing key keeps its place. Refuses
  /// (EIniFileException naming it) a section name holding a line break, a NUL byte or "]", and a
  /// key name holding a line break, a NUL byte or "=" or beginning with ";" or "[": each would
  /// read back as something else.
  void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
  /// Decimal with an optional sign; "$..." and "0x..." (longer than two characters) are
  /// hexadecimal, up to 32 bits ("$FFFFFFFF" is -1). Default for anything else.
  int ReadInteger(std::string_view Section, std::string_view Ident, int Default);
  /// Writes Value in decimal.
  void WriteInteger(std::string_view Section, std::string_view Ident, int Value);
  /// ReadInteger with Default as 0 or 1; true when not 0.
  bool ReadBool(std::string_view Section, std::string_view Ident, bool Default);
  /// Writes 1 for true, 0 for false.
  void WriteBool(std::string_view Section, std::string_view Ident, bool Value);
  /// Removes the first section of that name with all its lines (comments and blank lines within
  /// it included).
  void EraseSection(const std::string& Section);
  /// True when the section holds at least one key, as the platform answers it.
  bool SectionExists(const std::string& Section);
  /// Reads the file now (it is read once either way) and raises EFOpenError "Cannot open file
  /// <FileName>" when it is there but cannot be read (a folder, no permission), which reads would
  /// take for an empty file and writes refuse. A missing file opens. For owners that retry.
  /// A file beyond the limits raises EIniFileDamaged "<FileName> is not read: <why>"; reads take
  /// it for empty, and writes replace it whole, so an owner that writes may go on.
  void Open();
  /// True when the section holds the key.
  bool ValueExists(std::string_view Section, std::string_view Ident);
  /// Empties the file: the next commit replaces it with only what was written after this call,
  /// whatever other processes wrote meanwhile, as a new file (LF line ends, no byte-order mark).
  /// The old file stays until that commit.
  void Clear();
  /// Clear, but the sections for which Keep is true stay as they are (in file order, as a new
  /// file's lines): for an owner that replaces the file whole yet carries some of it over.
  void ClearExcept(const std::function<bool(std::string_view Section)>& Keep);
  /// The names of the file's sections, in file order, into Strings (emptied first).
  void ReadSections(TStrings& Strings);
  /// The keys of the section as "KEY=value" lines into Strings (emptied first), in file order, each
  /// value as it is written after its "=" (not trimmed nor unquoted, so that WriteString of it
  /// writes the same line); a key repeated appears once, as readers find it.
  void ReadSectionValues(const std::string& Section, TStrings& Strings);
  /// True when the file on disk is no longer the one this accessor read or last committed:
  /// another process replaced it meanwhile. Reads the file only when it is no longer that very file
  /// (the same inode, size and times).
  bool ChangedOnDisk();
  /// The system's error code (errno) behind the last failure this accessor raised, or 0. Tells
  /// a failure that may go away (EBUSY: another process holds the folder) from one that cannot.
  int LastError() const;
  /// How long a commit waits for another process's commit in the same folder; 10 s unless set.
  /// An owner that bounds a whole operation passes what is left of its time.
  void SetLockWait(int Milliseconds);
  /// Runs Action in the next commit that replaces the file, under the folder lock, right after
  /// the new file took the old one's place: for files that go together with the old contents,
  /// so that a process killed at any moment leaves them only with the contents that name them.
  /// Action must not throw.
  void OnReplaced(std::function<void()> Action);
  /// Runs Action in the next commit that finds the file changed by another process since this
  /// accessor read it, under the folder lock, before the two are merged. Disk reads the file as
  /// it is now and is never written; what Action writes into this accessor counts as this
  /// accessor's changes. An exception from Action fails the commit.
  void OnMerge(std::function<void(TIniFile& Disk)> Action);
  /// Commits pending changes now (see above); does nothing when nothing is pending.
  void UpdateFile();
  /// True when the last commit found the file changed by another process and merged it: the
  /// file then holds more than this accessor wrote.
  bool MergedOnCommit() const;
  /// For an owner that keeps the accessor from one operation to the next: when the file is no
  /// longer the one this accessor read or last committed (another process or an editor changed
  /// it), it is read again, so that reads see it as it is now; when it is still that very file
  /// (same inode, size and times), nothing is read. Either way the next write checks again that
  /// the file can be written, and DamagedCopy names only a damaged file still to be replaced.
  /// Does nothing while changes are pending (their commit merges them with the file as it is
  /// then) or after Discard.
  void Refresh();
  /// A commit that replaces a damaged file (beyond the limits, or holding NUL bytes: no INI text)
  /// first keeps it as "<file>.damaged" beside it, the newest such file only, so that nothing a
  /// user or a tool could recover from it is lost. That path when the file this accessor read
  /// was damaged, or "". Reads the file.
  std::string DamagedCopy();
  /// Gives up the pending changes of an operation that did not complete: from now on nothing
  /// is committed, by UpdateFile or by the destructor, and the file keeps what it holds.
  void Discard();
  /// A copy of what this accessor holds now, changes not yet committed included, that reads as
  /// this one does and never touches the file (writes to it are kept in memory, never committed):
  /// for a reader on another thread while this accessor is being committed.
  std::unique_ptr<TIniFile> Copy();
  /// A file this accessor creates (there is none yet) takes the permission bits of the file
  /// Like, when that exists, instead of the umask's: a file that belongs with a private one is as
  /// private. A file replaced keeps its own mode either way. "" (the default): the umask's.
  void SetModeLike(const std::string& Like);

 private:
  struct TENAX_PLATFORM_NO_EXPORT TState;
  void Load();
  void CheckWrite();
  void Commit();
  [[noreturn]] void RaiseWriteError(int Error);

  std::string FFileName;
  std::unique_ptr<TState> F;
};

/// A reader's hold on the lock that commits in an INI file's folder take: while it is held, no
/// commit there replaces a file, nor removes the files that go with it (TIniFile::OnReplaced).
/// For a reader that needs a file and the files it names just as one commit left them. Readers
/// do not keep each other out; hold it briefly, since commits wait for it.
class TENAX_PLATFORM_EXPORT TIniReadLock {
 public:
  /// Waits at most WaitMs for commits under way in the folder of FileName (after the file-name
  /// rule; a symbolic link's target's folder, where commits lock).
  TIniReadLock(const std::string& FileName, int WaitMs);
  ~TIniReadLock();
  TIniReadLock(const TIniReadLock&) = delete;
  TIniReadLock& operator=(const TIniReadLock&) = delete;
  /// 0 when held (or when the folder offers no locks, or cannot be opened: then there is nothing
  /// to wait for); EBUSY when commits kept it beyond the wait.
  int Error() const { return FError; }

 private:
  struct TENAX_PLATFORM_NO_EXPORT TState;
  std::unique_ptr<TState> F;
  int FError = 0;
};

/// The per-user folder for INI files named without a folder: $XDG_CONFIG_HOME/tenax/ (when that
/// is an absolute path), else ~/.config/tenax/; always ending in "/". Made at the first write.
TENAX_PLATFORM_EXPORT std::string GetWindowsDirectory();
/// Redirects GetWindowsDirectory (tests); "" restores the default. A "/" is appended if missing.
TENAX_PLATFORM_EXPORT void SetWindowsDirectory(const std::string& Dir);
/// The file-name rule: an absolute path is used as given; any other name, a relative path
/// included, is taken in GetWindowsDirectory(), never in the current folder (which depends on how
/// the application was started).
TENAX_PLATFORM_EXPORT std::string ExpandIniFileName(const std::string& FileName);
/// Deletes the file the rule names; false when it could not (a missing file included).
TENAX_PLATFORM_EXPORT bool DeleteIniFile(const std::string& FileName);

/// Receives a commit error that a destructor could not raise. Returns the previous handler; an
/// empty handler restores the default, which writes the message and its reason to stderr.
using TIniErrorHandler = std::function<void(const EIniFileException& E)>;
/// Installs Handler for commit errors; returns the previous one.
TENAX_PLATFORM_EXPORT TIniErrorHandler SetIniCommitErrorHandler(TIniErrorHandler Handler);
