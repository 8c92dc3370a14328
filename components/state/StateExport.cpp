/*
 * Packs state files and their side files into one checksummed byte string, and unpacks such a
 * string into a folder. ExportStateFiles gathers the files and FormatStateExport lays them out;
 * ParseStateExport reads the layout back through Reader, a cursor that moves past each line or
 * file body and throws at the first deviation. The parser returns only once the checksum and the
 * end have been checked, so no caller gets a partly read export. WriteWholeFile puts both the
 * export itself and the unpacked files on disk.
 */
#include "state/StateExport.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <set>

#include "core/Classes.h"
#include "ini/IniFiles.h"
#include "state/SideFiles.h"

namespace Tenax::state {

namespace {

constexpr std::string_view kMagic = "TENAX STATE EXPORT ";

std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  // Read as unsigned char: a signed byte from 0x80 up would be sign-extended before the xor and
  // change the sum.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Padded to 16 digits (255 gives 00000000000000ff). The parser compares this text as it stands, so
// padding and case are part of the format.
std::string Hex(std::uint64_t v) {
  char buf[17];
  snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The explicit length 5 brings the NUL into the refused set. UnpackStateExport appends names to a
// folder and relies on this check to keep parsed ones directly inside it.
bool ValidName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\n\r\0", 5)) == std::string::npos;
}

bool ValidRole(const std::string& role) {
  return role == "main" || role == "plain" || role == "side" ||
         (role.rfind("keeper:", 0) == 0 && role.size() > 7 &&
          role.find_first_of(std::string("\n\r\0", 3)) == std::string::npos);
}

// Holds only a view: the bytes must outlive the reader and the lines it returns. Field and Bytes
// return copies.
class Reader {
 public:
  Reader(std::string_view bytes, const std::string& file) : FBytes(bytes), FFile(file) {}
  bool AtEnd() const { return FPos >= FBytes.size(); }
  std::size_t Pos() const { return FPos; }
  std::string_view Line() {
    const std::size_t nl = FBytes.find('\n', FPos);
    if (nl == std::string_view::npos) Damaged("it ends in the middle of a line");
    std::string_view line = FBytes.substr(FPos, nl - FPos);
    FPos = nl + 1;
    return line;
  }
  // The value of a line "<word> <value>".
  std::string Field(std::string_view word) {
    const std::string_view line = Line();
    // The space is required but the value may be empty: "user " has 5 characters against the
    // word's 4 and gives "".
    if (line.size() <= word.size() || line.substr(0, word.size()) != word ||
        line[word.size()] != ' ')
      Damaged("\"" + std::string(word) + " ...\" expected");
    return std::string(line.substr(word.size() + 1));
  }
  std::string Bytes(std::size_t n) {
    if (FBytes.size() - FPos < n + 1 || FBytes[FPos + n] != '\n')
      Damaged("a file in it is cut short");
    std::string out(FBytes.substr(FPos, n));
    FPos += n + 1;
    return out;
  }
  [[noreturn]] void Damaged(const std::string& why) const {
    throw EStateExport(FFile + " is a damaged state export: " + why);
  }

 private:
  std::string_view FBytes;
  std::string FFile;
  std::size_t FPos = 0;
};

}  // namespace

std::string FormatStateExport(const TStateExport& Export) {
  std::string out = std::string(kMagic) + std::to_string(ExportFormat) + "\n";
  out += "user " + Export.User + "\n";
  for (const TExportFile& f : Export.Files) {
    // The size goes ahead of the bytes, so content that itself holds a line "file" or "end ..." is
    // not taken for structure.
    out += "file\nname " + f.Name + "\nrole " + f.Role + "\nsize " +
           std::to_string(f.Bytes.size()) + "\n";
    out += f.Bytes;
    out += '\n';
  }
  // The sum is computed before this line is appended, so it covers exactly what stands above it.
  out += "end " + Hex(Checksum(out)) + "\n";
  return out;
}

TStateExport ParseStateExport(const std::string& Bytes, const std::string& FileName) {
  if (Bytes.compare(0, kMagic.size(), kMagic) != 0)
    throw EStateExport(FileName + " is not a Tenax state export");
  Reader r(Bytes, FileName);
  const std::string_view head = r.Line();
  int format = 0;
  const std::string_view number = head.substr(kMagic.size());
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), format);
  // The number must fill the rest of the line: "1x" leaves a character over and is refused.
  if (ec != std::errc() || end != number.data() + number.size() || format < 1)
    r.Damaged("its format number is unreadable");
  // Tested before any further line is read, since a newer format may be laid out differently.
  if (format > ExportFormat)
    throw EStateExport(FileName + " was written by a newer version of Tenax (export format " +
                       std::to_string(format) + "; this version reads format " +
                       std::to_string(ExportFormat) + ")");
  TStateExport out;
  out.User = r.Field("user");
  for (;;) {
    // Taken before the line is read: if it is the end line, the checksum runs from byte 0 up to
    // here.
    const std::size_t lineStart = r.Pos();
    const std::string_view line = r.Line();
    if (line == "file") {
      TExportFile f;
      f.Name = r.Field("name");
      f.Role = r.Field("role");
      const std::string size = r.Field("size");
      std::size_t n = 0;
      const auto [e, c] = std::from_chars(size.data(), size.data() + size.size(), n);
      if (c != std::errc() || e != size.data() + size.size()) r.Damaged("a size is unreadable");
      if (!ValidName(f.Name)) r.Damaged("\"" + f.Name + "\" is no plain file name");
      if (!ValidRole(f.Role)) r.Damaged("\"" + f.Role + "\" is no role of a file");
      f.Bytes = r.Bytes(n);
      out.Files.push_back(std::move(f));
      continue;
    }
    if (line.substr(0, 4) != "end ") r.Damaged("\"file\" or \"end\" expected");
    if (line.substr(4) != Hex(Checksum(std::string_view(Bytes).substr(0, lineStart))))
      r.Damaged("its checksum does not match what it holds");
    if (!r.AtEnd()) r.Damaged("something follows its end");
    return out;
  }
}

void WriteWholeFile(const std::string& Path, const std::string& Bytes) {
  // Beside Path, so that rename stays within one file system; the process id keeps two processes
  // writing the same Path apart.
  const std::string tmp = Path + ".tmp-" + std::to_string(getpid());
  // The cause is passed in because unlink may overwrite errno.
  const auto fail = [&](int e) {
    unlink(tmp.c_str());
    throw EFCreateError(Path, e);
  };
  struct stat st {};
  const mode_t mode = stat(Path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) throw EFCreateError(Path, errno);
  std::size_t done = 0;
  // write may take fewer bytes than asked, so each round goes on from done.
  while (done < Bytes.size()) {
    const ssize_t n = write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      close(fd);
      fail(e);
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) fail(errno);
  // Renamed only after the flush, so a crash leaves either the old content or the whole new one
  // under Path.
  if (rename(tmp.c_str(), Path.c_str()) != 0) fail(errno);
}

void WriteStateExport(const std::string& Path, const TStateExport& Export) {
  WriteWholeFile(Path, FormatStateExport(Export));
}

TStateExport ReadStateExport(const std::string& Path) {
  return ParseStateExport(ReadFileBytes(Path), Path);
}

TStateExport ExportStateFiles(const std::vector<TStateFileRef>& Files, const std::string& User,
                              int WaitMs) {
  TStateExport out;
  out.User = User;
  std::set<std::string> folders, sideNames;
  for (const TStateFileRef& f : Files) folders.insert(SideFileFolder(f.Path));
  // Files of one folder are read under one hold; every state file is in its own folder here.
  for (const std::string& folder : folders) {
    TIniReadLock hold(folder + "/.", WaitMs);
    // Only EBUSY ends the export here; any other error of the lock lets the reading go on.
    if (hold.Error() == EBUSY)
      throw Exception("Cannot read the state in " + folder,
                      "another process holds the folder past the wait");
    for (const TStateFileRef& f : Files) {
      if (SideFileFolder(f.Path) != folder) continue;
      TIniFile ini(f.Path);
      ini.Open();
      TStringList sections;
      ini.ReadSections(sections);
      for (int i = 0; i < sections.Count(); ++i) {
        const std::string side = ReadSaveFile(ini, sections.Get(i), f.Path);
        if (side.empty() || !InSideFileFolder(side, f.Path)) continue;
        const std::string path = SideFilePath(side);
        const std::string name(FileNamePart(path));
        // Several sections may name one side file; only the first mention is read.
        if (!sideNames.insert(name).second) continue;
        try {
          out.Files.push_back({name, "side", ReadFileBytes(path)});
        } catch (const EFOpenError&) {
        }
      }
      ini.Discard();
      // Read from disk under the same hold as the side files, so they belong together. Coming
      // after them, the state file is also unpacked after the side files it names.
      out.Files.push_back({std::string(FileNamePart(f.Path)), f.Role, ReadFileBytes(f.Path)});
    }
  }
  return out;
}

// A failed write throws and leaves the files written before it in place.
void UnpackStateExport(const TStateExport& Export, const std::string& Dir) {
  for (const TExportFile& f : Export.Files) WriteWholeFile(Dir + f.Name, f.Bytes);
}

}  // namespace Tenax::state
