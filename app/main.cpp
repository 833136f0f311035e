// ledboard: a full-screen LED message board. Command-line arguments have no
// effect, apart from the options that Qt itself reads (-platform, -display).

#include <QApplication>

#include "app/board_app.h"
#include "app/session_bus.h"

int main(int argc, char** argv) {
  KeepTheSessionBusFromBeingStarted();
  QApplication application(argc, argv);
  CBoardApp app;
  return app.InitInstance(argc > 0 ? argv[0] : nullptr);
}
