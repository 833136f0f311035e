// Test main for the window tests: widgets need a QApplication for the whole run.
// Without a platform chosen (as when CTest lists the tests at build time), the
// widgets draw off screen.

#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/no_leftovers.h"

int main(int argc, char** argv) {
  AdoptOrphansAndEndThemAtExit();
  testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
