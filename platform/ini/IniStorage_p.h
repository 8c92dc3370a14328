#pragma once
// The INI accessor's file operations on POSIX. Each returns 0 or an errno value; TIniFile turns
// failures into "Unable to write to %s".
#include <functional>
#include <string>

namespace tenax::ini {

// Which file a path names, as far as a commit needs to know whether it is still the one read:
// every commit replaces the file by a rename, so a file written since is another inode; an
// editor that rewrites it in place changes its size or its times.
struct FileId {
  bool Known = false;
  unsigned long long Device = 0, Inode = 0, Size = 0;
  long long MtimeSec = 0, MtimeNsec = 0, CtimeSec = 0, CtimeNsec = 0;
  bool operator==(const FileId&) const = default;
};

struct FileBytes {
  FileId Id;  // of the file read, when it is a regular file
  bool Exists = false;
  int Error = 0;          // set when the file exists (or may) but cannot be read whole
  bool TooLarge = false;  // a regular file larger than the limit: not read, and no error
  std::string Bytes;
};

// Reads a regular file whole, unless it holds more than maxBytes. A missing file is no error;
// anything else that is not a readable regular file (a folder, a device, no permission) is.
FileBytes ReadIniBytes(const std::string& path, std::size_t maxBytes);

// The identity of the file Path names now (symbolic links followed); Known is false when there
// is none, or it is no regular file.
FileId StatFileId(const std::string& path);

// The file that writing Path really replaces: symbolic links followed, so that a linked state
// file stays linked.
int ResolveTarget(const std::string& path, std::string& target);

// The folder part of a path ("." for a bare name).
std::string DirName(const std::string& path);

// Whether Target (already resolved) can be replaced: its folder exists or can be made, it and
// the file (when present) are writable, and a file can really be created in the folder.
int CheckWritable(const std::string& target);

// An advisory lock on the folder of the target, held for one read-merge-write. Commits of every
// INI file in a folder take turns; they are short.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
  // 0 when locked, or when the folder offers no locks (then Locked() is false); an errno value
  // when another process keeps the lock beyond the wait. Shared: readers that hold it together
  // keep commits (which take it exclusively) out.
  int Acquire(const std::string& dir, int waitMs, bool shared = false);
  bool Locked() const { return FLocked; }
  int Fd() const { return FFd; }

 private:
  int FFd = -1;
  bool FLocked = false;
};

// Replaces Target with Bytes atomically: a temporary file in the same folder, flushed to disk,
// given the old file's permissions and owner, renamed over the target, and the folder flushed.
// On failure the target is untouched and the temporary file removed.
// AfterRename, when given, runs right after the rename, before the folder is flushed. Written,
// when given, receives the identity of the new file. A new target (none was there) takes the
// permission bits of ModeLike when that file exists, else the umask's.
int ReplaceFile(const std::string& target, const std::string& bytes, const FolderLock& lock,
                const std::function<void()>& afterRename = {}, FileId* written = nullptr,
                const std::string& modeLike = {});

// The permission bits (no execute, set-id nor sticky bits) a file made to go with Like takes:
// Like's when it exists, else -1 (the umask's).
int ModeOf(const std::string& like);

// Opens a side file for reading without following a symbolic link at its name (ELOOP then):
// the descriptor, or -1 with errno set.
int OpenNoFollow(const std::string& path);

// Keeps the file Target as it is now under Target + ".damaged" (replacing an older one), before
// a commit replaces it: a hard link to the very file where the file system allows one, a copy
// flushed to disk otherwise.
int KeepAside(const std::string& target);

}  // namespace tenax::ini
