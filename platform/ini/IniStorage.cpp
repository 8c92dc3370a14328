#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

#include "ini/IniStorage_p.h"

namespace tenax::ini {

namespace {

int RetryClose(int fd) {
  // On Linux the descriptor is gone even when close reports EINTR; never close it twice.
  return close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

int MakeDirs(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  // Parents first; a parent that exists answers EEXIST, so only the last error matters.
  for (std::size_t i = dir.find('/', 1); i != std::string::npos; i = dir.find('/', i + 1))
    if (dir[i - 1] != '/') mkdir(dir.substr(0, i).c_str(), 0700);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  if (stat(dir.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Temporary files of writers killed midway. The fixed name is removed before each use; the
// per-process ones (written without the folder lock) go once their process is gone.
void RemoveStaleTemporaries(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const std::string_view prefix = ".tenax-ini-";
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.substr(0, prefix.size()) != prefix) continue;
    const bool temporary = name.size() > 4 && name.substr(name.size() - 4) == ".tmp";
    const bool probe = name.size() > 6 && name.substr(name.size() - 6) == ".probe";
    if (!temporary && !probe) continue;
    char* end = nullptr;
    const long pid = strtol(e->d_name + prefix.size(), &end, 10);
    if (pid <= 0 || !end || *end != '-') continue;
    if (pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

FileId IdOf(const struct stat& st) {
  FileId id;
  id.Known = S_ISREG(st.st_mode);
  id.Device = st.st_dev;
  id.Inode = st.st_ino;
  id.Size = static_cast<unsigned long long>(st.st_size);
  id.MtimeSec = st.st_mtim.tv_sec;
  id.MtimeNsec = st.st_mtim.tv_nsec;
  id.CtimeSec = st.st_ctim.tv_sec;
  id.CtimeNsec = st.st_ctim.tv_nsec;
  return id;
}

unsigned long NextSerial() {
  static unsigned long serial = 0;
  return ++serial;
}

}  // namespace

std::string DirName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

FileBytes ReadIniBytes(const std::string& path, std::size_t maxBytes) {
  FileBytes r;
  // Non-blocking, so that a FIFO given as the file name cannot hang the reader.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      r.Exists = true;
      r.Error = errno;
    }
    return r;
  }
  r.Exists = true;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    r.Error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    r.Error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    r.TooLarge = true;
  } else {
    r.Id = IdOf(st);
    // Straight into the string; a file that grows meanwhile is read to its end all the same,
    // unless it grows beyond the limit.
    std::size_t got = 0;
    r.Bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
      if (got > maxBytes) {
        r.TooLarge = true;
        break;
      }
      if (got == r.Bytes.size()) r.Bytes.resize(r.Bytes.size() * 2);
      ssize_t n = read(fd, r.Bytes.data() + got, r.Bytes.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        r.Error = errno;
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    r.Bytes.resize(got);
  }
  close(fd);
  if (r.Error || r.TooLarge) std::string().swap(r.Bytes);
  return r;
}

FileId StatFileId(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  return IdOf(st);
}

int ResolveTarget(const std::string& path, std::string& target) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = p;
      return 0;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
    ssize_t n = readlink(p.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    link.resize(static_cast<std::size_t>(n));
    p = (!link.empty() && link[0] == '/') ? link : DirName(p) + "/" + link;
  }
  return ELOOP;
}

int CheckWritable(const std::string& target) {
  if (target.empty() || target.back() == '/') return EISDIR;
  std::string dir = DirName(target);
  if (int e = MakeDirs(dir)) return e;
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // A read-only file stays read-only although its folder would let us replace it.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  } else if (errno != ENOENT) {
    return errno;
  }
  // Permission bits are not the whole story (read-only mounts, quotas, squashed root on a
  // network folder): create a file for real.
  // An unnamed file where the file system offers one, so that a process killed here leaves
  // nothing behind.
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
    return 0;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  std::string probe = dir + "/.tenax-ini-" + std::to_string(getpid()) + "-" +
                      std::to_string(NextSerial()) + ".probe";
  fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? 0 : errno;
  close(fd);
  unlink(probe.c_str());
  return 0;
}

FolderLock::~FolderLock() {
  if (FFd >= 0) close(FFd);  // releases the lock
}

int FolderLock::Acquire(const std::string& dir, int waitMs, bool shared) {
  FFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FFd < 0) return 0;  // an unreadable folder cannot be locked; commit without
  auto start = std::chrono::steady_clock::now();
  long pauseNs = 1000000;
  for (;;) {
    if (flock(FFd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) {
      FLocked = true;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return 0;  // no locks on this file system
    auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= std::chrono::milliseconds(waitMs)) return EBUSY;
    timespec ts{0, pauseNs};
    nanosleep(&ts, nullptr);
    if (pauseNs < 20000000) pauseNs *= 2;
  }
}

int ModeOf(const std::string& like) {
  struct stat st;
  if (like.empty() || stat(like.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int>(st.st_mode & 0666);
}

int OpenNoFollow(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
}

int ReplaceFile(const std::string& target, const std::string& bytes, const FolderLock& lock,
                const std::function<void()>& afterRename, FileId* written,
                const std::string& modeLike) {
  const std::string dir = DirName(target);
  struct stat old;
  const bool hadOld = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  std::string tmp;
  int fd = -1;
  if (lock.Locked()) {
    // Under the folder lock no one else writes a temporary file here, so one fixed name
    // serves, and a writer killed midway leaves at most that one file behind.
    tmp = dir + "/.tenax-ini.tmp";
    unlink(tmp.c_str());
    RemoveStaleTemporaries(dir);
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } else {
    for (int attempt = 0; attempt < 100; ++attempt) {
      tmp = dir + "/.tenax-ini-" + std::to_string(getpid()) + "-" + std::to_string(NextSerial()) +
            ".tmp";
      fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0 || errno != EEXIST) break;
    }
  }
  if (fd < 0) return errno;

  auto fail = [&](int e) {
    if (fd >= 0) close(fd);
    unlink(tmp.c_str());
    return e;
  };
  if (const int like = hadOld ? -1 : ModeOf(modeLike); like >= 0) {
    if (fchmod(fd, static_cast<mode_t>(like)) != 0) return fail(errno);
  }
  if (hadOld) {
    if (fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
        fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; otherwise the new file is ours, as any editor leaves it.
    }
  }
  if (int e = WriteAll(fd, bytes.data(), bytes.size())) return fail(e);
  if (fsync(fd) != 0) return fail(errno);
  struct stat own;
  const bool ownKnown = written && fstat(fd, &own) == 0;
  int e = RetryClose(fd);
  fd = -1;
  if (e) return fail(e);
  if (rename(tmp.c_str(), target.c_str()) != 0) return fail(errno);
  if (written) {
    // Taken after the rename, which changes the file's change time; the very file written, or
    // nothing known (then the next commit reads the file).
    struct stat st;
    *written = ownKnown && stat(target.c_str(), &st) == 0 && st.st_dev == own.st_dev &&
                       st.st_ino == own.st_ino
                   ? IdOf(st)
                   : FileId{};
  }
  if (afterRename) afterRename();
  // The rename itself reaches the disk with the folder.
  if (lock.Fd() >= 0) {
    fsync(lock.Fd());
  } else {
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
  }
  return 0;
}

int KeepAside(const std::string& target) {
  const std::string aside = target + ".damaged";
  const std::string tmp = aside + ".tmp";
  unlink(tmp.c_str());
  if (link(target.c_str(), tmp.c_str()) != 0) {
    // No hard links here (another file system's rules): a copy of the bytes does as well.
    int in = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat st;
    const mode_t mode = fstat(in, &st) == 0 ? (st.st_mode & 0666) : 0600;
    int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
      const int e = errno;
      close(in);
      return e;
    }
    int e = 0;
    char buf[1 << 16];
    for (;;) {
      const ssize_t r = read(in, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) e = errno;
      if (r <= 0) break;
      if ((e = WriteAll(out, buf, static_cast<std::size_t>(r)))) break;
    }
    close(in);
    if (!e && fsync(out) != 0) e = errno;
    if (const int c = RetryClose(out); !e) e = c;
    if (e) {
      unlink(tmp.c_str());
      return e;
    }
  }
  if (rename(tmp.c_str(), aside.c_str()) != 0) {
    const int e = errno;
    unlink(tmp.c_str());
    return e;
  }
  return 0;
}

}  // namespace tenax::ini
