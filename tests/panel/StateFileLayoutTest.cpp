// The state file's layout, byte for byte where it matters.
#include "PanelFixture.h"

using StateFileLayout = PanelFixture;

TEST_F(StateFileLayout, WorkedExampleComesOutByteForByte) {
  auto* edit = Add<TEdit>(panel, "Edit1");
  edit->SetText("Edit1");
  auto* check = Add<TCheckBox>(panel, "CheckBox2");
  check->SetCaption("CheckBox2");
  panel->SetLongMemory(false);
  EXPECT_TRUE(panel->SaveConfig());
  EXPECT_EQ(panel->ErrorDetail(), "");
  EXPECT_EQ(StateFile(),
            "[Form1]\n"
            "SAVED=1\n"
            "[Form1\\Edit1]\n"
            "SAVED=1\n"
            "TEXT=Edit1\n"
            "CAPTION=Edit1\n"
            "VISIBLE=1\n"
            "ENABLED=1\n"
            "COLOR=-2147483643\n"
            "[Form1\\Edit1\\Font]\n"
            "COLOR=-2147483640\n"
            "HEIGHT=-11\n"
            "PIXELSPERINCH=96\n"
            "SIZE=8\n"
            "NAME=MS Sans Serif\n"
            "PITCH=Default\n"
            "[Form1\\CheckBox2]\n"
            "SAVED=1\n"
            "TEXT=CheckBox2\n"
            "CAPTION=CheckBox2\n"
            "VISIBLE=1\n"
            "ENABLED=1\n"
            "COLOR=-2147483633\n"
            "STATE=CbUnchecked\n"
            "[Form1\\CheckBox2\\Font]\n"
            "COLOR=-2147483640\n"
            "HEIGHT=-11\n"
            "PIXELSPERINCH=96\n"
            "SIZE=8\n"
            "NAME=MS Sans Serif\n"
            "PITCH=Default\n");
}

// --- fonts ---

TEST(FontBlock, WrittenInOrderWithOnlyTheStylesPresentAndReadBack) {
  TempDir dir;
  TIniFile ini(dir.File("f.ini"));
  TFont font;
  font.SetName("Courier New");
  font.SetSize(12);
  font.SetColor(clNavy);
  font.SetPitch(fpFixed);
  font.SetStyle({fsBold, fsItalic, fsUnderline, fsStrikeOut});
  WriteFontToIni("R\\C", font, ini);
  ini.UpdateFile();
  EXPECT_EQ(PanelFixture::SectionLines(ReadAll(dir.File("f.ini")), "R\\C\\Font"),
            (std::vector<std::string>{"COLOR=8388608", "HEIGHT=-16", "PIXELSPERINCH=96", "SIZE=12",
                                      "NAME=Courier New", "PITCH=Fixed", "BOLD=1", "UNDERLINE=1",
                                      "STRIKEOUT=1", "ITALIC=1"}));
  TFont back;
  ReadFontFromIni("R\\C", back, ini);
  EXPECT_TRUE(back == font);

  // A style that goes leaves no key behind.
  font.SetStyle({fsItalic});
  font.SetPitch(fpVariable);
  WriteFontToIni("R\\C", font, ini);
  ini.UpdateFile();
  EXPECT_EQ(PanelFixture::SectionLines(ReadAll(dir.File("f.ini")), "R\\C\\Font"),
            (std::vector<std::string>{"COLOR=8388608", "HEIGHT=-16", "PIXELSPERINCH=96", "SIZE=12",
                                      "NAME=Courier New", "PITCH=Variable", "ITALIC=1"}));
}

TEST(FontBlock, ReaderDefaults) {
  TempDir dir;
  WriteAll(dir.File("f.ini"),
           "[A\\Font]\nSIZE=8\nPIXELSPERINCH=96\n"
           "[B\\Font]\nNAME=Arial\nPITCH=fixed\nBOLD=2\nITALIC=x\n"
           "[C\\Font]\nNAME=Arial\nPITCH=Variable\nHEIGHT=-20\n");
  TIniFile ini(dir.File("f.ini"));
  TFont a;
  ReadFontFromIni("A", a, ini);
  EXPECT_EQ(a.Height(), -11);
  EXPECT_EQ(a.Name(), "Error");
  EXPECT_EQ(a.Color(), 0);
  TFont none;  // no section at all: the defaults alone
  none.SetStyle({fsBold});
  none.SetPitch(fpFixed);
  ReadFontFromIni("Missing", none, ini);
  EXPECT_EQ(none.Height(), -46);
  EXPECT_EQ(none.PixelsPerInch(), 100);
  EXPECT_EQ(none.Name(), "Error");
  EXPECT_EQ(none.Pitch(), fpDefault);
  EXPECT_TRUE(none.Style().Empty());
  TFont b;
  ReadFontFromIni("B", b, ini);
  EXPECT_EQ(b.Pitch(), fpDefault);  // words are compared exactly
  EXPECT_EQ(b.Style(), (TFontStyles{fsBold}));
  TFont c;
  ReadFontFromIni("C", c, ini);
  EXPECT_EQ(c.Pitch(), fpVariable);
  EXPECT_EQ(c.Height(), -46);  // SIZE decides the height, whatever HEIGHT said
}

// A number no font can hold (its arithmetic would overflow or divide by zero) reads as missing:
// the key's default takes its place, and no height beyond a font's reach is ever set, not even
// for a moment before SIZE sets the final one.
TEST(FontBlock, NumbersNoFontCanHoldReadAsMissing) {
  struct Case {
    const char* Keys;
    int PixelsPerInch, Height;
  };
  const Case cases[] = {
      {"SIZE=-2147483648\nPIXELSPERINCH=72\n", 72, -33},
      {"SIZE=2147483647\nPIXELSPERINCH=2147483647\nHEIGHT=2147483647\n", 100, -46},
      {"SIZE=12\nPIXELSPERINCH=0\n", 100, -17},
      {"SIZE=12\nPIXELSPERINCH=-96\n", 100, -17},
      {"HEIGHT=-2147483648\nSIZE=8\nPIXELSPERINCH=96\n", 96, -11},
      // The edges: the largest size at the largest resolution, then one past each bound.
      {"SIZE=1638\nPIXELSPERINCH=2400\nHEIGHT=-54600\n", 2400, -54600},
      {"SIZE=-1638\nPIXELSPERINCH=24\n", 24, 546},
      {"SIZE=1639\nPIXELSPERINCH=2401\nHEIGHT=54601\n", 100, -46},
      {"SIZE=8\nPIXELSPERINCH=23\n", 100, -11},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    WriteAll(dir.File("f.ini"), std::string("[A\\Font]\n") + c.Keys);
    TIniFile ini(dir.File("f.ini"));
    TFont f;
    std::vector<int> heights;
    f.OnChange = [&] { heights.push_back(f.Height()); };
    ReadFontFromIni("A", f, ini);
    EXPECT_EQ(f.PixelsPerInch(), c.PixelsPerInch);
    EXPECT_EQ(f.Height(), c.Height);
    for (int h : heights) EXPECT_TRUE(TFont::SaneHeight(h)) << h;
  }
}

TEST_F(StateFileLayout, StyleKeysNeverOutliveTheStyleAndErrorFontsLeaveTheControlAlone) {
  auto* edit = Add<TEdit>(panel, "Edit1");
  edit->Font().SetStyle({fsBold});
  panel->SetLongMemory(true);
  ASSERT_TRUE(panel->SaveConfig());
  EXPECT_EQ(Key("Form1\\Edit1\\Font", "BOLD"), "1");
  edit->Font().SetStyle({});
  ASSERT_TRUE(panel->SaveConfig());
  EXPECT_EQ(Key("Form1\\Edit1\\Font", "BOLD"), "<none>");

  // A font block without NAME reads as "Error": the control's font stays as it is.
  panel->SetSaveFonts(true);
  SetStateFile("[Form1]\nSAVED=1\n[Form1\\Edit1]\nSAVED=1\n[Form1\\Edit1\\Font]\nSIZE=30\n");
  edit->Font().SetName("Arial");
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(edit->Font().Name(), "Arial");
  EXPECT_EQ(edit->Font().Size(), 8);
  // With a name, what the block lacks keeps the control's values.
  edit->Font().SetStyle({fsUnderline});
  SetStateFile("[Form1]\nSAVED=1\n[Form1\\Edit1]\nSAVED=1\n[Form1\\Edit1\\Font]\nNAME=Courier\n");
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(edit->Font().Name(), "Courier");
  EXPECT_TRUE(edit->Font().Style().Empty());
}

// --- side files of rich edits ---

TEST_F(StateFileLayout, SideFilesAreNumberedFromTheNamesAndReserved) {
  auto* first = Add<TRichEdit>(panel, "RichEdit1");
  auto* second = Add<TRichEdit>(panel, "Rx1");  // same first and last characters
  first->Lines().SetText("one");
  second->Lines().SetText("two");
  ASSERT_EQ(BaseNumber("Form1", "RichEdit1"), 104);
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  const std::string a = GetWindowsDir() + "Tenax104.rtf", b = GetWindowsDir() + "Tenax105.rtf";
  EXPECT_EQ(Key("Form1\\RichEdit1", "SAVEFILE"), a);
  EXPECT_EQ(Key("Form1\\Rx1", "SAVEFILE"), b);
  EXPECT_EQ(Section("Form1\\" + a), std::vector<std::string>{"SAVED=1"});
  EXPECT_EQ(Section("Form1\\" + b), std::vector<std::string>{"SAVED=1"});
  EXPECT_NE(ReadAll(a).find(" one\\par"), std::string::npos) << ReadAll(a);

  // The next save, with LongMemory too, writes each control's contents under a name not in
  // use, so that the state file and the side files it names change together; the files it
  // replaced go once the state file is committed. The save after it takes the first names again.
  panel->SetLongMemory(true);
  first->Lines().SetText("one again");
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  const std::string c = GetWindowsDir() + "Tenax106.rtf", d = GetWindowsDir() + "Tenax107.rtf";
  EXPECT_EQ(Key("Form1\\RichEdit1", "SAVEFILE"), c);
  EXPECT_EQ(Key("Form1\\Rx1", "SAVEFILE"), d);
  EXPECT_EQ(Section("Form1\\" + c), std::vector<std::string>{"SAVED=1"});
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_NE(ReadAll(c).find(" one again\\par"), std::string::npos) << ReadAll(c);
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  EXPECT_EQ(Key("Form1\\RichEdit1", "SAVEFILE"), a);
  EXPECT_EQ(Key("Form1\\Rx1", "SAVEFILE"), b);
  EXPECT_EQ(Section("Form1\\" + a), std::vector<std::string>{"SAVED=1"});
  EXPECT_FALSE(std::filesystem::exists(c));
  EXPECT_FALSE(std::filesystem::exists(d));
  first->Lines().Clear();
  second->Lines().Clear();
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(first->Lines().Text(), "one again\n");
  EXPECT_EQ(second->Lines().Text(), "two\n");
}

TEST_F(StateFileLayout, SideFileStemAndFolderComeFromTheStateFileName) {
  auto* rich = Add<TRichEdit>(panel, "RichEdit1");
  std::filesystem::create_directories(dir.Path() / "data");
  const std::string data = dir.File("data/");
  const struct {
    std::string IniName, SideFile;
  } cases[] = {
      {"ab.ini", GetWindowsDir() + "ab104.rtf"},
      {"users", GetWindowsDir() + "users104.rtf"},  // the setter makes it users.INI
      {"a.b.c.INI", GetWindowsDir() + "a104.rtf"},
      {"Abcdefgh.INI", GetWindowsDir() + "Abcde104.rtf"},
      {data + "users.INI", data + "users104.rtf"},
  };
  for (const auto& c : cases) {
    panel->SetINIFileName(c.IniName);
    ASSERT_TRUE(panel->SaveConfig()) << c.IniName << ": " << panel->ErrorDetail();
    TIniFile ini(panel->INIFileName());
    EXPECT_EQ(ini.ReadString("Form1\\RichEdit1", "SAVEFILE", ""), c.SideFile) << c.IniName;
    EXPECT_TRUE(std::filesystem::exists(c.SideFile)) << c.SideFile;
  }
  (void)rich;
}

TEST_F(StateFileLayout, NumbersRunPast999AndAllReservedGivesTheStemAlone) {
  Add<TRichEdit>(panel, "Hx(");  // base number 995
  ASSERT_EQ(BaseNumber("Form1", "Hx("), 995);
  panel->SetLongMemory(true);
  std::string reserved = "[Form1]\nSAVED=1\n";
  for (int n = 995; n < 1000; ++n)
    reserved += "[Form1\\" + GetWindowsDir() + "Tenax" + std::to_string(n) + ".rtf]\nSAVED=1\n";
  SetStateFile(reserved);
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  EXPECT_EQ(Key("Form1\\Hx(", "SAVEFILE"), GetWindowsDir() + "Tenax1000.rtf");

  // Every one of the 1000 candidates taken: a failure of that control, and nothing is written
  // anywhere else (the current folder least of all).
  for (int n = 1000; n < 1995; ++n)
    reserved += "[Form1\\" + GetWindowsDir() + "Tenax" + std::to_string(n) + ".rtf]\nSAVED=1\n";
  SetStateFile(reserved);
  TempDir elsewhere;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.Path());
  panel->SetraiseExceptions(false);
  const bool saved = panel->SaveConfig();
  std::filesystem::current_path(cwd);
  EXPECT_FALSE(saved);
  EXPECT_EQ(panel->ErrorDetail(), "Exception: No free side file for Hx(: " + GetWindowsDir() +
                                      "Tenax995.rtf and the 999 names after it are taken;   "
                                      "No. Errors : 1.  ");
  // The control keeps the side file of its last save, which the failed one does not remove.
  EXPECT_EQ(Key("Form1\\Hx(", "SAVEFILE"), GetWindowsDir() + "Tenax1000.rtf");
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Tenax"));
}

// Two users whose state files begin with the same five characters share the stem of their side
// files. Each keeps its own: a file of a candidate's name that exists belongs to someone else
// and is never taken, and each user's files alternate without piling up.
TEST_F(StateFileLayout, StateFilesWithOneStemKeepTheirOwnSideFiles) {
  auto* rich = Add<TRichEdit>(panel, "RichEdit1");
  const struct {
    const char* IniName;
    const char* Text;
  } users[] = {{"DayShift.INI", "day"}, {"DayShift2.INI", "late"}};
  for (int round = 0; round < 4; ++round) {
    for (const auto& u : users) {
      panel->SetINIFileName(u.IniName);
      panel->SetLongMemory(round % 2 == 1);  // the side file is found again either way
      rich->Lines().SetText(std::string(u.Text) + " " + std::to_string(round));
      ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
    }
    const std::string day = Key("Form1\\RichEdit1", "SAVEFILE", "DayShift.INI");
    const std::string late = Key("Form1\\RichEdit1", "SAVEFILE", "DayShift2.INI");
    EXPECT_NE(day, late);
    EXPECT_NE(ReadAll(day).find("day " + std::to_string(round)), std::string::npos) << day;
    EXPECT_NE(ReadAll(late).find("late " + std::to_string(round)), std::string::npos) << late;
    int sideFiles = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      sideFiles += e.path().extension() == ".rtf";
    EXPECT_EQ(sideFiles, 2) << "round " << round;
  }
  for (const auto& u : users) {
    panel->SetINIFileName(u.IniName);
    rich->Lines().Clear();
    ASSERT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
    EXPECT_EQ(rich->Lines().Text(), std::string(u.Text) + " 3\n");
  }
}
