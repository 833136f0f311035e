// Test main for the window tests: widgets need a QApplication for the whole run.
// Without a platform chosen (as when CTest lists the tests at build time), the
// widgets draw off screen. Qt's runtime folder is one of the run's own: with
// none set, Qt makes one in TMPDIR and leaves it there.

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/no_leftovers.h"

int main(int argc, char** argv) {
  AdoptOrphansAndEndThemAtExit();
  testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QTemporaryDir runtime;  // made with mode 0700, as Qt asks of it
  if (runtime.isValid()) qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
