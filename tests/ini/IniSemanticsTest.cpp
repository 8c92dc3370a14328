// What readers and writers of the state and master files rely on: the exact bytes of the file
// after each kind of change, and what each kind of line reads as.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "Platform.h"
#include "TestSupport.h"

namespace {

// Lines Prefix0=0 ... Prefix<n-1>=<n-1>.
std::string Numbered(const std::string& prefix, int n) {
  std::string s;
  // Each line ends in its own line feed, so the text for a smaller n is a prefix of the text for a
  // larger one. The write cases use this to cut a listing at a key: Numbered("k", 20) from the
  // size of Numbered("k", 4) on starts at k4.
  for (int i = 0; i < n; ++i) s += prefix + std::to_string(i) + "=" + std::to_string(i) + "\n";
  return s;
}

// Lines " \tKey0 = 0" ... as a hand-edited file holds them: blanks around names and values.
std::string Spaced(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " \tKey" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  return s;
}

// googletest builds a new fixture for each test, so each starts with its own folder. SetUp makes
// that folder the base for relative ini names, which is why "t.ini" given to an accessor and
// Dir.File("t.ini") mean the same file. TearDown drops the override, so that it does not outlive
// the folder.
class Ini : public testing::Test {
 protected:
  void SetUp() override { SetWindowsDirectory(Dir.Path().string()); }
  void TearDown() override { SetWindowsDirectory(""); }

  // Runs Ops on an accessor of a file that holds Before (no file when nullopt), commits, and
  // returns the file's bytes.
  std::string Apply(const std::optional<std::string>& before,
                    const std::function<void(TIniFile&)>& ops) {
    // A test calls this for many cases in one folder, and a file left by the case before would
    // otherwise be the starting point of a case that wants none.
    std::filesystem::remove(Dir.File("t.ini"));
    // An empty string and nullopt are different starts: the first writes a file without bytes, the
    // second leaves no file.
    if (before) WriteAll(Dir.File("t.ini"), *before);
    TIniFile ini("t.ini");
    ops(ini);
    // The accessor is still alive when the bytes are read below, so the result shows what this
    // explicit commit wrote and not what its destruction would write.
    ini.UpdateFile();
    return ReadAll(Dir.File("t.ini"));
  }

  TempDir Dir;
};

TEST_F(Ini, ReadsEachKindOfLine) {
  const std::string a2000(2000, 'a');
  std::string e1000;  // 1000 two-byte characters, then 100 more
  // The two bytes are one character in UTF-8, so this makes 1000 characters in 2000 bytes. With
  // 100 "x" after them the value has 1100 characters, and the limit of 1023 leaves 23 of the "x".
  // A limit counted in bytes would cut within the 512th character.
  for (int i = 0; i < 1000; ++i) e1000 += "\xC3\xA9";
  struct Case {
    const char* what;
    std::string file, section, key, expected;
  };
  // The default "DEF" appears in no file here, so it tells an absent key from one that is present
  // but empty. The quote cases fix the order of steps: blanks around the value go first, then one
  // matching pair of quotes, and blanks inside the quotes stay. The long sections repeat rules of
  // the short ones, because lookup must give the same answer whatever the number of keys.
  const Case cases[] = {
      {"names ignore ASCII case", "[Sec]\nKey=v\n", "sEC", "kEY", "v"},
      {"names are trimmed", "  [ Sec ]\n\t Key \t= v\n", " Sec\t", "Key ", "v"},
      {"value trimmed", "[s]\nk= \t v w \t\n", "s", "k", "v w"},
      {"double quotes", "[s]\nk=\"a b\"\n", "s", "k", "a b"},
      {"single quotes", "[s]\nk='yes'\n", "s", "k", "yes"},
      {"quotes after trimming, blanks inside kept", "[s]\nk=  \" a \"  \n", "s", "k", " a "},
      {"quotes that do not match", "[s]\nk=\"a'\n", "s", "k", "\"a'"},
      {"a lone quote", "[s]\nk=\"\n", "s", "k", "\""},
      {"quotes not enclosing the whole", "[s]\nk=\"a\" b\n", "s", "k", "\"a\" b"},
      {"only one pair removed", "[s]\nk=\"'x'\"\n", "s", "k", "'x'"},
      {"empty quotes", "[s]\nk=\"\"\n", "s", "k", ""},
      {"empty value is no default", "[s]\nk=\n", "s", "k", ""},
      {"first = splits", "[s]\nk=a=b\n", "s", "k", "a=b"},
      {"1023 characters at most", "[s]\nk=" + a2000 + "\n", "s", "k", a2000.substr(0, 1023)},
      {"UTF-8 counted by character", "[s]\nk=" + e1000 + std::string(100, 'x') + "\n", "s", "k",
       e1000 + std::string(23, 'x')},
      {"missing key", "[s]\nj=1\n", "s", "k", "DEF"},
      {"missing section", "[t]\nk=1\n", "s", "k", "DEF"},
      {"missing file", "", "s", "k", "DEF"},
      {"first of duplicate sections", "[s]\nk=1\n[S]\nk=2\nj=3\n", "s", "k", "1"},
      {"later duplicate section unread", "[s]\nk=1\n[S]\nk=2\nj=3\n", "s", "j", "DEF"},
      {"first of duplicate keys", "[s]\nk=1\nK=2\n", "s", "k", "1"},
      {"first of duplicate keys in a long section", "[s]\n" + Numbered("k", 30) + "K7=dup\n", "s",
       "k7", "7"},
      {"names with blanks and case in a long section", "[s]\n" + Spaced(30), "s", "KEY17", "17"},
      {"a comment is no key", "[s]\n ;k=1\n", "s", ";k", "DEF"},
      {"key after a comment", "[s]\n;k=1\nk=2\n", "s", "k", "2"},
      {"a line without = is no key", "[s]\nk\n", "s", "k", "DEF"},
      {"text before the first section", "k=1\n[s]\n", "s", "k", "DEF"},
      {"header with trailing text", "[s] ; note\nk=v\n", "s", "k", "v"},
      {"an unclosed header is an ordinary line", "[s]\n[x=1\n", "s", "[x", "1"},
      {"CRLF", "[s]\r\nk=v\r\nj=w\r\n", "s", "k", "v"},
      {"CR", "[s]\rk=v\rj=w", "s", "j", "w"},
      {"mixed line ends", "[s]\r\nk=v\nj=w\rl=x", "s", "l", "x"},
      {"byte-order mark", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
      {"no line end at the end", "[s]\nk=v", "s", "k", "v"},
      {"backslashes, colons and dots are plain", "[Form1\\C:\\dir\\Tenax104.rtf]\nSAVED=1\n",
       "form1\\c:\\DIR\\tenax104.RTF", "SAVED", "1"},
      {"empty section and key names", "[]\n=v\n", "", "", "v"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Dir.File("t.ini"));
    // In this table an empty text stands for no file at all, unlike in Apply, where nullopt does.
    if (!c.file.empty()) WriteAll(Dir.File("t.ini"), c.file);
    TIniFile ini("t.ini");
    EXPECT_EQ(ini.ReadString(c.section, c.key, "DEF"), c.expected) << c.what;
  }
}

TEST_F(Ini, ReadsIntegersAndBooleans) {
  struct Case {
    std::string value;
    int expected;  // with default -7
  };
  // Decimal and hexadecimal have different ranges. Hexadecimal takes any 32-bit pattern, so
  // $FFFFFFFF is -1 and 0x80000000 is the smallest integer, while $100000000 needs 33 bits and
  // gives the default. Decimal must fit the signed range: 2147483647 is read, 2147483648 gives the
  // default. A sign goes with decimal digits only, and text left over after the number refuses the
  // whole value. No readable row yields -7, so that result means the default.
  const Case cases[] = {
      {"12", 12},
      {"-12", -12},
      {"+5", 5},
      {"007", 7},
      {" 42 ", 42},
      {"'42'", 42},
      {"0x1F", 31},
      {"0X1f", 31},
      {"0x1", 1},
      {"$1F", 31},
      {"$ff", 255},
      {"$FFFFFFFF", -1},
      {"0x80000000", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", -7},
      {"-2147483649", -7},
      {"99999999999999999999", -7},
      {"$100000000", -7},
      {"0x", -7},
      {"$", -7},
      {"-", -7},
      {"", -7},
      {"blue", -7},
      {"12abc", -7},
      {"1.5", -7},
      {"1 2", -7},
      {"-0x10", -7},
      {"0x-1", -7},
      {"$G", -7},
  };
  for (const Case& c : cases) {
    WriteAll(Dir.File("t.ini"), "[s]\nk=" + c.value + "\n");
    TIniFile ini("t.ini");
    EXPECT_EQ(ini.ReadInteger("s", "k", -7), c.expected) << c.value;
    // The file and section exist here and only the key is absent, which has to give the same
    // default as an unreadable value.
    EXPECT_EQ(ini.ReadInteger("s", "missing", -7), -7);
  }

  WriteAll(Dir.File("t.ini"), "[s]\ntwo=2\nzero=0\nneg=-1\nhexzero=0x0\nword=yes\n");
  TIniFile ini("t.ini");
  // Any number other than zero is true, negative ones included. For the numeric values the default
  // passed is the opposite of the expected answer, so falling back to it would fail the check.
  EXPECT_TRUE(ini.ReadBool("s", "two", false));
  EXPECT_TRUE(ini.ReadBool("s", "neg", false));
  EXPECT_FALSE(ini.ReadBool("s", "zero", true));
  EXPECT_FALSE(ini.ReadBool("s", "hexzero", true));
  EXPECT_TRUE(ini.ReadBool("s", "word", true));  // no number: the default
  EXPECT_FALSE(ini.ReadBool("s", "word", false));
  EXPECT_TRUE(ini.ReadBool("s", "missing", true));
}

TEST_F(Ini, WritesExactBytes) {
  using Ops = std::function<void(TIniFile&)>;
  // One change and its outcome: Apply starts from the first text, runs the operations on one
  // accessor and commits once, so several operations in a row also show how later ones see the
  // earlier.
  struct Case {
    const char* what;
    std::optional<std::string> before;
    Ops ops;
    std::string after;
  };
  // The expected texts are whole files, so a case also fails when a line it did not mean to touch
  // changes its blanks, its line end or its place.
  const Case cases[] = {
      {"new file", std::nullopt, [](TIniFile& i) { i.WriteString("S", "k", "v"); }, "[S]\nk=v\n"},
      {"new key at the end of its section, existing key in place", "[a]\nx=1\n[b]\ny=2\n",
       [](TIniFile& i) {
         // The new key is written before the existing one is changed, yet it ends up below it: a
         // rewrite stays on its line, and an addition goes to the end of the section.
         i.WriteString("a", "z", "3");
         i.WriteString("a", "x", "9");
       },
       "[a]\nx=9\nz=3\n[b]\ny=2\n"},
      {"new section at the end", "[a]\nx=1\n", [](TIniFile& i) { i.WriteString("b", "y", "2"); },
       "[a]\nx=1\n[b]\ny=2\n"},
      {"spelling of existing names kept", "[Sec]\nKey=old\n",
       [](TIniFile& i) { i.WriteString("SEC", "KEY", "new"); }, "[Sec]\nKey=new\n"},
      {"names trimmed, value as given", std::nullopt,
       [](TIniFile& i) { i.WriteString(" S\t", " k ", " v "); }, "[S]\nk= v \n"},
      {"last line without line end", "[a]\nx=1",
       [](TIniFile& i) {
         // The unterminated "x=1" has to receive a line end first, or the new key would run on as
         // "x=1y=2". The second write then opens a section after the line just added.
         i.WriteString("a", "y", "2");
         i.WriteString("b", "z", "3");
       },
       "[a]\nx=1\ny=2\n[b]\nz=3\n"},
      {"untouched unterminated last line stays so", "[a]\nx=1\n[b]\ny=2",
       [](TIniFile& i) { i.WriteString("a", "x", "5"); }, "[a]\nx=5\n[b]\ny=2"},
      {"comments and odd lines kept, new key after the section's last line",
       "; head\nstray\n[a]\n; c\n  x = 1\nodd line\n\n; about b\n[b]\n",
       [](TIniFile& i) { i.WriteString("a", "y", "2"); },
       "; head\nstray\n[a]\n; c\n  x = 1\nodd line\n\n; about b\ny=2\n[b]\n"},
      {"new key after a trailing line without \"=\", before the blank lines",
       "[a]\nx=1\nodd line\n \n\t\n[b]\ny=2\n",
       [](TIniFile& i) {
         // The place for a new key is after the last line of the section that is not blank,
         // whether or not that line is a key. So "z" follows "odd line", "w" follows "z", and the
         // two lines holding only blanks stay between the section and the next header.
         i.WriteString("a", "z", "3");
         i.WriteString("a", "w", "4");
         i.WriteString("a", "x", "9");
       },
       "[a]\nx=9\nodd line\nz=3\nw=4\n \n\t\n[b]\ny=2\n"},
      {"new key after a trailing comment holding \"=\", last section", "[a]\nx=1\n; k=v\n",
       [](TIniFile& i) { i.WriteString("a", "y", "2"); }, "[a]\nx=1\n; k=v\ny=2\n"},
      {"long section: new key after its trailing comment, found again",
       "[s]\n" + Numbered("k", 20) + "; end\n\n",
       [](TIniFile& i) {
         // The second write of "n" must find the line added by the first, which now sits behind
         // the comment, and change it to 2. If additions were missed by lookup in a long section,
         // the file would hold both "n=1" and "n=2". "K19" changes the value but leaves the
         // spelling "k19".
         i.WriteString("s", "n", "1");
         i.WriteString("s", "K19", "x");
         i.WriteString("s", "n", "2");
       },
       "[s]\n" + Numbered("k", 19) + "k19=x\n; end\nn=2\n\n"},
      {"rewritten key loses its blanks", "[a]\n  x = 1\n",
       [](TIniFile& i) { i.WriteString("a", "x", "5"); }, "[a]\nx=5\n"},
      {"section without keys: after its last text line", "[a]\n; about a\n\n[b]\n",
       [](TIniFile& i) { i.WriteString("a", "k", "v"); }, "[a]\n; about a\nk=v\n\n[b]\n"},
      {"header with trailing text kept", "[a] ; note\nx=1\n",
       [](TIniFile& i) { i.WriteString("A", "y", "2"); }, "[a] ; note\nx=1\ny=2\n"},
      {"first duplicate section written", "[s]\nk=1\n[s]\nk=2\n",
       [](TIniFile& i) {
         // "j" is in neither section, and it is added to the first one, the section that reads
         // look in. Put into the second, it could not be read back.
         i.WriteString("s", "k", "9");
         i.WriteString("s", "j", "3");
       },
       "[s]\nk=9\nj=3\n[s]\nk=2\n"},
      {"first duplicate key written", "[s]\nk=1\nk=2\n",
       [](TIniFile& i) { i.WriteString("s", "K", "9"); }, "[s]\nk=9\nk=2\n"},
      {"first duplicate key written in a long section", "[s]\n" + Numbered("k", 20) + "k3=dup\n",
       [](TIniFile& i) { i.WriteString("s", "K3", "x"); },
       "[s]\n" + Numbered("k", 3) + "k3=x\n" + Numbered("k", 20).substr(Numbered("k", 4).size()) +
           "k3=dup\n"},
      {"long section: rewritten key loses its blanks, the others keep theirs", "[s]\n" + Spaced(20),
       [](TIniFile& i) {
         // The first write turns " \tKey5 = 5" into "Key5=x", and the second must still find it
         // under another spelling. The expected text joins keys 0 to 4, the new line, and the
         // listing from Key6 on.
         i.WriteString("s", "key5", "x");
         i.WriteString("s", "KEY5", "y");
       },
       "[s]\n" + Spaced(5) + "Key5=y\n" + Spaced(20).substr(Spaced(6).size())},
      {"text before the first section is no section", "k=1\n[s]\n",
       [](TIniFile& i) { i.WriteString("s", "k", "2"); }, "k=1\n[s]\nk=2\n"},
      {"erase takes the first section with all its lines",
       "; top\n[a]\nx=1\n; c\n[b]\ny=2\n[A]\nz=3\n", [](TIniFile& i) { i.EraseSection(" A "); },
       "; top\n[b]\ny=2\n[A]\nz=3\n"},
      {"erase twice takes the duplicate too", "[a]\nx=1\n[b]\ny=2\n[a]\nz=3\n",
       [](TIniFile& i) {
         // The first erase makes the later [a] the first of that name, so the second erase removes
         // that one.
         i.EraseSection("a");
         i.EraseSection("a");
       },
       "[b]\ny=2\n"},
      {"erase of a missing section", "[a]\nx=1\n", [](TIniFile& i) { i.EraseSection("q"); },
       "[a]\nx=1\n"},
      {"erased then written: a new section at the end", "[a]\nx=1\n[b]\ny=2\n",
       [](TIniFile& i) {
         // The erase also gives up the section's position, so the write finds no [a] and opens one
         // behind [b].
         i.EraseSection("a");
         i.WriteString("a", "x", "1");
       },
       "[b]\ny=2\n[a]\nx=1\n"},
      {"CRLF kept", "[a]\r\nx=1\r\n",
       [](TIniFile& i) {
         // Both the added key and the added header with its key take the line end the file already
         // uses.
         i.WriteString("a", "y", "2");
         i.WriteString("b", "z", "3");
       },
       "[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n"},
      {"CR kept", "[a]\rx=1\r", [](TIniFile& i) { i.WriteString("a", "y", "2"); },
       "[a]\rx=1\ry=2\r"},
      {"mixed: untouched lines keep theirs, new ones take the first", "[a]\r\nx=1\ny=2\r",
       [](TIniFile& i) { i.WriteString("a", "z", "3"); }, "[a]\r\nx=1\ny=2\rz=3\r\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[a]\nx=1\n",
       [](TIniFile& i) { i.WriteString("a", "x", "2"); }, "\xEF\xBB\xBF[a]\nx=2\n"},
      {"a value keeps its first line only", std::nullopt,
       [](TIniFile& i) {
         // A line break inside a value would put the rest on a line of its own, where it would
         // read as a separate line of the file. The value is therefore cut at the first CR or LF,
         // and "\nx", which begins with one, becomes empty.
         i.WriteString("s", "crlf", "first\r\nsecond");
         i.WriteString("s", "cr", "a\rb");
         i.WriteString("s", "lf", "\nx");
       },
       "[s]\ncrlf=first\ncr=a\nlf=\n"},
      {"integers and booleans", std::nullopt,
       [](TIniFile& i) {
         i.WriteInteger("s", "min", INT32_MIN);
         i.WriteInteger("s", "color", -2147483643);
         i.WriteBool("s", "t", true);
         i.WriteBool("s", "f", false);
       },
       "[s]\nmin=-2147483648\ncolor=-2147483643\nt=1\nf=0\n"},
      {"names that stay readable", std::nullopt,
       [](TIniFile& i) {
         // These are the neighbours of the refused names: "[" inside a section name, ";" inside a
         // key rather than at its start, and "]" in a key all leave a line that splits in the same
         // way when read.
         i.WriteString("Form1\\C:\\WINDOWS\\Tenax104.rtf", "SAVED", "1");
         i.WriteString("a[b", "x;y", "1");
         i.WriteString("s", "k]", "2");
       },
       "[Form1\\C:\\WINDOWS\\Tenax104.rtf]\nSAVED=1\n[a[b]\nx;y=1\n[s]\nk]=2\n"},
      {"Clear leaves only what follows it", "; c\n[a]\nx=1\n",
       [](TIniFile& i) {
         // The comment above the first section goes too, so nothing of the old text precedes the
         // new header.
         i.Clear();
         i.WriteString("b", "y", "2");
       },
       "[b]\ny=2\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Apply(c.before, c.ops), c.after) << c.what;
}

TEST_F(Ini, WritesAreVisibleToLaterReadsAtOnce) {
  WriteAll(Dir.File("t.ini"), "[a]\nx=1\n[b]\ny=2\n");
  TIniFile ini("t.ini");
  // The value is stored with its blanks and quotes, and the read below still gives plain v:
  // trimming and unquoting apply to pending writes just as to text from the file.
  ini.WriteString("a", "x", " 'v' ");
  ini.WriteString("c", "z", "3");
  ini.EraseSection("b");
  EXPECT_EQ(ini.ReadString("A", "X", ""), "v");
  EXPECT_EQ(ini.ReadInteger("c", "z", 0), 3);
  EXPECT_EQ(ini.ReadString("b", "y", "gone"), "gone");
  EXPECT_FALSE(ini.SectionExists("b"));
  EXPECT_TRUE(ini.SectionExists("C"));
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), "[a]\nx=1\n[b]\ny=2\n");  // nothing committed yet
}

TEST_F(Ini, SectionExistsWhenItHoldsAKey) {
  WriteAll(Dir.File("t.ini"), "[empty]\n; only a comment\n[full]\nk=\n");
  TIniFile ini("t.ini");
  // The header and a comment are not enough, whereas "k=" in the other section counts although its
  // value is empty.
  EXPECT_FALSE(ini.SectionExists("empty"));
  EXPECT_TRUE(ini.SectionExists("FULL"));
  EXPECT_FALSE(ini.SectionExists("none"));
}

TEST_F(Ini, RefusesNamesThatWouldReadBackOtherwise) {
  struct Case {
    std::string section, key, message;
  };
  // The messages show the name after blanks are trimmed, so " ;k" is reported as ";k". A line
  // break is not trimmed away: "k\r" is refused even though the CR is at the end, and the message
  // writes it as an escape.
  const Case cases[] = {
      {"a\nb", "k",
       "Invalid section name \"a\\nb\" for t.ini: a section name cannot hold a line break"},
      {"a]b", "k", "Invalid section name \"a]b\" for t.ini: a section name cannot hold \"]\""},
      {"s", "k\r",
       "Invalid key name \"k\\r\" in section [s] of t.ini: a key name cannot hold a line break"},
      {"s", "a=b",
       "Invalid key name \"a=b\" in section [s] of t.ini: a key name cannot hold \"=\""},
      {"s", " ;k",
       "Invalid key name \";k\" in section [s] of t.ini: a key name cannot begin with \";\""},
      {"s", "[k]",
       "Invalid key name \"[k]\" in section [s] of t.ini: a key name cannot begin with \"[\""},
  };
  const std::string before = "[s]\nk=1\n";
  WriteAll(Dir.File("t.ini"), before);
  for (const Case& c : cases) {
    TIniFile ini("t.ini");
    try {
      ini.WriteString(c.section, c.key, "v");
      // Reached only if the write did not throw; without it, an accepted name would pass unnoticed
      // here.
      ADD_FAILURE() << "accepted " << c.section << "/" << c.key;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_THROW(ini.WriteInteger(c.section, c.key, 1), EIniFileException);
    EXPECT_THROW(ini.WriteBool(c.section, c.key, true), EIniFileException);
    // A refused write must leave the accessor usable and its content as it was. The commit that
    // follows would bring any half-made change into the file, where the comparison after the loop
    // would find it.
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
    ini.UpdateFile();
  }
  EXPECT_EQ(ReadAll(Dir.File("t.ini")), before);
}

// The worked example of a panel save: erase and rewrite each control section, the font block in
// its own section, and a key written after the font block still landing in its own section.
TEST_F(Ini, PanelSaveSequenceGivesTheDocumentedFile) {
  auto font = [](TIniFile& i, const std::string& section) {
    // The backslash is an ordinary character of the name, so the font block is a section in its
    // own right and gets its own erase. In this run the file starts out absent and the erase finds
    // nothing, which must be harmless.
    i.EraseSection(section + "\\Font");
    i.WriteInteger(section + "\\Font", "COLOR", -2147483640);
    i.WriteInteger(section + "\\Font", "HEIGHT", -11);
    i.WriteInteger(section + "\\Font", "PIXELSPERINCH", 96);
    i.WriteInteger(section + "\\Font", "SIZE", 8);
    i.WriteString(section + "\\Font", "NAME", "MS Sans Serif");
    i.WriteString(section + "\\Font", "PITCH", "Default");
  };
  auto control = [&](TIniFile& i, const std::string& name, int color) {
    const std::string section = "Form1\\" + name;
    i.EraseSection(section);
    i.WriteString(section, "SAVED", "1");
    i.WriteString(section, "TEXT", name);
    i.WriteString(section, "CAPTION", name);
    i.WriteBool(section, "VISIBLE", true);
    i.WriteBool(section, "ENABLED", true);
    i.WriteInteger(section, "COLOR", color);
    // New sections are appended in the order of their first write, so saving the font last puts
    // its section directly behind that of its control.
    font(i, section);
  };
  const std::string got = Apply(std::nullopt, [&](TIniFile& i) {
    i.EraseSection("Form1");
    i.WriteString("Form1", "SAVED", "1");
    control(i, "Edit1", -2147483643);
    control(i, "CheckBox2", -2147483633);
    // By now the font section of CheckBox2 ends the file. The key must still go below COLOR in
    // [Form1\CheckBox2], above the font header, and not at the end of the file.
    i.WriteString("Form1\\CheckBox2", "STATE", "CbUnchecked");
  });
  const std::string fontBlock =
      "COLOR=-2147483640\nHEIGHT=-11\nPIXELSPERINCH=96\nSIZE=8\nNAME=MS Sans Serif\n"
      "PITCH=Default\n";
  EXPECT_EQ(got,
            "[Form1]\nSAVED=1\n"
            "[Form1\\Edit1]\nSAVED=1\nTEXT=Edit1\nCAPTION=Edit1\nVISIBLE=1\nENABLED=1\n"
            "COLOR=-2147483643\n"
            "[Form1\\Edit1\\Font]\n" +
                fontBlock +
                "[Form1\\CheckBox2]\nSAVED=1\nTEXT=CheckBox2\nCAPTION=CheckBox2\nVISIBLE=1\n"
                "ENABLED=1\nCOLOR=-2147483633\nSTATE=CbUnchecked\n"
                "[Form1\\CheckBox2\\Font]\n" +
                fontBlock);
}

// Many sections, long and short, names in varying case, writes, rewrites and erases in random
// order: every read agrees with a plain model of the file, and so do the committed bytes and a
// fresh accessor's reads of them.
TEST_F(Ini, AgreesWithAPlainModelUnderRandomChanges) {
  // The vectors keep sections and keys in order of creation, which is also their order in the
  // file, and each name keeps the spelling of its first write.
  struct ModelSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
  };
  std::vector<ModelSection> model;
  auto lower = [](std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // The pointer leads into the vector and is invalid once the vector grows or loses an element, so
  // each step looks its section up again.
  auto findSection = [&](const std::string& name) -> ModelSection* {
    for (auto& m : model)
      if (lower(m.name) == lower(name)) return &m;
    return nullptr;
  };
  auto spell = [](std::mt19937& r, const std::string& s) {
    std::string out = s;
    for (char& c : out)
      if (r() % 2) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return out;
  };
  // No section without keys can occur in the model: a section is created together with a key, and
  // keys disappear only with their whole section.
  auto bytes = [&] {
    std::string out;
    for (const auto& m : model) {
      out += "[" + m.name + "]\n";
      for (const auto& [k, v] : m.keys) out += k + "=" + v + "\n";
    }
    return out;
  };

  // The fixed seed gives the same sequence in each run, so a step number in a failure can be
  // reached again. Taking remainders of the raw numbers avoids the standard distributions, whose
  // results differ between libraries.
  std::mt19937 r(7);
  TIniFile ini("t.ini");
  for (int step = 0; step < 20000; ++step) {
    // The name ends in a digit, and the character codes of digits are odd for odd digits. So sec17
    // draws from 5 keys and sec18 from 100, and a section keeps its range through the whole run.
    const std::string section = spell(r, "sec" + std::to_string(r() % 60));
    // Half the sections hold a few keys, the others up to a hundred.
    const int keyRange = (section.back() % 2) ? 5 : 100;
    const std::string key = spell(r, "key" + std::to_string(r() % keyRange));
    // Of the values 0 to 99, the first 60 write, the next 3 erase and the other 37 read. Erases
    // are rare so that the long sections have time to fill.
    const int op = static_cast<int>(r() % 100);
    ModelSection* m = findSection(section);
    if (op < 60) {
      // The step number makes each written value unique, so a read that returns an older value is
      // noticed.
      const std::string value = "v" + std::to_string(step);
      ini.WriteString(section, key, value);
      // A missing section is created with the spelling of this write. The pointer was null, so the
      // growing vector leaves no stale one behind, and it now leads to the new element.
      if (!m) m = &model.emplace_back(ModelSection{section, {}});
      auto k = std::find_if(m->keys.begin(), m->keys.end(),
                            [&](const auto& kv) { return lower(kv.first) == lower(key); });
      if (k != m->keys.end())
        k->second = value;
      else
        m->keys.emplace_back(key, value);
    } else if (op < 63) {
      ini.EraseSection(section);
      // The pointer's distance from the start of the storage is the index to erase; the sections
      // behind it move up in unchanged order, as in the file.
      if (m) model.erase(model.begin() + (m - model.data()));
    } else {
      // Written values begin with "v", so "-" can only mean that the key or its section is absent.
      std::string expected = "-";
      if (m)
        for (const auto& [k, v] : m->keys)
          if (lower(k) == lower(key)) expected = v;
      ASSERT_EQ(ini.ReadString(section, key, "-"), expected) << "step " << step;
      ASSERT_EQ(ini.SectionExists(section), m && !m->keys.empty()) << "step " << step;
    }
  }
  ini.UpdateFile();
  ASSERT_EQ(ReadAll(Dir.File("t.ini")), bytes());
  // The second accessor starts from the committed bytes and holds nothing of the first one's
  // state. Asking in lower case shows that the mixed spellings in the file are still found.
  TIniFile again("t.ini");
  for (const auto& m : model)
    for (const auto& [k, v] : m.keys) ASSERT_EQ(again.ReadString(lower(m.name), lower(k), "-"), v);
}

TEST_F(Ini, FileNameRule) {
  const std::string dir = GetWindowsDirectory();
  EXPECT_EQ(dir, Dir.Path().string() + "/");
  struct Case {
    std::string name, path;
  };
  // Only a leading "/" makes a path absolute. Drive letters and backslashes are plain characters
  // here, and ".." is joined on without being resolved.
  const Case cases[] = {
      {"users.INI", dir + "users.INI"},
      {"TenaxAll.INI", dir + "TenaxAll.INI"},
      // A relative path counts from the per-user folder too, never from the current folder.
      {"D:\\data\\users.INI", dir + "D:\\data\\users.INI"},
      {"D:users.INI", dir + "D:users.INI"},
      {"a\\b", dir + "a\\b"},
      {"sub/x.ini", dir + "sub/x.ini"},
      {"../x.INI", dir + "../x.INI"},
      {"/abs/x.ini", "/abs/x.ini"},
      {"", dir},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandIniFileName(c.name), c.path) << c.name;

  // The same rule for reading, writing and deleting.
  {
    TIniFile ini("users.INI");
    // There is no call of UpdateFile: the accessor commits when it goes out of scope at the end of
    // the block, and the read after it depends on that.
    ini.WriteString("s", "k", "v");
  }
  EXPECT_EQ(ReadAll(Dir.File("users.INI")), "[s]\nk=v\n");
  EXPECT_EQ(TIniFile("users.INI").ReadString("s", "k", ""), "v");
  // The accessor reports the name as it was given, not the expanded path.
  EXPECT_EQ(TIniFile("users.INI").FileName(), "users.INI");
  EXPECT_TRUE(DeleteIniFile("users.INI"));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("users.INI")));
  EXPECT_FALSE(DeleteIniFile("users.INI"));  // nothing to delete

  // A relative path, whatever the current folder is.
  TempDir elsewhere;
  const auto cwd = std::filesystem::current_path();
  // The current folder belongs to the whole process. It is set back before the checks, so that a
  // failing one cannot leave later tests in a temporary folder that is gone.
  std::filesystem::current_path(elsewhere.Path());
  {
    // The folder "sub" does not exist yet, so the commit has to create it under the per-user
    // folder.
    TIniFile ini("sub/users.INI");
    ini.WriteString("s", "k", "v");
  }
  std::filesystem::current_path(cwd);
  EXPECT_EQ(ReadAll(Dir.File("sub/users.INI")), "[s]\nk=v\n");
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
}

TEST_F(Ini, WindowsDirectoryIsPerUserAndMadeAtTheFirstWrite) {
  const char* oldXdg = getenv("XDG_CONFIG_HOME");
  // The text is copied because the pointer from getenv may become invalid with the next setenv;
  // later the pointer serves only to tell whether the variable was set.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  // An empty override means none, so the calls below take the folder from the environment, which
  // is read anew each time.
  SetWindowsDirectory("");
  setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
  EXPECT_EQ(GetWindowsDirectory(), "/x/cfg/tenax/");
  setenv("XDG_CONFIG_HOME", "/x/cfg/", 1);
  EXPECT_EQ(GetWindowsDirectory(), "/x/cfg/tenax/");
  setenv("HOME", "/h", 1);
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(GetWindowsDirectory(), "/h/.config/tenax/");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(GetWindowsDirectory(), "/h/.config/tenax/");
  // With an override the environment no longer counts, and the missing slash at the end is added.
  SetWindowsDirectory("/else/where");
  EXPECT_EQ(GetWindowsDirectory(), "/else/where/");
  setenv("HOME", savedHome.c_str(), 1);
  if (oldXdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);

  // Neither of the two levels exists yet, so the write further down shows that the commit creates
  // the whole chain of folders.
  const std::string cfg = Dir.File("cfg/nested");
  SetWindowsDirectory(cfg);
  {
    TIniFile ini("a.ini");
    EXPECT_EQ(ini.ReadString("s", "k", "none"), "none");
    EXPECT_TRUE(ini.SectionExists("s") == false);
  }
  EXPECT_FALSE(std::filesystem::exists(cfg));  // reading makes nothing
  {
    TIniFile ini("a.ini");
    ini.WriteString("s", "k", "v");
  }
  EXPECT_EQ(ReadAll(cfg + "/a.ini"), "[s]\nk=v\n");
}

}  // namespace
