// Test main: one application object for the whole program; GUI tests run on Qt's offscreen
// platform unless told otherwise.
#include <gtest/gtest.h>

#include "Platform.h"
#include "TestSupport.h"

int main(int argc, char** argv) {
  PrepareTestProcess();
  testing::InitGoogleTest(&argc, argv);
  TApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
