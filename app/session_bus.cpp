#include "app/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

// libdbus's own fallback when no address is set: the user's bus socket.
bool UserBusSocketExists() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat s {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &s) == 0 && S_ISSOCK(s.st_mode);
}

}  // namespace

void KeepTheSessionBusFromBeingStarted() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if ((address && *address) || UserBusSocketExists()) return;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress, 1);
}
