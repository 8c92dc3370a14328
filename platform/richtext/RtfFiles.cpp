// Side files of rich texts: read with a size limit, replaced atomically, never through a symbolic
// link at their names (anyone who can write into a shared folder could put one there).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Classes.h"
#include "core/Exceptions.h"
#include "ini/IniStorage_p.h"
#include "richtext/RichText_p.h"

namespace richtext {

namespace {

[[noreturn]] void RefuseLink(const std::string& FileName) {
  throw Exception("Side file refused: " + FileName +
                  " is a symbolic link (a side file is never read or written through one)");
}

}  // namespace

void WriteSideFile(const std::string& FileName, const std::string& Bytes) {
  // The name itself is replaced (a rename never follows a link), so nothing outside the folder
  // is written; a link found there is reported rather than silently replaced.
  struct stat st;
  if (lstat(FileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) RefuseLink(FileName);
  // No folder lock: the temporary file is named after the process, so a folder that another
  // process holds does not hold up a save.
  const tenax::ini::FolderLock unlocked;
  if (const int error = tenax::ini::ReplaceFile(FileName, Bytes, unlocked))
    throw EFCreateError(FileName, error);
}

std::string ReadSideFile(const std::string& FileName) {
  const int fd = tenax::ini::OpenNoFollow(FileName);
  if (fd < 0) {
    if (errno == ELOOP) RefuseLink(FileName);
    throw EFOpenError(FileName, errno);
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) throw EFOpenError(FileName, errno);
  if (S_ISDIR(st.st_mode)) throw EFOpenError(FileName, EISDIR);
  if (!S_ISREG(st.st_mode)) throw EFOpenError(FileName, std::string("Not a regular file"));
  // Refused before it is read into memory: a side file this large is no document of ours.
  if (static_cast<std::size_t>(st.st_size) > MaxRtfBytes)
    throw Exception("Rich Text Format refused: " + FileName + " is larger than " +
                    std::to_string(MaxRtfBytes >> 20) + " MiB");
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFOpenError(FileName, errno);
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // A file that grows while it is read is cut off at the limit all the same.
    if (bytes.size() > MaxRtfBytes)
      throw Exception("Rich Text Format refused: " + FileName + " is larger than " +
                      std::to_string(MaxRtfBytes >> 20) + " MiB");
  }
  return bytes;
}

}  // namespace richtext
