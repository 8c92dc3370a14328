// Test main: one application object for the whole program; GUI tests run on Qt's offscreen
// platform unless told otherwise.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "Platform.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  TApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
