// A hundred users added through AddUser and a thousand switches through the user selection
// dialog: every user finds what they left, and the master file keeps them all. (What a switch
// leaves behind in memory is the sanitizer run's to find: the leak checker fails it.)
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "StateForm.h"
#include "TestSupport.h"
#include "panel/SelectF.h"

TEST(ManyUsers, AThousandSwitchesAmongAHundredUsers) {
  constexpr int kUsers = 100, kSwitches = 1000;
  TempDir dir;
  SetWindowsDirectory(dir.Path().string());
  {
    StateForm f;
    TTenaxPanel& panel = f.Panel();
    panel.SetMasterFileName("Master.INI");
    for (int u = 0; u < kUsers; ++u)
      panel.AddUser("User " + std::to_string(u), "user" + std::to_string(u) + ".INI");
    panel.SetUserIndex(0);
    ASSERT_EQ(panel.UserNames().Count(), kUsers);
    ASSERT_EQ(panel.INIFileName(), "user0.INI");

    TScriptedResponder responder;
    int target = 0;
    responder.OnShowModal = [&](TCustomForm& form) {
      auto& dialog = static_cast<TSelectF&>(form);
      EXPECT_EQ(dialog.SelList->Items().Count(), kUsers);
      dialog.SelList->SetItemIndex(target);
      return mrOk;
    };
    std::map<int, int> left;  // user -> the generation they left
    int user = 0;
    for (int s = 1; s <= kSwitches; ++s) {
      // The current user leaves a generation of their own, then another user takes over.
      f.SetGeneration(s);
      left[user] = s;
      target = (user + 37) % kUsers;
      panel.SelectUser();
      ASSERT_EQ(panel.UserIndex(), target);
      ASSERT_EQ(panel.INIFileName(), "user" + std::to_string(target) + ".INI");
      if (left.count(target)) {
        ASSERT_EQ(panel.ErrorDetail(), "") << "switch " << s;
        ASSERT_EQ(f.Generation(), left[target]) << "switch " << s << " to user " << target;
        ASSERT_EQ(f.RichGeneration(), left[target]);
      } else {
        EXPECT_EQ(panel.ErrorDetail(), "Not SavedNo. Errors : 0.  ");
      }
      user = target;
    }
    ASSERT_EQ(responder.ModalForms.size(), static_cast<size_t>(kSwitches));
    EXPECT_TRUE(responder.Messages.empty());
    panel.SaveMaster();
    f.SetGeneration(kSwitches + 1);
    left[user] = kSwitches + 1;
    panel.SaveConfig();
  }

  // A new run finds every user in the master file and every user's own state.
  StateForm f;
  f.Panel().SetMasterFileName("Master.INI");
  f.Panel().LoadMaster();
  ASSERT_EQ(f.Panel().UserNames().Count(), kUsers);
  EXPECT_EQ(f.Panel().UserNames().Get(kUsers - 1), "User 99");
  EXPECT_EQ(f.Panel().UserINIFileNames().Get(42), "user42.INI");
  for (int u = 0; u < kUsers; ++u) {
    f.Panel().SetUserIndex(u);
    f.SetGeneration(0);
    f.Panel().LoadConfig();
    EXPECT_EQ(f.Panel().ErrorDetail(), "") << "user " << u;
    EXPECT_GT(f.Generation(), 0) << "user " << u;
  }
  SetWindowsDirectory("");
}
