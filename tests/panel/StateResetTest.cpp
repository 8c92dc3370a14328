// The resets of a window's state in a state file, which the keeper and tenax-state share: the
// layout keys go (or the built window's take their place) and the values stay; a whole reset
// never mixes with a save another process made meanwhile.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ini/IniFiles.h"
#include "state/StateReset.h"

namespace st = Tenax::state;

namespace {

const char* const kState =
    "[win]\nSAVED=1\nKIND=MainWindow\nGEOMETRY=1,2,300,200\nMAINWINDOWSTATE=AAAA\n"
    "MAINWINDOWSTATE#2=BBBB\n"
    "[win\\split]\nKIND=Splitter\nSIZES=300,100\n"
    "[win\\view]\nKIND=ItemView\nCOLWIDTHS=50,60\nCURRENT=\"row 3\"\n"
    "[win\\edit]\nKIND=LineEdit\nTEXT=\"typed\"\n"
    "[other]\nSAVED=1\nGEOMETRY=5,5,5,5\n";

TEST(StateReset, ALayoutResetDropsTheLayoutKeysOrTakesTheBuiltOnesAndKeepsTheValues) {
  TempDir dir;
  WriteAll(dir.Path() / "built.ini",
           "[win]\nKIND=MainWindow\nMAINWINDOWSTATE=CCCC\n"
           "[win\\split]\nKIND=Splitter\nSIZES=100,300\n");
  for (bool withBuilt : {false, true}) {
    SCOPED_TRACE(withBuilt);
    WriteAll(dir.Path() / "state.ini", kState);
    {
      TIniFile ini(dir.File("state.ini"));
      TIniFile built(dir.File("built.ini"));
      st::ResetLayout(ini, "win", withBuilt ? &built : nullptr);
      ini.UpdateFile();
      built.Discard();
    }
    TIniFile ini(dir.File("state.ini"));
    EXPECT_EQ(ini.ReadString("win", "GEOMETRY", "-"), "-");
    EXPECT_EQ(ini.ReadString("win", "MAINWINDOWSTATE#2", "-"), "-");
    EXPECT_EQ(ini.ReadString("win", "MAINWINDOWSTATE", "-"), withBuilt ? "CCCC" : "-");
    EXPECT_EQ(ini.ReadString("win\\split", "SIZES", "-"), withBuilt ? "100,300" : "-");
    // A section left with its kind alone goes.
    EXPECT_EQ(ini.SectionExists("win\\split"), withBuilt);
    EXPECT_EQ(ini.ReadString("win\\view", "COLWIDTHS", "-"), "-");
    EXPECT_EQ(ini.ReadString("win\\view", "CURRENT", "-"), "row 3");
    EXPECT_EQ(ini.ReadString("win\\edit", "TEXT", "-"), "typed");
    EXPECT_EQ(ini.ReadString("win", "SAVED", "-"), "1");
    EXPECT_EQ(ini.ReadString("other", "GEOMETRY", "-"), "5,5,5,5");  // another window's
  }
}

TEST(StateReset, AWholeResetFailsWholeWhenAnotherProcessSavedTheWindowMeanwhile) {
  TempDir dir;
  const std::string file = dir.File("state.ini");
  WriteAll(file, kState);
  TIniFile reset(file);
  reset.Open();
  {
    // Another process's save of the window, committed after the reset read the file.
    TIniFile save(file);
    save.WriteString("win\\edit", "TEXT", "\"saved meanwhile\"");
    save.UpdateFile();
  }
  EXPECT_THROW(st::ResetWhole(reset, file, "win", 1000), st::EStateChanged);
  TIniFile now(file);
  EXPECT_EQ(now.ReadString("win\\edit", "TEXT", "-"), "saved meanwhile");
  EXPECT_EQ(now.ReadString("win\\split", "SIZES", "-"), "300,100");
  // Tried again on the file as it is: the window goes whole, the other stays.
  TIniFile again(file);
  st::ResetWhole(again, file, "win", 1000);
  TIniFile after(file);
  EXPECT_FALSE(after.SectionExists("win"));
  EXPECT_FALSE(after.SectionExists("win\\edit"));
  EXPECT_EQ(after.ReadString("other", "GEOMETRY", "-"), "5,5,5,5");
}

}  // namespace
