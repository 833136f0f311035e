// Without a session bus the board sets an address that libdbus refuses at once,
// so that nothing forks to start one; a bus the session has is left to be used.
// (That the program starts no dbus-launch is the whole-program tests' part:
// their displays note every start of it.)

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/session_bus.h"

namespace {

// Sets (or, with nullopt, unsets) a variable for the scope, then puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A listening Unix socket at path, as a session's bus daemon has one.
int ListenAt(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
    ADD_FAILURE() << "cannot listen at " << path;
  }
  return fd;
}

TEST(SessionBus, AnAddressThatStartsNothingOnlyWhereTheSessionHasNoBus) {
  QTemporaryDir withBus;
  QTemporaryDir withPlainFile;
  QTemporaryDir empty;
  ASSERT_TRUE(withBus.isValid() && withPlainFile.isValid() && empty.isValid());
  const int bus = ListenAt(withBus.filePath("bus").toStdString());
  ASSERT_TRUE(QFile(withPlainFile.filePath("bus")).open(QIODevice::WriteOnly));

  struct Case {
    const char* what;
    std::optional<std::string> address;   // DBUS_SESSION_BUS_ADDRESS before
    std::optional<std::string> runtime;   // XDG_RUNTIME_DIR
    std::optional<std::string> expected;  // DBUS_SESSION_BUS_ADDRESS after
  };
  const std::string kSet = "unix:path=/run/user/1000/bus";
  const Case cases[] = {
      {"no address, no runtime folder", std::nullopt, std::nullopt, kNoSessionBusAddress},
      {"an empty address", "", std::nullopt, kNoSessionBusAddress},
      {"no bus socket in the runtime folder", std::nullopt, empty.path().toStdString(), kNoSessionBusAddress},
      {"a plain file named bus", std::nullopt, withPlainFile.path().toStdString(), kNoSessionBusAddress},
      {"an empty runtime folder variable", std::nullopt, "", kNoSessionBusAddress},
      {"an address the session set", kSet, std::nullopt, kSet},
      {"the user's bus socket", std::nullopt, withBus.path().toStdString(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.address);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    KeepTheSessionBusFromBeingStarted();
    const char* after = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, c.expected);
  }
  ::close(bus);
}

}  // namespace
