// The exact value format: whatever a value holds comes back, and nothing breaks the file.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "KeeperFixture.h"
#include "state/StateRules.h"

namespace {

namespace st = Tenax::state;

// The name becomes the test's suffix, so names must still differ once other characters are
// replaced by underscores. The value holds UTF-8 bytes.
struct EncodingCase {
  const char* name;
  std::string value;
};

std::vector<EncodingCase> Values() {
  std::string allControls;
  // Starts at 1, so a NUL byte is not among the cases; 0x7f lies outside the range and is added
  // after the loop.
  for (int c = 1; c < 0x20; ++c) allControls += static_cast<char>(c);
  allControls += '\x7f';
  std::string longUnicode;
  // Each round adds 2 + 3 + 4 + 1 = 10 bytes, 7000 in all, so the value needs several pieces and
  // mixes character widths with a backslash that must be escaped.
  for (int i = 0; i < 700; ++i)
    longUnicode += "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\\";  // é中😀 backslash
  return {
      {"empty", ""},
      {"blanks at the ends", "  both ends\t "},
      {"only blanks", "   "},
      {"double quotes around", "\"quoted\""},
      {"single quotes around", "'quoted'"},
      {"one quote", "\""},
      {"line breaks", "one\ntwo\r\nthree\rfour\n"},
      {"structure characters", "=[Section]\n[x]\n;comment\nkey=value"},
      {"backslash escapes as text", "\\n is not a line break, \\x41 is not A, \\"},
      {"control characters", allControls},
      {"unicode", "\xc3\xa9t\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 \xe2\x80\x8f"},
      {"longer than a line's 1023 characters", std::string(5000, 'x') + "end"},
      {"long with escapes at every cut", std::string(3000, '\n')},
      {"long unicode", longUnicode},
  };
}

class Encoding : public KeeperTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(Encoding, RoundTripsThroughTheFile) {
  const std::string& v = GetParam().value;
  const std::string file = File("values.ini");
  {
    TIniFile ini(file);
    st::ExactFormat().Write(ini, "S", "KEY", v);
    ini.WriteString("S", "AFTER", "still here");
    ini.UpdateFile();
  }
  // A second object reads the values back from disk, not from the memory of the one that wrote
  // them.
  TIniFile ini(file);
  EXPECT_EQ(st::ExactFormat().Read(ini, "S", "KEY"), v);
  // Nothing in the value made a line, key or section of its own.
  EXPECT_EQ(ini.ReadString("S", "AFTER", ""), "still here");
  EXPECT_FALSE(ini.SectionExists("Section"));
  EXPECT_FALSE(ini.SectionExists("x"));
  // One line per piece: the section, the pieces, AFTER.
  int pieces = 1;
  while (ini.ValueExists("S", "KEY#" + std::to_string(pieces + 1))) ++pieces;
  const std::string bytes = ReadAll(file);
  // The first piece has the bare key, so counting starts at 1 and probes KEY#2 first. The 5003
  // plain characters take 6 pieces, hence 8 line feeds; a raw line break in the value would raise
  // the count.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2 + pieces) << bytes.substr(0, 200);
}

TEST_P(Encoding, RoundTripsThroughWidgets) {
  const QString v = QString::fromStdString(GetParam().value);
  QWidget w1;
  auto* line = new QLineEdit(&w1);
  line->setObjectName("line");
  auto* plain = new QPlainTextEdit(&w1);
  plain->setObjectName("plain");
  line->setText(v);
  plain->setPlainText(v);
  // The expected texts are read back from the widgets because a plain text edit normalises line
  // breaks: "\r\n" does not come back as given.
  const QString lineText = line->text(), plainText = plain->toPlainText();
  {
    Tenax::Keeper k(&w1, "enc", Options());
    ASSERT_TRUE(k.save());
  }
  QWidget w2;
  auto* line2 = new QLineEdit(&w2);
  line2->setObjectName("line");
  auto* plain2 = new QPlainTextEdit(&w2);
  plain2->setObjectName("plain");
  // Constructing the keeper restores the values, so the widgets must already exist under their
  // saved names.
  Tenax::Keeper k(&w2, "enc", Options());
  EXPECT_EQ(line2->text(), lineText);
  EXPECT_EQ(plain2->toPlainText(), plainText);
}

INSTANTIATE_TEST_SUITE_P(Values, Encoding, ::testing::ValuesIn(Values()), [](const auto& info) {
  std::string n = info.param.name;
  // Test names may not hold blanks or punctuation. The cast keeps a negative char out of isalnum,
  // where it would be undefined.
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

TEST(ExactFormat, WritesReadableLines) {
  struct {
    std::string value, written;
  } cases[] = {
      {"plain", "plain"},
      {" a ", " a "},
      {"a\\b", "a\\\\b"},
      {"1\n2\r3\t4", "1\\n2\\r3\\t4"},
      {std::string("\x01\x7f", 2), "\\x01\\x7F"},
      {"\"=[;", "\"=[;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(st::Escape(c.value), c.written);
    EXPECT_EQ(st::Unescape(c.written), c.value);
  }
}

TEST(ExactFormat, RefusesWhatItNeverWrites) {
  // In turn: a lone backslash, an unknown escape, one hex digit, two that are not hex, and none.
  for (const char* bad : {"a\\", "\\q", "\\x4", "\\xZZ", "\\x"})
    EXPECT_THROW(st::Unescape(bad), st::EStateValue) << bad;
}

TEST_F(KeeperTest, ALongValueContinuesUnderNumberedKeys) {
  const std::string file = File("long.ini");
  {
    TIniFile ini(file);
    st::ExactFormat().Write(ini, "S", "TEXT", std::string(2500, 'y'));
    ini.UpdateFile();
  }
  TIniFile ini(file);
  // No 'y' needs escaping, so 2500 characters split as 1000 + 1000 + 500, with numbering from 2.
  EXPECT_EQ(ini.ReadString("S", "TEXT", "").size(), 1000u);
  EXPECT_EQ(ini.ReadString("S", "TEXT#2", "").size(), 1000u);
  EXPECT_EQ(ini.ReadString("S", "TEXT#3", "").size(), 500u);
  EXPECT_FALSE(ini.ValueExists("S", "TEXT#4"));
}

}  // namespace
