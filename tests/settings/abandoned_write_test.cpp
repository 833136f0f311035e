#include "settings/abandoned_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A lock file as QLockFile writes it: process id, program name, host name.
constexpr char kLockContent[] = "4242\nledboard\nhost\n";

struct Case {
  const char* what;
  std::optional<std::string> lock;  // none: no lock file
  bool held;                        // a writer holds flock() on the lock
  fs::file_time_type::duration lockAge;
  // A file named like a temporary copy of the profile, written this long ago.
  fs::file_time_type::duration copyAge;
  bool removed;      // the lock is removed
  bool copyRemoved;
};

TEST(AbandonedWrite, OnlyWhatNobodyHoldsIsRemoved) {
  const Case cases[] = {
      {"no lock file", std::nullopt, false, 0s, 1s, false, false},
      {"killed while writing its id: empty, unlocked", "", false, 5s, 10s, true, false},
      {"empty and unlocked, and stays so over the grace period", "", false, 0s, 10s, true, false},
      {"killed holding it, before renaming its copy", kLockContent, false, 5s, 4s, true, true},
      {"a live writer holds it", kLockContent, true, 5s, 4s, false, false},
      {"a live writer holds it before writing its id", "", true, 5s, 4s, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const std::string file = dir.filePath("app.ini").toStdString();
    const std::string lock = file + ".lock";
    const std::string copy = file + ".Ab3xYz";
    const std::string other = file + ".backup1";  // not a copy's name
    const auto now = fs::file_time_type::clock::now();
    for (const std::string& path : {file, copy, other}) std::ofstream(path) << "[Data]\n";
    fs::last_write_time(copy, now - c.copyAge);
    fs::last_write_time(other, now);
    int holder = -1;
    if (c.lock) {
      std::ofstream(lock) << *c.lock;
      fs::last_write_time(lock, now - c.lockAge);
      if (c.held) {
        holder = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
      }
    }
    EXPECT_EQ(RemoveAbandonedWrite(file, 20ms), c.removed);
    EXPECT_EQ(fs::exists(lock), c.lock.has_value() && !c.removed);
    EXPECT_EQ(fs::exists(copy), !c.copyRemoved);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(other));
    if (holder >= 0) ::close(holder);
  }
}

}  // namespace
