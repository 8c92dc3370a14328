// A fuzz target run without libFuzzer, so that every build runs what the fuzzers check: the
// seeds, then inputs made from them by a fixed series of mutations (bytes changed, cut, doubled,
// tokens of the dictionary put in). A few seconds, the same inputs each time; scripts/fuzz runs
// the real thing. A check that fails aborts, as under libFuzzer.
//   smoke <seed folder> <dictionary> <mutations>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The quoted tokens of a libFuzzer dictionary, with its \\, \" and \xNN escapes.
std::vector<std::string> ReadDictionary(const std::filesystem::path& p) {
  std::vector<std::string> out;
  std::istringstream lines(ReadFile(p));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t b = line.find('"'), e = line.rfind('"');
    if (line.empty() || line[0] == '#' || b == std::string::npos || e <= b) continue;
    std::string token;
    for (std::size_t i = b + 1; i < e; ++i) {
      if (line[i] != '\\' || i + 1 >= e) {
        token += line[i];
      } else if (line[i + 1] == 'x' && i + 3 < e) {
        token += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        token += line[++i];
      }
    }
    out.push_back(token);
  }
  return out;
}

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <seed folder> <dictionary> <mutations>\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(argv[1]))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> seeds;
  for (const auto& f : files) seeds.push_back(ReadFile(f));
  if (seeds.empty()) return 2;
  const std::vector<std::string> tokens = ReadDictionary(argv[2]);
  for (const std::string& s : seeds) Run(s);

  std::mt19937 random(20260101);  // the same inputs in every run
  const auto pick = [&](std::size_t n) {
    return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(random) : 0;
  };
  const int mutations = std::atoi(argv[3]);
  for (int m = 0; m < mutations; ++m) {
    std::string s = seeds[pick(seeds.size())];
    for (int step = 0, steps = 1 + static_cast<int>(pick(4)); step < steps; ++step) {
      const std::size_t at = pick(s.size() + 1);
      switch (pick(6)) {
        case 0:  // a byte changed, NUL and line ends included
          if (!s.empty()) s[std::min(at, s.size() - 1)] = static_cast<char>(pick(256));
          break;
        case 1:  // cut short
          s.resize(at);
          break;
        case 2:  // a part doubled
          s.insert(at, s.substr(at, pick(64)));
          break;
        case 3:  // a part removed
          s.erase(at, pick(32));
          break;
        default:  // a token put in
          if (!tokens.empty()) s.insert(at, tokens[pick(tokens.size())]);
          break;
      }
    }
    Run(s);
  }
  std::printf("%zu seeds and %d mutations: no failure\n", seeds.size(), mutations);
  return 0;
}
