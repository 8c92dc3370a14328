// Users: the setters that keep the user list, the current user and the state file in step, and
// the master file that keeps them across runs.
#include "PanelFixture.h"

namespace {

// The form gets a panel named TenaxUserName, and its caption is where the tests see the current
// user's name appear. It starts as "before", so a caption that was left alone can be told from one
// that was rewritten.
struct Users : PanelFixture {
  TPanel* names = nullptr;
  Users() {
    names = Add<TPanel>(form, "TenaxUserName");
    names->SetCaption("before");
  }
  // The order matters to callers: setting the files may already change INIFileName when the
  // current index points at a filled entry. A test that needs a certain name therefore sets it
  // after this call.
  void SetLists(const std::vector<std::string>& files, const std::vector<std::string>& people) {
    panel->SetUserINIFileNames(TStringList(files));
    panel->SetUserNames(TStringList(people));
  }
  std::vector<std::string> Files() const { return panel->UserINIFileNames().ToVector(); }
  std::vector<std::string> People() const { return panel->UserNames().ToVector(); }
};

using V = std::vector<std::string>;

}  // namespace

TEST_F(Users, IniFileNameSetter) {
  TScriptedResponder responder;
  // The rows run in order on one panel, so the empty value expects "users.dat", the name left by
  // the row before. A name without a dot gets ".INI"; the dot in the folder "Data.Dir" is enough
  // to keep that path as given.
  const struct {
    std::string Value, Expected;
  } cases[] = {
      {"users", "users.INI"}, {"users.dat", "users.dat"},
      {"", "users.dat"},      {"C:\\Data.Dir\\state", "C:\\Data.Dir\\state"},
      {"state", "state.INI"}, {"a/b", "a/b.INI"},
  };
  for (const auto& c : cases) {
    panel->SetINIFileName(c.Value);
    EXPECT_EQ(panel->INIFileName(), c.Expected) << c.Value;
  }
  EXPECT_TRUE(responder.Messages.empty());

  // In a designer, a change by hand gets the hint; one applied from a description does not.
  panel->SetComponentState(csDesigning, true);
  panel->SetINIFileName("a/b.INI");  // unchanged: nothing
  // csDesigning stays on while csReading is set, so the silence that follows comes from csReading
  // alone.
  panel->SetComponentState(csReading, true);
  panel->SetINIFileName("read");
  panel->SetComponentState(csReading, false);
  EXPECT_TRUE(responder.Messages.empty());
  panel->SetINIFileName("typed");
  ASSERT_EQ(responder.Messages.size(), 1u);
  // The text is compared character for character, the carriage return included.
  EXPECT_EQ(responder.Messages[0].Text,
            "If you have already run the program,\r you should consider chanaging the "
            "masterfilename");
  EXPECT_EQ(responder.Messages[0].DlgType, mtInformation);
  EXPECT_EQ(panel->INIFileName(), "typed.INI");
}

TEST_F(Users, ListAndIndexSetters) {
  TScriptedResponder responder;
  // Spaces turn into semicolons one for one, so the two spaces before "x" leave an empty entry
  // between two semicolons.
  panel->SetExcludeComponents("Edit1 Memo1  x");
  EXPECT_EQ(panel->ExcludeComponents(), "Edit1;Memo1;;x");

  SetLists({"a.INI", "", "c.dat"}, {"Anne", "Bob", "Carl"});
  EXPECT_EQ(panel->INIFileName(), "TenaxAll.INI");  // no current user yet
  // The index counts from 0: 2 picks the third file and the third name.
  panel->SetUserIndex(2);
  EXPECT_EQ(panel->INIFileName(), "c.dat");
  EXPECT_EQ(names->Caption(), "Carl");
  // Out of range: the index stays, and the file name and caption are refreshed from it.
  panel->SetINIFileName("other.INI");
  names->SetCaption("changed");
  // The name and caption were changed by hand just before, so getting "c.dat" and "Carl" back
  // shows that a refused index still refreshes both from index 2.
  panel->SetUserIndex(5);
  EXPECT_EQ(panel->UserIndex(), 2);
  EXPECT_EQ(panel->INIFileName(), "c.dat");
  EXPECT_EQ(names->Caption(), "Carl");
  // An empty entry is taken as it is by the index setter ...
  panel->SetUserIndex(1);
  // SetINIFileName would have ignored an empty name; choosing a user by index does not follow that
  // rule.
  EXPECT_EQ(panel->INIFileName(), "");
  // ... but not by the list setter.
  panel->SetINIFileName("kept.INI");
  panel->SetUserINIFileNames(TStringList(V{"x.INI", ""}));
  EXPECT_EQ(panel->INIFileName(), "kept.INI");
  // The index is still 1, so the new list's second file becomes current at once.
  panel->SetUserINIFileNames(TStringList(V{"x.INI", "y.INI"}));
  EXPECT_EQ(panel->INIFileName(), "y.INI");
  // Unlike 5, -1 is accepted and means no current user. The file name and caption of the last user
  // stay.
  panel->SetUserIndex(-1);
  EXPECT_EQ(panel->UserIndex(), -1);
  EXPECT_EQ(panel->INIFileName(), "y.INI");
  EXPECT_EQ(names->Caption(), "Bob");
  // A name without a name panel entry leaves the caption.
  panel->SetUserNames(TStringList(V{"Only"}));
  panel->SetUserIndex(1);
  EXPECT_EQ(names->Caption(), "Bob");
  EXPECT_TRUE(responder.Messages.empty());

  // The names are copied; in a designer a change gets the hint, an equal list nothing.
  TStringList given(V{"Only"});
  panel->SetComponentState(csDesigning, true);
  panel->SetUserNames(given);
  EXPECT_TRUE(responder.Messages.empty());
  // The caller's list grows after it was handed over, and the panel's must not.
  given.Add("More");
  EXPECT_EQ(People(), V{"Only"});
  panel->SetUserNames(given);
  EXPECT_EQ(People(), (V{"Only", "More"}));
  EXPECT_EQ(responder.Messages.size(), 1u);
}

TEST_F(Users, AddUserPadsTheShorterList) {
  TScriptedResponder responder;
  SetLists({"one.INI"}, {"One", "Two", "Three"});
  panel->SetINIFileName("current.INI");
  panel->AddUser("Four", "four.dat");
  // Padding brings the new user to the same index in both lists: one file against three names
  // takes two fillers, and "four.dat" and "Four" both land at index 3.
  EXPECT_EQ(Files(), (V{"one.INI", "TenaxAll.INI", "TenaxAll.INI", "four.dat"}));
  EXPECT_EQ(People(), (V{"One", "Two", "Three", "Four"}));
  SetLists({"a", "b", "c"}, {"A"});
  panel->AddUser("", "d");
  EXPECT_EQ(Files(), (V{"a", "b", "c", "d"}));
  // Fillers stand in for missing names, while an empty name passed to AddUser is stored as it is.
  EXPECT_EQ(People(), (V{"A", "Fill", "Fill", ""}));
  panel->AddUser("A", "d");  // no duplicate check
  EXPECT_EQ(People().size(), 5u);
  EXPECT_EQ(panel->INIFileName(), "current.INI");
  EXPECT_TRUE(responder.Messages.empty());

  // Without a file name the user is refused before either list grows, so the count of names stays
  // at 5.
  panel->AddUser("Nobody", "");
  EXPECT_EQ(People().size(), 5u);
  ASSERT_EQ(responder.Messages.size(), 1u);
  EXPECT_EQ(responder.Messages[0].Text, "Can't add.. No Ini File Name");
  EXPECT_EQ(responder.Messages[0].DlgType, mtInformation);
  EXPECT_FALSE(StateFileExists("master.ini"));
}

TEST_F(Users, SaveMasterWritesKeyByKeyWithoutErasing) {
  SetStateFile("[Other\\Panel]\nSAVED=1\n", "master.ini");
  panel->SetMasterFileName("master.ini");
  SetLists({"Default.INI", "Anne.INI", "Bob.INI"}, {"Default", "Anne", "Bob"});
  panel->SetUserIndex(1);
  panel->SaveMaster();
  // The other panel's section survives in the shared file. Lines count from 1 but USERINDEX from
  // 0, so USERINDEX=1 belongs to LINE2, Anne.
  EXPECT_EQ(StateFile("master.ini"),
            "[Other\\Panel]\nSAVED=1\n"
            "[Form1\\TenaxPanel1]\nSAVED=1\nINIFILENAME=Anne.INI\nUSERINDEX=1\n"
            "[Form1\\TenaxPanel1\\USERINIFILENAMES]\nCOUNT=3\nLINE1=Default.INI\n"
            "LINE2=Anne.INI\nLINE3=Bob.INI\n"
            "[Form1\\TenaxPanel1\\USERNAMES]\nCOUNT=3\nLINE1=Default\nLINE2=Anne\nLINE3=Bob\n");
  // A shorter list leaves the higher lines, which are not read back.
  SetLists({"Default.INI"}, {"Default"});
  panel->SetUserIndex(-1);
  panel->SaveMaster();
  EXPECT_EQ(Section("Form1\\TenaxPanel1\\USERNAMES", "master.ini"),
            (V{"COUNT=1", "LINE1=Default", "LINE2=Anne", "LINE3=Bob"}));
  EXPECT_EQ(Key("Form1\\TenaxPanel1", "USERINDEX", "master.ini"), "-1");
  // Different lists go into memory first, so what is checked after the load can have come from the
  // file alone.
  SetLists({"x"}, {"y", "z"});
  panel->LoadMaster();
  EXPECT_EQ(People(), V{"Default"});
  EXPECT_EQ(panel->UserIndex(), -1);
}

TEST_F(Users, LoadMasterCases) {
  const std::string p = "[Form1\\TenaxPanel1]\n";
  // Without a file, a section or SAVED=1 the panel keeps what it had. With SAVED=1, missing keys
  // take defaults: TenaxAll.INI, index 0 and empty lists. COUNT decides a list's length and absent
  // lines get fillers, so COUNT=3 with LINE2=b alone gives three files with "b" in the middle. A
  // negative count gives an empty list.
  const struct {
    const char* Name;
    std::string File;  // "" for no file
    std::string IniName;
    int Index;
    V Files, People;
    std::string Caption;
  } cases[] = {
      {"NoFile", "", "start.INI", -1, {"x.INI"}, {"X"}, "before"},
      {"NoSection", "[Form1\\Other]\nSAVED=1\n", "start.INI", -1, {"x.INI"}, {"X"}, "before"},
      {"NotSaved", p + "SAVED=0\nINIFILENAME=no\n", "start.INI", -1, {"x.INI"}, {"X"}, "before"},
      {"SavedOnly", p + "SAVED=1\n", "TenaxAll.INI", 0, {}, {}, "before"},
      {"NoSetterRules",
       p + "SAVED=1\nINIFILENAME=state\nUSERINDEX=0x1\n",
       "state",
       1,
       {},
       {},
       "before"},
      {"CountLargerThanLines",
       p + "SAVED=1\nUSERINDEX=1\n[Form1\\TenaxPanel1\\USERINIFILENAMES]\nCOUNT=3\nLINE2=b\n"
           "[Form1\\TenaxPanel1\\USERNAMES]\nCOUNT=2\nLINE1=A\n",
       "TenaxAll.INI",
       1,
       {"TenaxAll.Ini", "b", "TenaxAll.Ini"},
       {"A", "Was Blank"},
       "Was Blank"},
      {"IndexOutOfRange",
       p + "SAVED=1\nUSERINDEX=5\n[Form1\\TenaxPanel1\\USERNAMES]\nCOUNT=1\nLINE1=A\n",
       "TenaxAll.INI",
       5,
       {},
       {"A"},
       "before"},
      {"NegativeCount",
       p + "SAVED=1\nUSERINDEX=bad\n[Form1\\TenaxPanel1\\USERNAMES]\nCOUNT=-2\nLINE1=A\n",
       "TenaxAll.INI",
       0,
       {},
       {},
       "before"},
  };
  panel->SetMasterFileName("master.ini");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(dir.Path() / "master.ini");
    if (!c.File.empty()) SetStateFile(c.File, "master.ini");
    // The index left by the previous case still holds here, and with index 0 SetLists would
    // replace this name by "x.INI". The cases that expect "start.INI" therefore come first, while
    // the index is -1.
    panel->SetINIFileName("start.INI");
    SetLists({"x.INI"}, {"X"});
    panel->SetUserIndex(-1);
    names->SetCaption("before");
    panel->LoadMaster();
    EXPECT_EQ(panel->INIFileName(), c.IniName);
    // The loaded index is not checked against the lists: 5 stays 5 with a single name. "0x1" is
    // read as 1, and "bad" falls back to 0.
    EXPECT_EQ(panel->UserIndex(), c.Index);
    EXPECT_EQ(Files(), c.Files);
    EXPECT_EQ(People(), c.People);
    // The caption changes when the loaded index has a name, as index 1 does in {"A", "Was Blank"};
    // with index 5, or with no names, it stays "before".
    EXPECT_EQ(names->Caption(), c.Caption);
    // A missing file or section is no error either.
    EXPECT_EQ(panel->ErrorDetail(), "");
  }
  // The caption follows the master file only under AutoSave.
  SetStateFile(p + "SAVED=1\nUSERINDEX=0\n[Form1\\TenaxPanel1\\USERNAMES]\nCOUNT=1\nLINE1=A\n",
               "master.ini");
  panel->SetAutoSave(false);
  panel->LoadMaster();
  EXPECT_EQ(names->Caption(), "before");
  panel->SetAutoSave(true);
  // The same file is loaded again, so the new caption is due to AutoSave alone.
  panel->LoadMaster();
  EXPECT_EQ(names->Caption(), "A");
}

TEST_F(Users, MasterFileFailures) {
  panel->SetMasterFileName("master.ini");
  // A folder under the master file's name exists but cannot be opened as a file, which makes both
  // loading and saving fail at the opening.
  std::filesystem::create_directory(dir.Path() / "master.ini");
  SetLists({"a.INI"}, {"A"});
  panel->SetraiseExceptions(false);
  panel->LoadMaster();
  EXPECT_EQ(panel->ErrorDetail(), "Error Opening File: master.ini");
  // The failed load leaves the lists in memory untouched.
  EXPECT_EQ(People(), V{"A"});
  panel->SaveMaster();
  EXPECT_EQ(panel->ErrorDetail(), "Error Opening File: master.ini");
  panel->SetraiseExceptions(true);
  // With raiseExceptions on, the error reaches the caller and ErrorDetail is filled as well.
  EXPECT_THROW(panel->LoadMaster(), EFOpenError);
  EXPECT_EQ(panel->ErrorDetail(), "Error Opening File: master.ini");

  // A write that fails once the file is open goes to the caller, raiseExceptions or not, and
  // leaves ErrorDetail as it was.
  WriteAll(dir.Path() / "blocker", "a file, not a folder");
  panel->SetMasterFileName(dir.File("blocker/master.ini"));
  panel->SetraiseExceptions(false);
  EXPECT_THROW(panel->SaveMaster(), EIniFileException);
  // The detail still names "master.ini" from the earlier failure, not the path under "blocker".
  EXPECT_EQ(panel->ErrorDetail(), "Error Opening File: master.ini");
}

TEST_F(Users, NoMasterFileNameMeansNoMasterFile) {
  SetLists({"a.INI"}, {"A"});
  panel->SaveMaster();
  panel->LoadMaster();
  EXPECT_EQ(panel->ErrorDetail(), "");
  EXPECT_EQ(People(), V{"A"});
  // An empty folder shows that SaveMaster did not fall back to some default file name.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}
