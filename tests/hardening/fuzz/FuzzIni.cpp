// libFuzzer target of the INI accessor. The input is a file followed by a script of writes,
// erases and reads. Nothing crashes; a document nobody changed serializes to the very bytes it
// was read from, less the lines holding a NUL byte, which are no INI text: they are dropped, and
// the accessor reports the file as damaged (it keeps it aside at its commit); every value
// written reads back the same from the accessor that wrote it and, after the commit, from a new
// accessor on the file.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "FuzzDir.h"
#include "ini/IniDocument_p.h"
#include "ini/IniFiles.h"

namespace {

std::string g_path;

std::string Lower(std::string_view s) {
  std::string l(tenax::ini::TrimBlanks(s));
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return l;
}

// A value every reader gives back unchanged: no blanks at the ends, no quotes, one line.
bool Plain(const std::string& v) {
  if (v.size() > 1023) return false;
  for (char c : v)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

struct Written {
  std::string Section, Key, Value;
  bool Integer = false;
  int Number = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = MakeFuzzDir("ini") + "/t.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  FuzzedDataProvider input(Data, Size);
  const std::string file = input.ConsumeRandomLengthString(1 << 16);

  const bool nul = file.find('\0') != std::string::npos;
  {
    tenax::ini::IniDocument document;
    if (document.Parse(file).empty()) {
      const std::string text = document.Serialize();
      if (!nul && text != file) abort();
      if (nul) {
        // Dropped, and what is left is a document that reads back as itself.
        if (text.find('\0') != std::string::npos) abort();
        tenax::ini::IniDocument again;
        if (!again.Parse(text).empty() || again.Serialize() != text) abort();
      }
    }
  }

  {
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out << file;
  }
  std::map<std::pair<std::string, std::string>, Written> written;
  {
    TIniFile ini(g_path);
    if (nul && ini.DamagedCopy().empty()) abort();
    while (input.remaining_bytes() > 0) {
      const int op = input.ConsumeIntegralInRange(0, 5);
      const std::string section = input.ConsumeRandomLengthString(24);
      const std::string key = input.ConsumeRandomLengthString(16);
      try {
        switch (op) {
          case 0:
          case 1: {
            Written w{section, key, input.ConsumeRandomLengthString(64)};
            ini.WriteString(section, key, w.Value);
            written[{Lower(section), Lower(key)}] = w;
            break;
          }
          case 2: {
            Written w{section, key, "", true, input.ConsumeIntegral<int>()};
            ini.WriteInteger(section, key, w.Number);
            written[{Lower(section), Lower(key)}] = w;
            break;
          }
          case 3:
            ini.EraseSection(section);
            for (auto it = written.begin(); it != written.end();)
              it = it->first.first == Lower(section) ? written.erase(it) : std::next(it);
            break;
          case 4:
            if (ini.ReadString(section, key, "").size() > 4 * 1023) abort();
            ini.ReadInteger(section, key, 0);
            ini.ValueExists(section, key);
            break;
          case 5:
            if (input.ConsumeBool()) {
              ini.Clear();
              written.clear();
            }
            break;
        }
      } catch (const EIniFileException&) {
        // A name that would read back as something else is refused, and changes nothing.
      }
    }
    for (const auto& [names, w] : written) {
      if (w.Integer) {
        if (ini.ReadInteger(w.Section, w.Key, w.Number ^ 1) != w.Number) abort();
      } else if (Plain(w.Value) && ini.ReadString(w.Section, w.Key, "?") != w.Value) {
        abort();
      }
    }
    try {
      ini.UpdateFile();
    } catch (const EIniFileException&) {
      abort();  // the folder is ours and writable
    }
    // What the accessor reads after its commit is what a new accessor reads.
    TIniFile back(g_path);
    for (const auto& [names, w] : written)
      if (ini.ReadString(w.Section, w.Key, "?") != back.ReadString(w.Section, w.Key, "?")) abort();
  }
  return 0;
}
