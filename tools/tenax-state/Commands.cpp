/*
 * Carries out the tool's commands on a folder of saved-state INI files: printing, resetting,
 * exporting, importing and checking what a user's windows keep. Each command body is a lambda run
 * by guarded(), which turns exceptions into a message and an exit status. A command reads the
 * folder afresh, picks the user and works through TIniFile accessors, whose changes reach the disk
 * at UpdateFile and are dropped by Discard. Rich texts live outside the INI files in side files,
 * so a state file and its side files have to change together. Reset and import write an export of
 * the old state before they replace it, and that export can be imported again.
 */
#include "Commands.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>

#include "StateFolder.h"
#include "ini/IniFiles.h"
#include "state/SaveProtocol.h"
#include "state/SideFiles.h"
#include "state/StateExport.h"
#include "state/StateReset.h"
#include "state/StateRules.h"

namespace TenaxTool {

namespace st = Tenax::state;
namespace fs = std::filesystem;

namespace {

// A file could not be read or written: the message names it and the cause.
struct Failure {
  // guarded() prints this between the program's name and a closing clause, so it carries neither a
  // prefix nor a final full stop.
  std::string message;
};

// The error is the accessor's LastError() after a failed commit. Only EBUSY adds words; the
// default 0 leaves the exception's own text as it is.
std::string describe(const Exception& e, int error = 0) {
  std::string m = e.Detail();
  if (error == EBUSY) m += ": another process holds the folder (try again once it is done)";
  return m;
}

std::string timeText(std::time_t t) {
  char buf[32];
  std::tm tm{};
  localtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string userText(const std::string& user) {
  return user.empty() ? "(no user)" : user;
}

// Works on bytes: quotes, backslashes and control characters are escaped, and bytes from 0x80 up
// pass unchanged, so UTF-8 text stays UTF-8. The loop variable is unsigned because a signed char
// would make those bytes negative and send them into the control-character branch.
std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Picks the sequence length from the size of the code point and spreads its bits over the bytes,
// six to each trailing one. 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
void appendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A rich text's words for a reader of the terminal: paragraphs, tabs and characters, without
// formatting, tables of fonts and colours, pictures or other destinations.
std::string plainTextOfRtf(const std::string& rtf) {
  std::string out;
  // One flag for each open group, with a first one for text outside any group. A new group copies
  // the flag of the one around it, so whatever is nested in a skipped group is skipped too, and
  // closing the group brings the outer flag back.
  std::vector<bool> skip{false};
  for (std::size_t i = 0; i < rtf.size();) {
    const char c = rtf[i];
    if (c == '{') {
      skip.push_back(skip.back());
      ++i;
      // A group opening with \* is a destination that a reader may ignore. The index stays on the
      // backslash, and the next turn consumes the two characters as a control symbol.
      if (rtf.compare(i, 2, "\\*") == 0) skip.back() = true;
      continue;
    }
    if (c == '}') {
      // The outermost flag is never popped, so a surplus closing brace cannot leave the stack
      // empty for the back() calls.
      if (skip.size() > 1) skip.pop_back();
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      // Line breaks in the source of a rich text are only layout; those of the text itself come as
      // \par or \line.
      ++i;
      continue;
    }
    if (c != '\\') {
      if (!skip.back()) out += c;
      ++i;
      continue;
    }
    ++i;
    // A backslash as the very last character has nothing after it to read.
    if (i >= rtf.size()) break;
    const char n = rtf[i];
    if (n == '\\' || n == '{' || n == '}') {
      if (!skip.back()) out += n;
      ++i;
      continue;
    }
    if (n == '\'') {
      // Two hex digits give the character: \'e9 becomes 0xE9 and is appended as C3 A9. At a
      // cut-off end, substr returns fewer digits without throwing, since i + 1 is at most the
      // size, and the index passing the end stops the loop.
      const std::string hex = rtf.substr(i + 1, 2);
      i += 3;
      if (!skip.back()) appendUtf8(out, std::strtoul(hex.c_str(), nullptr, 16));
      continue;
    }
    std::string word;
    while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i]))) word += rtf[i++];
    std::string arg;
    if (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i]))))
      while (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i]))))
        arg += rtf[i++];
    // One space after a control word ends the word and is no text; a second space would be kept.
    if (i < rtf.size() && rtf[i] == ' ') ++i;
    if (word.empty()) {
      ++i;  // a control symbol
      continue;
    }
    static const std::set<std::string> destinations{
        "fonttbl", "colortbl",  "stylesheet",        "info",     "pict", "header",
        "footer",  "listtable", "listoverridetable", "generator"};
    // The flag is set on the innermost group, so skipping ends at that group's closing brace.
    if (destinations.count(word)) skip.back() = true;
    if (skip.back()) continue;
    if (word == "par" || word == "line") out += '\n';
    if (word == "tab") out += '\t';
    if (word == "u" && !arg.empty()) {
      long cp = std::strtol(arg.c_str(), nullptr, 10);
      if (cp < 0) cp += 65536;
      appendUtf8(out, static_cast<unsigned long>(cp));
      // The stand-in for readers without Unicode follows.
      if (i < rtf.size() && rtf[i] == '\\' && i + 1 < rtf.size() && rtf[i + 1] == '\'')
        i += 4;
      else if (i < rtf.size())
        ++i;
    }
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A kept value as it reads: the keeper's exact form decoded, the panel's as the profile
// functions read it.
std::string readValue(TIniFile& ini, const std::string& section, const std::string& key,
                      const std::string& raw) {
  // A value whose first character after blanks is a quote is tried as the exact form. If that read
  // yields nothing or throws EStateValue, the plain read below still gives the user something to
  // see.
  std::size_t b = raw.find_first_not_of(" \t");
  if (b != std::string::npos && raw[b] == '"') {
    try {
      if (auto v = st::ExactFormat().Read(ini, section, key)) return *v;
    } catch (const st::EStateValue&) {
    }
  }
  return ini.ReadString(section, key, "");
}

// True for KEY#2, KEY#3...: the pieces of a long value, joined with their key.
bool isPiece(const std::string& key) {
  // Looks at the last '#' and wants at least one digit and nothing else after it: TEXT#2 is a
  // piece, while TEXT# and TEXT#2b are keys of their own.
  const std::size_t hash = key.rfind('#');
  if (hash == std::string::npos || hash + 1 == key.size()) return false;
  for (std::size_t i = hash + 1; i < key.size(); ++i)
    if (key[i] < '0' || key[i] > '9') return false;
  return true;
}

// The caller must already know that the section lies under root, because only lengths are compared
// here and not the prefix. The window's own section is no longer than root and so is never a
// record.
bool isRecord(TIniFile& ini, const std::string& section, const std::string& root) {
  // A side file's reservation or a save's record: "<root>\<side file>".
  if (section.size() <= root.size() + 1) return false;
  // The part after the root and its separator. Without a process id in the section, it has to
  // contain a '/' and end in .rtf with something before the ending.
  const std::string rest = section.substr(root.size() + 1);
  return ini.ValueExists(section, st::PidKey) ||
         (rest.find('/') != std::string::npos && rest.size() > 4 &&
          rest.compare(rest.size() - 4, 4, ".rtf") == 0);
}

// Returns a list of its own, so a caller may change the accessor while going through the sections.
std::vector<std::string> sectionsOf(TIniFile& ini) {
  TStringList all;
  ini.ReadSections(all);
  return all.ToVector();
}

StateFolder openFolder(const Options& o) {
  return StateFolder(o.dir);
}

// The user a command is about: the one named, or the current one.
std::string chosenUser(const StateFolder& folder, const Options& o) {
  // The option is tested for being given, not for being non-empty, so a name given as empty text
  // still goes to userNamed() and does not fall back to the current user.
  return o.user ? folder.userNamed(*o.user) : folder.currentUser();
}

// A wait for other processes' locks, as long as the library's.
int lockWait() {
  // A new deadline is made at each call, so one command waiting for several locks does not share a
  // single allowance among them.
  return st::TDeadline().LeftMs();
}

// A new folder under $TMPDIR (or /tmp), ending in "/".
std::string temporaryFolder() {
  // Only an absolute TMPDIR is used; an unset, empty or relative one falls back to /tmp.
  const char* env = getenv("TMPDIR");
  std::string name = std::string(env && *env == '/' ? env : "/tmp") + "/tenax-state-XXXXXX";
  // mkdtemp replaces the six X characters in the string's own buffer, so name holds the real path
  // afterwards. It also makes the folder accessible to its owner alone.
  if (!mkdtemp(name.data()))
    throw Failure{"cannot make a temporary folder: " + std::string(strerror(errno))};
  return name + "/";
}

// The files of a user as one export, read while no commit replaces any of them.
st::TStateExport collect(const std::vector<UserFile>& files, const std::string& user,
                         bool noGeometry) {
  // Gathers every path with its role for one ExportStateFiles call; exporting file by file could
  // catch a commit in between.
  std::vector<st::TStateFileRef> refs;
  for (const UserFile& uf : files) refs.push_back({uf.file->path, uf.role});
  st::TStateExport out;
  try {
    out = st::ExportStateFiles(refs, user, lockWait());
  } catch (const Exception& e) {
    throw Failure{describe(e)};
  }
  // A full export keeps the bytes exactly as they were read; only the variant without geometry is
  // rewritten through an accessor.
  if (!noGeometry) return out;
  // Machine-local keys out: the file passes through the accessor in a folder of its own.
  const std::string tmp = temporaryFolder();
  try {
    for (st::TExportFile& f : out.Files) {
      // Side files hold rich text and not INI sections, so they go through unchanged.
      if (f.Role == "side") continue;
      const std::string path = tmp + f.Name;
      st::WriteWholeFile(path, f.Bytes);
      {
        // The inner block ends the accessor's life before the rewritten file is read back into the
        // export.
        TIniFile ini(path);
        st::DropGeometry(ini);
        ini.UpdateFile();
      }
      f.Bytes = ReadFileBytes(path);
    }
  } catch (const Exception& e) {
    // The error_code form does not throw for file system errors, so a failed clean-up cannot hide
    // the cause reported next.
    std::error_code ec;
    fs::remove_all(tmp, ec);
    throw Failure{describe(e)};
  }
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return out;
}

// An Exception raised while writing becomes a Failure here, so the command ends with Failed and
// not with a status for bad arguments.
void writeExport(const std::string& path, const st::TStateExport& e) {
  try {
    st::WriteStateExport(path, e);
  } catch (const Exception& x) {
    throw Failure{describe(x)};
  }
}

// The order of the handlers matters, since the first match is taken: the specific types stand
// before the general Exception. What the caller named wrongly ends in BadArgument, everything else
// caught here in Failed, and only a Failure adds that nothing was changed.
template <class F>
int guarded(F f) {
  try {
    return f();
  } catch (const BadInput& e) {
    std::cerr << "tenax-state: " << e.message << "\n";
    return BadArgument;
  } catch (const st::EStateExport& e) {
    std::cerr << "tenax-state: " << e.Detail() << "\n";
    return BadArgument;
  } catch (const Failure& e) {
    std::cerr << "tenax-state: " << e.message << "; nothing was changed\n";
    return Failed;
  } catch (const Exception& e) {
    std::cerr << "tenax-state: " << e.Detail() << "\n";
    return Failed;
  }
}

}  // namespace

// --- list ---

int list(const Options& o) {
  return guarded([&] {
    const StateFolder folder = openFolder(o);
    std::cout << "Folder: " << folder.dir() << "\n";
    if (folder.masters().empty()) std::cout << "No master file: no users.\n";
    for (const MasterFile& m : folder.masters()) {
      std::cout << "Master file: " << fs::path(m.path).filename().string() << " (" << m.section
                << ")\n";
      // Names and FileNames run in parallel and share the index. UserIndex is signed, hence the
      // cast; a negative value marks no user as current.
      for (std::size_t i = 0; i < m.record.Names.size(); ++i)
        std::cout << "  user " << m.record.Names[i] << " -> " << m.record.FileNames[i]
                  << (static_cast<int>(i) == m.record.UserIndex ? "  (current)" : "") << "\n";
    }
    std::cout << "Current user: " << userText(folder.currentUser()) << "\n";
    std::cout << "State files:\n";
    for (const StateFile& f : folder.stateFiles()) {
      std::cout << "  " << f.name << "  " << f.size << " bytes  " << timeText(f.modified)
                << "  user " << userText(folder.ownerOf(f)) << "\n";
      for (const std::string& w : f.windows) std::cout << "    window " << w << "\n";
      for (const std::string& s : f.sideFiles) {
        // With an error_code, a side file whose size cannot be read becomes a line of the listing
        // and does not end the command.
        std::error_code ec;
        const auto size = fs::file_size(s, ec);
        std::cout << "    side file " << fs::path(s).filename().string() << "  "
                  << (ec ? std::string("missing") : std::to_string(size) + " bytes") << "\n";
      }
      if (!f.problem.empty()) std::cout << "    damaged: " << f.problem << "\n";
    }
    return Ok;
  });
}

// --- show ---

int show(const Options& o) {
  return guarded([&] {
    const StateFolder folder = openFolder(o);
    const std::string user = chosenUser(folder, o);
    bool found = false;
    // The JSON is collected in a string and printed once at the end, while the plain form is
    // printed as it is read.
    std::string json = "{\"folder\":" + jsonString(folder.dir()) + ",\"user\":" + jsonString(user) +
                       ",\"files\":[";
    bool firstFile = true;
    for (const UserFile& uf : folder.filesOf(user)) {
      TIniFile ini(uf.file->path);
      try {
        ini.Open();
      } catch (const Exception& e) {
        // A file that cannot be opened is named on standard error and left out; the user's other
        // files are still shown.
        std::cerr << "tenax-state: " << e.Detail() << "\n";
        continue;
      }
      std::string jsonWindows;
      for (const std::string& root : uf.file->windows) {
        if (!o.window.empty() && !st::UnderRoot(root, o.window)) continue;
        found = true;
        if (!o.json) std::cout << "[" << uf.file->name << "] window " << root << "\n";
        std::string jsonSections;
        for (const std::string& section : sectionsOf(ini)) {
          // Records of side files are bookkeeping of the save protocol and hold nothing a user
          // would recognise as a value.
          if (!st::UnderRoot(section, root) || isRecord(ini, section, root)) continue;
          // The path is relative to the window: with root Main, section Main\Panel gives Panel,
          // and Main itself gives "(window)".
          const std::string path = section.size() > root.size() ? section.substr(root.size() + 1)
                                                                : std::string("(window)");
          const std::string kind = ini.ReadString(section, "KIND", "");
          TStringList lines;
          ini.ReadSectionValues(section, lines);
          std::vector<std::pair<std::string, std::string>> values;
          for (int i = 0; i < lines.Count(); ++i) {
            const std::string line = lines.Get(i);
            // Only the first '=' separates key and value, so A=b=c is key A with value b=c.
            const std::size_t eq = line.find('=');
            const std::string key = line.substr(0, eq);
            // KIND is already shown beside the path, the saved mark is no user value, and the
            // pieces of a long value are read together with their first key.
            if (key == "KIND" || key == st::SavedKey || isPiece(key)) continue;
            // The value names a side file, so the words of that file are shown under TEXT in its
            // place; an unreadable file gives a note and the rest is still listed.
            if (key == st::SaveFileKey) {
              const std::string side = st::ReadSaveFile(ini, section, uf.file->path);
              std::string text;
              try {
                text = plainTextOfRtf(ReadFileBytes(st::SideFilePath(side)));
              } catch (const Exception&) {
                text = "(side file " + side + " is missing)";
              }
              values.emplace_back("TEXT", text);
              continue;
            }
            values.emplace_back(key, readValue(ini, section, key, line.substr(eq + 1)));
          }
          if (o.json) {
            std::string v;
            for (const auto& [k, x] : values)
              v += (v.empty() ? "" : ",") + jsonString(k) + ":" + jsonString(x);
            jsonSections += std::string(jsonSections.empty() ? "" : ",") +
                            "{\"path\":" + jsonString(path) + ",\"kind\":" + jsonString(kind) +
                            ",\"values\":{" + v + "}}";
          } else {
            std::cout << "  " << path << (kind.empty() ? "" : "  (" + kind + ")") << "\n";
            for (const auto& [k, x] : values) {
              std::string shown = x;
              // Each line break gets four spaces after it, so long values stay indented under
              // their key. The step of 5 passes the inserted text; a smaller step of 0 would find
              // the same break for ever.
              for (std::size_t p = 0; (p = shown.find('\n', p)) != std::string::npos; p += 5)
                shown.replace(p, 1, "\n    ");
              std::cout << "    " << k << " = " << shown << "\n";
            }
          }
        }
        jsonWindows += std::string(jsonWindows.empty() ? "" : ",") +
                       "{\"window\":" + jsonString(root) + ",\"sections\":[" + jsonSections + "]}";
      }
      ini.Discard();
      // A file without a matching window gets no entry at all, and firstFile falls only once an
      // entry is written, so the commas stay right.
      if (o.json && !jsonWindows.empty()) {
        json += std::string(firstFile ? "" : ",") + "{\"file\":" + jsonString(uf.file->name) +
                ",\"windows\":[" + jsonWindows + "]}";
        firstFile = false;
      }
    }
    if (o.json) std::cout << json << "]}\n";
    // Finding nothing is an error only when a window was asked for; a user with nothing kept gives
    // empty output and Ok.
    if (!found && !o.window.empty())
      throw BadInput{"no window \"" + o.window + "\" kept for " + userText(user) + " in " +
                     folder.dir()};
    return Ok;
  });
}

// --- reset ---

int reset(const Options& o) {
  return guarded([&] {
    const StateFolder folder = openFolder(o);
    const std::string user = chosenUser(folder, o);
    std::vector<UserFile> files;
    for (const UserFile& uf : folder.filesOf(user))
      for (const std::string& w : uf.file->windows)
        if (o.window.empty() || st::UnderRoot(w, o.window)) {
          // One matching window is enough, and the break keeps the file from being listed, and
          // later reset, once for each window.
          files.push_back(uf);
          break;
        }
    // A named window that is not there is taken as a mistake in the arguments, while a user with
    // nothing kept is already in the state asked for and counts as success.
    if (files.empty()) {
      if (!o.window.empty())
        throw BadInput{"no window \"" + o.window + "\" kept for " + userText(user) + " in " +
                       folder.dir()};
      std::cout << "Nothing kept for " << userText(user) << ": nothing to reset.\n";
      return Ok;
    }
    for (const UserFile& uf : files) {
      const std::string aside = uf.file->path + ".before-reset";
      // A save of another process meanwhile makes a reset start again on the file as it is then:
      // one whole state or the other, never a mixture.
      for (int attempt = 1;; ++attempt) {
        // What is replaced is kept aside first, whole, as an export (tenax-state import brings
        // it back).
        writeExport(aside, collect({uf}, user, false));
        try {
          TIniFile ini(uf.file->path);
          ini.Open();
          for (const std::string& w : uf.file->windows) {
            if (!o.window.empty() && !st::UnderRoot(w, o.window)) continue;
            // Both calls work on the open accessor, so the chosen windows of a file are committed
            // together by the one UpdateFile below.
            if (o.layout)
              st::ResetLayout(ini, w);
            else
              st::ResetWhole(ini, uf.file->path, w, lockWait());
          }
          ini.SetLockWait(lockWait());
          // The commit has a handler of its own because LastError() can then tell a folder held by
          // another process from other causes.
          try {
            ini.UpdateFile();
          } catch (const Exception& e) {
            const int error = ini.LastError();
            ini.Discard();
            unlink(aside.c_str());
            throw Failure{describe(e, error)};
          }
          break;
        } catch (const st::EStateChanged& e) {
          // The first and second attempts start over with a new accessor and a new copy; a change
          // met on the third gives up.
          if (attempt < 3) continue;
          unlink(aside.c_str());
          throw Failure{describe(e)};
        } catch (const Failure&) {
          // Passed on as it is: its message is complete and the copy was already removed where it
          // was thrown.
          throw;
        } catch (const Exception& e) {
          unlink(aside.c_str());
          throw Failure{describe(e)};
        }
      }
      std::cout << "Reset " << (o.layout ? "the layout of " : "") << uf.file->name
                << "; what it held is kept in " << aside << "\n";
    }
    return Ok;
  });
}

// --- export ---

int exportState(const Options& o) {
  return guarded([&] {
    // Checked before the folder is opened, so a forgotten option is reported first.
    if (o.output.empty()) throw BadInput{"export needs -o FILE"};
    const StateFolder folder = openFolder(o);
    const std::string user = chosenUser(folder, o);
    const std::vector<UserFile> files = folder.filesOf(user);
    if (files.empty())
      throw BadInput{"nothing is kept for " + userText(user) + " in " + folder.dir()};
    const st::TStateExport e = collect(files, user, o.noGeometry);
    writeExport(o.output, e);
    // The export lists state files and side files together, so the difference is the number of
    // side files: five entries from two state files make three.
    std::cout << "Exported " << files.size() << " state file(s) of " << userText(user) << " with "
              << e.Files.size() - files.size() << " side file(s) to " << o.output << "\n";
    return Ok;
  });
}

// --- import ---

namespace {

struct Planned {
  std::string target;                // the state file replaced
  // Points into the Files of the export that was read, so that export must outlive the plan and
  // keep its list unchanged.
  const st::TExportFile* source;     // what replaces it
  // Full paths, noted as they are written so that a failed import can remove them again.
  std::vector<std::string> written;  // the new side files
};

// Copies the sections of From into To (emptied), giving its rich texts new side files of To's
// from Sides; records of the other machine's side files are left behind.
void fill(TIniFile& to, TIniFile& from, const std::string& target,
          const std::map<std::string, const st::TExportFile*>& sides,
          std::vector<std::string>& written) {
  const std::vector<std::string> roots = st::SavedRoots(from);
  for (const std::string& section : sectionsOf(from)) {
    // The window that the section belongs to; it stays empty for a section outside every saved
    // window.
    std::string root;
    for (const std::string& r : roots)
      if (st::UnderRoot(section, r)) root = r;
    if (!root.empty() && isRecord(from, section, root)) continue;
    TStringList lines;
    from.ReadSectionValues(section, lines);
    for (int i = 0; i < lines.Count(); ++i) {
      const std::string line = lines.Get(i);
      const std::size_t eq = line.find('=');
      const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      // Other keys are copied as raw text, the pieces of long values included, so no value is
      // decoded and encoded again on the way.
      if (key != st::SaveFileKey) {
        to.WriteString(section, key, value);
        continue;
      }
      const std::string old = from.ReadString(section, st::SaveFileKey, "");
      // Matched by file name alone, because the folder part belongs to the place where the export
      // was made.
      const auto found = sides.find(fs::path(old).filename().string());
      if (root.empty() || found == sides.end()) continue;  // its text was not exported
      // The part after the last backslash, so Main\Notes gives Notes. Without a backslash rfind
      // gives npos, which wraps to 0 when 1 is added, and the whole section name is used.
      const std::string control = section.substr(section.rfind('\\') + 1);
      const std::string name = st::MakeSideFileName(to, target, root, control, "");
      // The text is on disk before the accessor names the file, so a commit cannot publish a name
      // whose file was not written yet.
      st::WriteWholeFile(st::SideFilePath(name), found->second->Bytes);
      written.push_back(st::SideFilePath(name));
      to.WriteString(section, st::SaveFileKey, name);
      st::RecordWrittenSideFile(to, root, name);
    }
  }
}

}  // namespace

int importState(const Options& o) {
  return guarded([&] {
    st::TStateExport e;
    try {
      // A file that cannot be opened is the caller's mistake and is turned into BadInput; an
      // EStateExport goes on to guarded(), which gives the same status.
      e = st::ReadStateExport(o.file);
    } catch (const EFOpenError& x) {
      throw BadInput{x.Detail()};
    }
    const StateFolder folder = openFolder(o);
    // Without the option the state goes to the user named in the export, and not to the folder's
    // current user.
    const std::string user = o.user ? folder.userNamed(*o.user) : folder.userNamed(e.User);
    // Keyed by the name inside the export, which is how fill() looks a side file up; the pointers
    // are good for as long as e is.
    std::map<std::string, const st::TExportFile*> sides;
    std::vector<Planned> plan;
    for (const st::TExportFile& f : e.Files) {
      if (f.Role == "side")
        sides[f.Name] = &f;
      else
        plan.push_back({folder.targetFor(user, f.Role, f.Name), &f, {}});
    }
    if (plan.empty()) throw BadInput{o.file + " holds no state file"};
    // The state replaced, kept aside first.
    // The files replaced, as the user's files they are.
    std::vector<UserFile> replaced;
    // Only targets that already exist are found here. An import that just adds files leaves the
    // list empty, and then no copy is made.
    for (const Planned& p : plan)
      for (const StateFile& f : folder.stateFiles())
        if (st::SameStateFile(f.path, p.target)) replaced.push_back({&f, p.source->Role});
    std::string aside;
    if (!replaced.empty()) {
      // One export holds all the replaced files and is named after the first target, so a single
      // import brings them back.
      aside = plan.front().target + ".before-import";
      writeExport(aside, collect(replaced, user, false));
    }
    // Everything is made ready (new side files written, each state file's accessor filled)
    // before the first commit; a failure until then changes nothing.
    const std::string tmp = temporaryFolder();
    std::vector<std::unique_ptr<TIniFile>> targets;
    // Runs in step with targets: the entry at one index belongs to the accessor at the same index.
    std::vector<std::vector<st::TRemoval>> removals;
    // Reads the lists of written files when it is called, so it also covers a fill that stopped
    // halfway.
    const auto undoSides = [&] {
      for (const Planned& p : plan)
        for (const std::string& s : p.written) unlink(s.c_str());
    };
    const auto cleanTmp = [&] {
      std::error_code ec;
      fs::remove_all(tmp, ec);
    };
    try {
      for (Planned& p : plan) {
        // The accessor works on a path, so the exported bytes are laid down as a temporary file
        // first.
        const std::string copy = tmp + p.source->Name;
        st::WriteWholeFile(copy, p.source->Bytes);
        TIniFile from(copy);
        from.Open();
        auto to = std::make_unique<TIniFile>(p.target);
        try {
          to->Open();
        } catch (const EIniFileDamaged&) {
          // Replaced whole below.
        }
        std::vector<st::TRemoval> gone;
        for (const std::string& section : sectionsOf(*to)) {
          const std::string old = st::ReadSaveFile(*to, section, p.target);
          // Only a file whose name and folder both belong to this target may be listed for
          // removal; anything else the old state names is left alone.
          if (old.empty() || !st::IsSideFileName(old, p.target) ||
              !st::InSideFileFolder(old, p.target))
            continue;
          // The identity the file has now goes along with its name; a file without one is not
          // listed.
          const std::string id = st::FileIdentity(st::SideFilePath(old));
          if (!id.empty()) gone.push_back({old, id});
        }
        // The old side files had to be collected before this, since clearing drops the sections
        // that name them.
        to->Clear();
        fill(*to, from, p.target, sides, p.written);
        from.Discard();
        targets.push_back(std::move(to));
        removals.push_back(std::move(gone));
      }
    } catch (const Exception& x) {
      // Nothing has been committed at this point, so dropping the accessors and removing the new
      // side files, the temporary folder and the copy leaves the state as it was.
      for (auto& t : targets) t->Discard();
      undoSides();
      cleanTmp();
      if (!aside.empty()) unlink(aside.c_str());
      throw Failure{describe(x)};
    }
    cleanTmp();
    // Counts the finished commits and is also the index of the one in progress: if the third of
    // four fails, done is 2 and the discarding starts there.
    std::size_t done = 0;
    try {
      for (; done < targets.size(); ++done) {
        // Registered before UpdateFile, so the old side files go only once the state that named
        // them has been replaced.
        st::RemoveOnCommit(*targets[done], removals[done]);
        targets[done]->SetLockWait(lockWait());
        try {
          targets[done]->UpdateFile();
        } catch (const Exception& x) {
          const int error = targets[done]->LastError();
          targets[done]->Discard();
          throw Failure{describe(x, error)};
        }
      }
    } catch (const Failure& f) {
      for (std::size_t i = done; i < targets.size(); ++i) targets[i]->Discard();
      undoSides();
      std::string message = f.message;
      // State files are committed one after another, so the ones before a failure are already
      // replaced, and the message gives their number and the command for the copy.
      if (done > 0)
        message += "; " + std::to_string(done) +
                   " state file(s) were replaced before: tenax-state import " + aside +
                   " brings them back";
      throw Failure{message};
    }
    std::cout << "Imported " << plan.size() << " state file(s) for " << userText(user) << " from "
              << o.file;
    if (!aside.empty()) std::cout << "; the state replaced is kept in " << aside;
    std::cout << "\n";
    return Ok;
  });
}

// --- check ---

int check(const Options& o) {
  return guarded([&] {
    const StateFolder folder = openFolder(o);
    int problems = 0, repaired = 0;
    // Each finding passes through here, which keeps both counters in step with the printed lines;
    // the exit status is worked out from them.
    const auto report = [&](const std::string& file, const std::string& what, bool fixed) {
      std::cout << file << ": " << what << (fixed ? " (repaired)" : "") << "\n";
      ++problems;
      if (fixed) ++repaired;
    };
    std::set<std::string> named;      // side files named or recorded by a state file (file names)
    std::vector<std::string> states;  // state files read
    for (const StateFile& f : folder.stateFiles()) {
      if (!f.problem.empty()) {
        bool fixed = false;
        // Moving the file aside keeps its contents for a look by hand. It counts as repaired only
        // if rename succeeded.
        if (o.repair) fixed = rename(f.path.c_str(), (f.path + ".damaged").c_str()) == 0;
        report(f.name, "damaged: " + f.problem + (fixed ? "; moved to " + f.name + ".damaged" : ""),
               fixed);
        continue;
      }
      // A damaged file is not entered, so the orphan search below does not test names against it.
      states.push_back(f.path);
      TIniFile ini(f.path);
      ini.Open();
      for (const std::string& section : sectionsOf(ini)) {
        // The name is noted even when the file is missing, since the two lists are compared by
        // name alone.
        if (const std::string side = st::ReadSaveFile(ini, section, f.path); !side.empty()) {
          named.insert(fs::path(side).filename().string());
          std::error_code ec;
          if (!fs::exists(st::SideFilePath(side), ec))
            report(f.name, "[" + section + "] names the side file " + side + ", which is missing",
                   false);
        }
        // Records carry the side file in the section name: Main\files/a.rtf notes a.rtf. This
        // keeps a file reserved by a running save from being taken for an orphan.
        const std::size_t slash = section.find('\\');
        if (slash != std::string::npos && section.find('/', slash) != std::string::npos)
          named.insert(fs::path(section.substr(slash + 1)).filename().string());
        TStringList lines;
        ini.ReadSectionValues(section, lines);
        for (int i = 0; i < lines.Count(); ++i) {
          const std::string line = lines.Get(i);
          const std::size_t eq = line.find('=');
          const std::string key = line.substr(0, eq), raw = line.substr(eq + 1);
          // A piece is checked with its first key, and a value that does not begin with a quote is
          // not in the exact form, so neither is decoded here.
          if (isPiece(key) || raw.find_first_not_of(" \t") == std::string::npos ||
              raw[raw.find_first_not_of(" \t")] != '"')
            continue;
          try {
            // Decoded only to see whether it throws; the result is not used.
            st::ExactFormat().Read(ini, section, key);
          } catch (const st::EStateValue& e) {
            report(f.name, "[" + section + "] " + key + ": " + e.Message(), false);
          }
        }
      }
      // Records of saves whose process is gone, and their files: settled as the next save
      // would settle them.
      for (const std::string& root : f.windows) {
        // The backslash belongs to the prefix, so that root Main does not also match sections of a
        // window called Main2.
        const std::string head = root + "\\";
        std::vector<std::string> stale;
        for (const std::string& section : sectionsOf(ini)) {
          if (section.compare(0, head.size(), head) != 0 || !ini.ValueExists(section, st::PidKey))
            continue;
          const std::string pid = ini.ReadString(section, st::PidKey, "");
          if (st::ProcessGone(pid)) stale.push_back(section);
        }
        if (stale.empty()) continue;
        bool fixed = false;
        if (o.repair) {
          try {
            st::TAbandoned a = st::FindAbandonedSideFiles(ini, f.path, root);
            // Ties the removal of the abandoned files to the commit that drops their records, so a
            // failed commit leaves both in place.
            st::RemoveOnCommit(ini, a.Replaced);
            ini.SetLockWait(lockWait());
            ini.UpdateFile();
            // The accessor goes on to serve the next window, so the hook is taken off once this
            // commit is through.
            ini.OnReplaced(nullptr);
            fixed = true;
          } catch (const Exception& e) {
            ini.Discard();
            std::cerr << "tenax-state: " << describe(e, ini.LastError()) << "\n";
          }
        }
        // One commit settles the stale claims of a window together, so they share the same result.
        for (const std::string& s : stale)
          report(f.name, "stale claim [" + s + "] of a process that is gone", fixed);
      }
      ini.Discard();
    }
    // Side files that no state file names or records: left by a save cut short, or by a state
    // file removed by hand.
    std::error_code ec;
    // Collected first and removed afterwards, so the folder does not change while it is being
    // read.
    std::vector<std::string> orphans;
    for (const auto& e : fs::directory_iterator(folder.dir(), ec)) {
      const std::string name = e.path().filename().string();
      if (named.count(name)) continue;
      // A name that fits none of the state files read is not reported, so unrelated files in the
      // folder are left out.
      for (const std::string& s : states)
        if (st::IsSideFileName(folder.dir() + name, s)) {
          orphans.push_back(name);
          break;
        }
    }
    for (const std::string& name : orphans) {
      bool fixed = false;
      if (o.repair) {
        // Held against commits, and looked at again: a save may have named it meanwhile.
        TIniReadLock hold(folder.dir() + ".", lockWait());
        // Without the lock a save could name the file between the second look and the removal, so
        // a lock that was not obtained leaves the file in place. The lock is held until the end of
        // this block, past the unlink.
        bool stillOrphan = hold.Error() == 0;
        for (const std::string& s : states) {
          if (!stillOrphan) break;
          // A new accessor reads the state file as it is under the lock, not as the first pass
          // found it.
          TIniFile ini(s);
          for (const std::string& section : sectionsOf(ini))
            if (fs::path(st::ReadSaveFile(ini, section, s)).filename() == name ||
                fs::path(section).filename() == name)
              stillOrphan = false;
          ini.Discard();
        }
        if (stillOrphan) fixed = unlink((folder.dir() + name).c_str()) == 0;
      }
      report(name, "orphan side file: no state file names it", fixed);
    }
    std::cout << problems << " problem(s) found"
              << (o.repair ? ", " + std::to_string(repaired) + " repaired" : "") << "\n";
    // Problems that were all repaired end in Ok: three found and three repaired give 0, three
    // found and two repaired give ProblemsFound.
    return problems > repaired ? ProblemsFound : Ok;
  });
}

}  // namespace TenaxTool
