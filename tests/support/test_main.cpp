// Test main for the core's tests: hand-off tests need an event loop on the main
// thread, so a QCoreApplication lives for the whole run.

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/support/no_leftovers.h"

int main(int argc, char** argv) {
  AdoptOrphansAndEndThemAtExit();
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
