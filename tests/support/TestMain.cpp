// Test main: one application object for the whole test program; GUI tests run on Qt's offscreen
// platform unless told otherwise. The program runs in a sandbox of its own (TestSupport.h) and
// fails when a test left something in it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "Platform.h"
#include "TestSupport.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnterTestSandbox();
  testing::InitGoogleTest(&argc, argv);
  int result;
  {
    TApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (LeaveTestSandbox() > 0 && result == 0) result = 1;
  return result;
}
