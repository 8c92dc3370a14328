// Test main of the Qt face's tests: a plain QApplication, as any Qt application has, on Qt's
// offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>

#include "TestSupport.h"

int main(int argc, char** argv) {
  PrepareTestProcess();
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
