// Test main of the Qt face: a plain QApplication, as a Qt application has; nothing of the
// component layer's application object. The program runs in a sandbox of its own (TestSupport.h).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "TestSupport.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const auto sandbox = EnterTestSandbox();
  // Children (started with QProcess) keep their temporary folders where this program removes
  // them, also when they are killed.
  setenv("TENAX_CHILD_TMPDIR", (sandbox / "children").c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  int result;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (LeaveTestSandbox() > 0 && result == 0) result = 1;
  return result;
}
