// Restores from state files and master files that are garbage never crash or hang: they restore
// what they can, record what they could not in ErrorDetail, and the next save leaves a clean
// file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "StateForm.h"
#include "TestSupport.h"

namespace {

constexpr int kSaved = 7;  // the generation the good file holds

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

// Replaces the first "Key=..." line of [Section] in Text by "Key=Value".
std::string WithValue(std::string text, const std::string& section, const std::string& key,
                      const std::string& value) {
  const size_t at = text.find("[" + section + "]\n");
  const size_t line = text.find("\n" + key + "=", at);
  const size_t end = text.find('\n', line + 1);
  return text.replace(line + 1, end - line - 1, key + "=" + value);
}

struct BadFiles : ::testing::Test {
  TempDir dir;
  std::string good;        // the state file of generation kSaved
  std::string goodMaster;  // the master file of the same save

  BadFiles() {
    SetWindowsDirectory(dir.Path().string());
    StateForm f;
    f.Panel().SetMasterFileName("Master.INI");
    f.SetGeneration(kSaved);
    AddUsers(f);
    f.Panel().SaveMaster();
    f.Panel().SaveConfig();
    good = ReadAll(State());
    goodMaster = ReadAll(Master());
  }
  ~BadFiles() override { SetWindowsDirectory(""); }

  static void AddUsers(StateForm& f) {
    f.Panel().AddUser("Ann", "TenaxAll.INI");
    f.Panel().AddUser("Bob", "Bob.INI");
    f.Panel().SetUserIndex(0);
  }
  std::filesystem::path State() const { return dir.Path() / "TenaxAll.INI"; }
  std::filesystem::path Master() const { return dir.Path() / "Master.INI"; }

  // The next save leaves exactly what a save into an empty folder leaves (the side file's number
  // aside: one left by an earlier save is not taken over). A damaged file (Damaged: its bytes)
  // is kept beside it first, and the save says so.
  void ExpectCleanSave(StateForm& f, const std::string* Damaged) {
    const std::filesystem::path copy = State().string() + ".damaged";
    ASSERT_TRUE(f.Panel().SaveConfig()) << f.Panel().ErrorDetail();
    if (Damaged) {
      EXPECT_EQ(f.Panel().ErrorDetail(),
                "TenaxAll.INI was damaged: kept as " + copy.string() + ";   ");
      EXPECT_TRUE(ReadAll(copy) == *Damaged) << "the damaged file was not kept as it was";
    } else {
      EXPECT_EQ(f.Panel().ErrorDetail(), "");
      EXPECT_FALSE(std::filesystem::exists(copy));
    }
    std::string after = ReadAll(State());
    const std::string side =
        TIniFile("TenaxAll.INI").ReadString("Form1\\RichEdit1", "SAVEFILE", "");
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      if (e.path().filename() != "Master.INI") std::filesystem::remove_all(e.path());
    ASSERT_TRUE(f.Panel().SaveConfig());
    const std::string fresh =
        TIniFile("TenaxAll.INI").ReadString("Form1\\RichEdit1", "SAVEFILE", "");
    for (size_t at = 0; !side.empty() && (at = after.find(side, at)) != std::string::npos;
         at += fresh.size())
      after.replace(at, side.size(), fresh);
    // The records of side files to remove (the replaced one) are the save's own.
    EXPECT_TRUE(WithoutSideFileNames(after, false) == WithoutSideFileNames(ReadAll(State()), false))
        << "the save kept something of the bad file";
  }
};

struct StateCase {
  const char* Name;
  std::function<void(const BadFiles&)> Write;  // writes the bad state file
  int Generation;                              // what the restore leaves (0: design values)
  std::string ErrorDetail;                     // "*" for any; the folder's path is $
  bool Damaged = false;                        // no INI text: kept aside by the next save
};

std::string Expand(std::string s, const std::string& dir) {
  for (size_t at; (at = s.find('$')) != std::string::npos;) s.replace(at, 1, dir);
  return s;
}

void WriteBig(const std::filesystem::path& file, const std::string& head, size_t total,
              const std::string& filler) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << head;
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += filler;
  for (size_t written = head.size(); written < total; written += chunk.size()) out << chunk;
}

}  // namespace

TEST_F(BadFiles, StateFiles) {
  const std::string notSaved = "Not SavedNo. Errors : 0.  ";
  const std::string side = "Form1\\RichEdit1";
  const StateCase cases[] = {
      {"random bytes", [](const BadFiles& t) { WriteAll(t.State(), RandomBytes(1 << 20, 1)); }, 0,
       notSaved, true},
      {"a binary file",
       [](const BadFiles& t) { WriteAll(t.State(), ReadAll("/proc/self/exe").substr(0, 4 << 20)); },
       0, notSaved, true},
      {"a good file with random bytes after it",
       [](const BadFiles& t) { WriteAll(t.State(), t.good + RandomBytes(1 << 20, 2)); }, kSaved, "",
       true},
      {"100 MB: a good file padded with lines",
       [](const BadFiles& t) { WriteBig(t.State(), t.good, 100u << 20, "junk=line\n"); }, 0,
       "Error Opening File: TenaxAll.INI is not read: larger than 32 MiBNo. Errors : 1.  ", true},
      {"millions of empty lines",
       [](const BadFiles& t) { WriteBig(t.State(), t.good, 3u << 20, "\n"); }, 0,
       "Error Opening File: TenaxAll.INI is not read: more than 2000000 linesNo. Errors : 1.  ",
       true},
      {"hundreds of thousands of sections",
       [](const BadFiles& t) { WriteBig(t.State(), t.good, 3u << 20, "[s]\n"); }, 0,
       "Error Opening File: TenaxAll.INI is not read: more than 500000 sectionsNo. Errors : 1.  ",
       true},
      {"lines of a megabyte",
       [](const BadFiles& t) {
         const std::string mega(1 << 20, 'x');
         WriteAll(t.State(), mega + "\n" + WithValue(t.good, "Form1\\Memo1", "LINE3", mega) + "[" +
                                 mega + "]\n" + mega + "=" + mega + "\n");
       },
       -1, ""},
      {"thousands of duplicate sections",
       [](const BadFiles& t) {
         std::string dups;
         for (int i = 0; i < 5000; ++i)
           dups += "[form1\\EDIT1]\nSAVED=1\nTEXT=dup\n[Form1]\nSAVED=0\n";
         WriteAll(t.State(), t.good + dups);
       },
       kSaved, ""},
      {"values that are no numbers",
       [](const BadFiles& t) {
         std::string s = t.good;
         for (const auto& [section, key] :
              std::vector<std::pair<std::string, std::string>>{{"Form1\\Memo1", "COUNT"},
                                                               {"Form1\\ComboBox1", "ITEMINDEX"},
                                                               {"Form1\\StringGrid1", "COLCOUNT"},
                                                               {"Form1\\StringGrid1", "ROWCOUNT"},
                                                               {"Form1\\ListBox1", "SELCOUNT"},
                                                               {"Form1\\ListBox2", "ITEMINDEX"},
                                                               {"Form1\\Edit1\\Font", "HEIGHT"},
                                                               {"Form1\\Edit1", "COLOR"}})
           s = WithValue(s, section, key, "12abc");
         WriteAll(t.State(), s);
       },
       -1, ""},
      {"SAVEFILE naming a folder",
       [](const BadFiles& t) {
         WriteAll(t.State(), WithValue(t.good, "Form1\\RichEdit1", "SAVEFILE", t.dir.Path()));
       },
       -1,
       "Exception: Side file refused: $ is not in the folder of TenaxAll.INI;   No. Errors : 1.  "},
      {"SAVEFILE naming a missing file",
       [](const BadFiles& t) {
         WriteAll(t.State(),
                  WithValue(t.good, "Form1\\RichEdit1", "SAVEFILE", t.dir.File("gone.rtf")));
       },
       -1,
       "Exception: Cannot open file $/gone.rtf (No such file or directory);   No. Errors : 1.  "},
      {"SAVEFILE naming a device that never ends",
       [](const BadFiles& t) {
         WriteAll(t.State(), WithValue(t.good, "Form1\\RichEdit1", "SAVEFILE", "/dev/zero"));
       },
       -1,
       "Exception: Side file refused: /dev/zero is not in the folder of TenaxAll.INI;   "
       "No. Errors : 1.  "},
      {"SAVEFILE naming a pipe nobody writes",
       [](const BadFiles& t) {
         mkfifo((t.dir.Path() / "fifo").c_str(), 0600);
         WriteAll(t.State(), WithValue(t.good, "Form1\\RichEdit1", "SAVEFILE", t.dir.File("fifo")));
       },
       -1, "Exception: Cannot open file $/fifo (Not a regular file);   No. Errors : 1.  "},
      {"huge counts",
       [](const BadFiles& t) {
         std::string s = WithValue(t.good, "Form1\\Memo1", "COUNT", "2147483647");
         s = WithValue(s, "Form1\\ListBox1", "SELCOUNT", "2147483647");
         s = WithValue(s, "Form1\\StringGrid1", "COLCOUNT", "2147483647");
         WriteAll(t.State(), s);
       },
       -1,
       "Exception: The COUNT of Form1\\Memo1 is out of range: 2147483647;   "
       "Exception: Grid too large for operation;   "
       "Exception: The SELCOUNT of Form1\\ListBox1 is out of range: 2147483647;   "
       "No. Errors : 3.  "},
      {"a huge row count",
       [](const BadFiles& t) {
         WriteAll(t.State(), WithValue(t.good, "Form1\\StringGrid1", "ROWCOUNT", "0x7FFFFFFF"));
       },
       -1, "Exception: Grid too large for operation;   No. Errors : 1.  "},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      if (e.path().filename() != "Master.INI" && e.path().extension() != ".rtf")
        std::filesystem::remove_all(e.path());
    c.Write(*this);
    const std::string written = ReadAll(State());
    StateForm f;
    // Whatever the file, the restore comes back with a record.
    f.Panel().LoadConfig();
    const std::string expected = Expand(c.ErrorDetail, dir.Path().string());
    if (c.ErrorDetail == "*")
      EXPECT_NE(f.Panel().ErrorDetail(), "");
    else
      EXPECT_EQ(f.Panel().ErrorDetail(), expected);
    if (c.Generation >= 0) {
      EXPECT_EQ(f.Generation(), c.Generation);
    }
    ExpectCleanSave(f, c.Damaged ? &written : nullptr);
    std::filesystem::remove(State());
  }
}

// What each damaged file gives back, where a case restores part of the form.
TEST_F(BadFiles, RestoreWhatTheyCan) {
  {
    // A line of a megabyte reads as its first 1023 characters; the rest of the file is there.
    WriteAll(State(), WithValue(good, "Form1\\Memo1", "LINE3", std::string(1 << 20, 'y')));
    StateForm f;
    f.Panel().LoadConfig();
    EXPECT_EQ(f.Memo->Lines().Get(2), std::string(1023, 'y'));
    EXPECT_EQ(f.Edit->Text(), "gen 7");
    EXPECT_EQ(f.Grid->Cells(3, 3), "gen 7 3,3");
  }
  {
    // Bytes that are no UTF-8 count as characters too: at most 1023 of them come back.
    WriteAll(State(), WithValue(good, "Form1\\Edit1", "TEXT", "a" + std::string(1 << 20, '\x80')));
    StateForm f;
    f.Panel().LoadConfig();
    EXPECT_EQ(f.Edit->Text().size(), 1 + 1022 * std::string("\uFFFD").size());
  }
  {
    // No numbers: the readers' defaults (an empty memo, no selection, a 1 x 1 grid).
    std::string s = WithValue(good, "Form1\\Memo1", "COUNT", "many");
    s = WithValue(s, "Form1\\ListBox1", "SELCOUNT", "1O");
    s = WithValue(s, "Form1\\StringGrid1", "COLCOUNT", "four");
    WriteAll(State(), s);
    StateForm f;
    f.SetGeneration(3);
    EXPECT_TRUE(f.Panel().LoadConfig());
    EXPECT_EQ(f.Memo->Lines().Count(), 0);
    EXPECT_EQ(f.Multi->SelCount(), 0);
    EXPECT_EQ(f.Grid->ColCount(), 1);
    EXPECT_EQ(f.Edit->Text(), "gen 7");
  }
  {
    // Huge counts: the memo and the list are left as they were, as is the grid with its size
    // and cells; the others are restored.
    std::string s = WithValue(good, "Form1\\Memo1", "COUNT", "2147483647");
    s = WithValue(s, "Form1\\ListBox1", "SELCOUNT", "2147483647");
    s = WithValue(s, "Form1\\StringGrid1", "ROWCOUNT", "99999999");
    WriteAll(State(), s);
    StateForm f;
    f.SetGeneration(5);
    EXPECT_FALSE(f.Panel().LoadConfig());
    EXPECT_EQ(f.Memo->Lines().Count(), 20);
    EXPECT_EQ(f.Memo->Lines().Get(19), "gen 5 line 19");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(f.Multi->Selected(i), (i + 5) % 3 == 0) << i;
    EXPECT_EQ(f.Grid->RowCount(), 4);
    EXPECT_EQ(f.Grid->Cells(1, 1), "gen 5 1,1");
    EXPECT_EQ(f.Edit->Text(), "gen 7");
  }
  {
    // With raiseExceptions, the first failure reaches the caller; what came before it stays.
    WriteAll(State(), WithValue(good, "Form1\\Memo1", "COUNT", "2147483647"));
    StateForm f(true);
    EXPECT_THROW(f.Panel().LoadConfig(), Exception);
    EXPECT_EQ(f.Edit->Text(), "gen 7");
    EXPECT_EQ(f.Memo->Lines().Count(), 20);
  }
  {
    // A state file too large to be read: with raiseExceptions the restore says so at once.
    WriteBig(State(), good, 40u << 20, "k=v\n");
    StateForm f(true);
    EXPECT_THROW(f.Panel().LoadConfig(), EIniFileDamaged);
    EXPECT_THROW(f.Panel().LoadFormConfig("TenaxAll.INI", &f.Form(), false), EIniFileDamaged);
    // Every writer replaces it: the dialogs' save (which erases nothing) too.
    EXPECT_TRUE(f.Panel().SaveDialogsConfig(true));
    EXPECT_LT(std::filesystem::file_size(State()), 100u);
    WriteBig(State(), good, 40u << 20, "k=v\n");
    f.Panel().SetLongMemory(true);
    f.SetGeneration(2);
    EXPECT_TRUE(f.Panel().SaveConfig());
    StateForm back;
    EXPECT_TRUE(back.Panel().LoadConfig()) << back.Panel().ErrorDetail();
    EXPECT_EQ(back.Generation(), 2);
  }
}

TEST_F(BadFiles, MasterFiles) {
  struct MasterCase {
    const char* Name;
    std::function<std::string(const BadFiles&)> Bytes;
    std::vector<std::string> Names;  // the user names LoadMaster leaves
    int UserIndex;
    std::string ErrorDetail;
  };
  const std::string p = "Form1\\TenaxPanel1";
  const std::vector<std::string> before = {"Ann", "Bob"};  // what the form had
  const MasterCase cases[] = {
      {"random bytes", [](const BadFiles&) { return RandomBytes(1 << 20, 3); }, before, 0, ""},
      {"a binary file",
       [](const BadFiles&) { return ReadAll("/proc/self/exe").substr(0, 4 << 20); }, before, 0, ""},
      {"a USERINDEX of 2^31",
       [&](const BadFiles& t) { return WithValue(t.goodMaster, p, "USERINDEX", "2147483648"); },
       before, 0, ""},
      {"the largest USERINDEX",
       [&](const BadFiles& t) { return WithValue(t.goodMaster, p, "USERINDEX", "2147483647"); },
       before, 2147483647, ""},
      {"huge counts",
       [&](const BadFiles& t) {
         return WithValue(WithValue(t.goodMaster, p + "\\USERNAMES", "COUNT", "2147483647"),
                          p + "\\USERINIFILENAMES", "COUNT", "$7FFFFFFF");
       },
       before, 0, ""},
      {"a count that is no number",
       [&](const BadFiles& t) { return WithValue(t.goodMaster, p + "\\USERNAMES", "COUNT", "2x"); },
       {},
       0,
       ""},
      {"duplicate sections",
       [&](const BadFiles& t) {
         std::string dups;
         for (int i = 0; i < 3000; ++i) dups += "[" + p + "\\USERNAMES]\nCOUNT=1\nLINE1=Dup\n";
         return t.goodMaster + dups;
       },
       before, 0, ""},
  };
  for (const MasterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteAll(Master(), c.Bytes(*this));
    StateForm f;
    f.Panel().SetMasterFileName("Master.INI");
    AddUsers(f);
    f.Panel().LoadMaster();
    EXPECT_EQ(f.Panel().ErrorDetail(), c.ErrorDetail);
    EXPECT_EQ(f.Panel().UserNames().ToVector(), c.Names);
    EXPECT_EQ(f.Panel().UserIndex(), c.UserIndex);
    // A user selection on that, and the next save writes the panel's sections whole.
    {
      TScriptedResponder responder;
      responder.OnShowModal = [](TCustomForm&) { return mrCancel; };
      f.Panel().SelectUser();
    }
    f.Panel().SaveMaster();
    StateForm back;
    back.Panel().SetMasterFileName("Master.INI");
    back.Panel().LoadMaster();
    EXPECT_EQ(back.Panel().UserNames().ToVector(), c.Names);
    EXPECT_EQ(back.Panel().UserIndex(), c.UserIndex);
    EXPECT_EQ(back.Panel().INIFileName(), f.Panel().INIFileName());
  }

  // Too large to be read: LoadMaster records it and changes nothing; SaveMaster replaces it.
  WriteBig(Master(), goodMaster, 100u << 20, "[Form2\\TenaxPanel1]\nSAVED=1\n");
  StateForm f;
  f.Panel().SetMasterFileName("Master.INI");
  AddUsers(f);
  f.Panel().LoadMaster();
  EXPECT_EQ(f.Panel().ErrorDetail(), "Error Opening File: Master.INI");
  EXPECT_EQ(f.Panel().UserNames().ToVector(), before);
  f.Panel().SaveMaster();
  EXPECT_LT(std::filesystem::file_size(Master()), 1000u);
  StateForm back;
  back.Panel().SetMasterFileName("Master.INI");
  back.Panel().LoadMaster();
  EXPECT_EQ(back.Panel().UserNames().ToVector(), before);
}

// The accessor's limits: a file beyond them reads as empty, Open says why, and the first write
// replaces it whole; a file at the limits is read. A cleared file is written as a new one.
TEST(DamagedIniFile, ReadsAsEmptyAndTheFirstWriteReplacesIt) {
  TempDir dir;
  const std::string path = dir.File("t.ini");
  auto sections = [](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += "[s" + std::to_string(i) + "]\n";
    return s + "[last]\nk=v\n";
  };
  {
    WriteAll(path, sections(MaxIniFileSections - 1));
    TIniFile ini(path);
    EXPECT_NO_THROW(ini.Open());
    EXPECT_EQ(ini.ReadString("last", "k", ""), "v");
  }
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Why;
  } cases[] = {
      {"too many sections", sections(MaxIniFileSections), "more than 500000 sections"},
      {"too many lines", std::string(MaxIniFileLines, '\n') + "[last]\nk=v\n",
       "more than 2000000 lines"},
      {"too large", "[last]\nk=v\n" + std::string(MaxIniFileBytes, 'x'), "larger than 32 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteAll(path, c.Bytes);
    {
      TIniFile ini(path);
      try {
        ini.Open();
        ADD_FAILURE() << "opened";
      } catch (const EIniFileDamaged& e) {
        EXPECT_EQ(e.Message(), path + " is not read: " + c.Why);
      }
      EXPECT_EQ(ini.ReadString("last", "k", "none"), "none");
      EXPECT_FALSE(ini.ValueExists("last", "k"));
    }
    EXPECT_EQ(ReadAll(path).size(), c.Bytes.size()) << "reading changed the file";
    {
      TIniFile ini(path);
      ini.WriteString("new", "k", "1");
      EXPECT_EQ(ini.DamagedCopy(), path + ".damaged");
    }
    EXPECT_EQ(ReadAll(path), "[new]\nk=1\n");
    // Kept aside first, the newest damaged file only; the clean file it became is not.
    EXPECT_TRUE(ReadAll(path + ".damaged") == c.Bytes);
    {
      TIniFile ini(path);
      ini.WriteString("new", "k", "2");
      EXPECT_EQ(ini.DamagedCopy(), "");
    }
    EXPECT_TRUE(ReadAll(path + ".damaged") == c.Bytes);
  }

  // What Clear replaces is thrown away with its line ends and its byte-order mark.
  WriteAll(path, "\xEF\xBB\xBF[a]\r\nx=1\r\n");
  {
    TIniFile ini(path);
    ini.Clear();
    ini.WriteString("b", "y", "2");
  }
  EXPECT_EQ(ReadAll(path), "[b]\ny=2\n");
}

// The restore fuzz target's seeds and the inputs it once failed on (crafted font blocks among
// them) restore, save and restore again without a failure, in every build.
TEST(RestoreCorpus, EveryInputRestoresSavesAndRestoresAgain) {
  TempDir dir;
  SetWindowsDirectory(dir.Path().string());
  int inputs = 0;
  for (const auto& e : std::filesystem::directory_iterator(RESTORE_CORPUS_DIR)) {
    SCOPED_TRACE(e.path().filename().string());
    EXPECT_EQ(RestoreSaveRestore(ReadAll(e.path())), "");
    ++inputs;
  }
  EXPECT_GE(inputs, 6);
  SetWindowsDirectory("");
}
