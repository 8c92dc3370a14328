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
