// Profile writes on real small file systems that fail them: a full tmpfs, a full
// ext4 image, read-only mounts. A failed write leaves the profile byte for byte
// as it was and is reported once; once the cause is gone, writes land again.
//
// Mounting needs root; the mounts are made in a mount namespace of this process
// alone, so that none outlives it.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "settings/ini_profile.h"
#include "settings/signage_entries.h"

namespace {

// A profile that a user has had for a while.
const QByteArray kProfile =
    "; the shop window\n"
    "[Font32]\n"
    "lfHeight=-32\n"
    "lfFaceName=IPAGothic\n"
    "\n"
    "[Data]\n"
    "comment=Sale; 50% off\n"
    "commentspeed=20\n"
    "color=2\n"
    "port=9123\n"
    "\n"
    "[Mine]\n"
    "note=kept\n";

QByteArray ReadAll(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool WriteAll(const std::string& path, const QByteArray& content) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(content) == content.size() && file.flush();
}

// Fills the file system of folder with a file "filler" until no block is
// free; returns its path.
std::string Fill(const std::string& folder) {
  const std::string filler = folder + "/filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const std::vector<char> block(512, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::fsync(fd);
  ::close(fd);
  return filler;
}

class ProfileDiskFailureTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (geteuid() != 0) return;
    // Mounts of this process only: they go when it ends, whatever happens.
    if (::unshare(CLONE_NEWNS) == 0) {
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
      namespaced_ = true;
    }
  }

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting file systems needs root";
    if (!namespaced_) GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
    ASSERT_TRUE(dir_.isValid());
    mountPoint_ = dir_.filePath("mnt").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(mountPoint_)));
  }

  void TearDown() override {
    for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) {
      ::umount2(it->c_str(), MNT_DETACH);
    }
  }

  bool Mount(const char* source, const std::string& target, const char* type,
             unsigned long flags, const char* options) {
    if (::mount(source, target.c_str(), type, flags, options) != 0) return false;
    mounted_.push_back(target);
    return true;
  }

  // The profile file inside the mount, with the user's profile in it.
  std::string PutProfile() {
    const std::string folder = mountPoint_ + "/Tindarra";
    EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string path = folder + "/ledboard.ini";
    EXPECT_TRUE(WriteAll(path, kProfile));
    return path;
  }

  // Writes that must all fail and leave the file as it was, with one report.
  void ExpectWritesFailAndChangeNothing(const std::string& path) {
    const QByteArray before = ReadAll(path);
    std::vector<std::string> reports;
    IniProfile profile(path, [&](const std::string& line) { reports.push_back(line); });
    const std::string longComment(3000, 'x');
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(profile.WriteProfileString("Data", "comment", longComment));
      EXPECT_FALSE(profile.WriteProfileInt("Data", "color", 4 + i));
      EXPECT_EQ(ReadAll(path), before);
      // The values the board runs on were read before; they still read the same.
      EXPECT_EQ(profile.GetProfileInt("Data", "port", 8500), 9123);
    }
    EXPECT_EQ(reports.size(), 1u);
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    const QStringList beside = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(beside, QStringList{"ledboard.ini"}) << "a copy or lock left beside it";
  }

  inline static bool namespaced_ = false;
  QTemporaryDir dir_;
  std::string mountPoint_;
  std::vector<std::string> mounted_;
};

TEST_F(ProfileDiskFailureTest, FullFileSystemLeavesTheProfileAsItWas) {
  struct Case {
    const char* what;
    std::function<bool()> mount;
  };
  const Case cases[] = {
      {"tmpfs of 16 KiB", [this] {
         return Mount("tmpfs", mountPoint_, "tmpfs", 0, "size=16k,mode=0755");
       }},
      {"ext4 image of 1 MiB", [this] {
         const std::string image = dir_.filePath("ext4.img").toStdString();
         const std::string make = "truncate -s 1M '" + image + "' && mkfs.ext4 -q -F '" + image +
                                  "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" +
                                  mountPoint_ + "' 2>/dev/null";
         if (std::system(make.c_str()) != 0) return false;
         mounted_.push_back(mountPoint_);
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.mount()) {
      std::printf("skipped %s: cannot be mounted here\n", c.what);
      continue;
    }
    const std::string path = PutProfile();
    const std::string filler = Fill(mountPoint_);
    ExpectWritesFailAndChangeNothing(path);

    // Room again: the next write lands and keeps everything else.
    ASSERT_EQ(::unlink(filler.c_str()), 0);
    IniProfile profile(path);
    ASSERT_TRUE(profile.WriteProfileInt("Data", "color", 5));
    QByteArray expected = kProfile;
    expected.replace("color=2\n", "color=5\n");
    EXPECT_EQ(ReadAll(path), expected);
    TearDown();
    mounted_.clear();
  }
}

// Changes taken while the disk is full are kept: the first write that lands
// once there is room again takes every one of them, not only its own.
TEST_F(ProfileDiskFailureTest, ChangesTakenWhileFullLandWithTheNextWrite) {
  ASSERT_TRUE(Mount("tmpfs", mountPoint_, "tmpfs", 0, "size=16k,mode=0755"));
  const std::string path = PutProfile();
  const std::string filler = Fill(mountPoint_);
  const QByteArray before = ReadAll(path);
  IniProfile profile(path, [](const std::string&) {});
  Playlist playlist;
  for (int i = 0; i < 60; ++i) playlist.entries.push_back(PlaylistEntry{"entry " + std::to_string(i)});
  profile.SaveColor(4);
  profile.SavePlaylist(playlist);
  ASSERT_EQ(ReadAll(path), before);
  // What the board reads back (the taken MQTT commands) is what it took.
  EXPECT_EQ(profile.GetProfileInt("Data", "color", 0), 4);

  ASSERT_EQ(::unlink(filler.c_str()), 0);
  profile.SaveMessage("new message");
  IniProfile reread(path);
  const BoardSettings settings = reread.LoadBoardSettings();
  EXPECT_EQ(settings.comment, "new message");
  EXPECT_EQ(settings.colorIndex, 4);
  EXPECT_EQ(settings.playlist, playlist);
  EXPECT_TRUE(settings.problems.empty()) << testing::PrintToString(settings.problems);
  EXPECT_EQ(settings.port, 9123);
}

// Paced, the changes taken while the disk is full land once there is room: by
// the retry without another change, or with the next change at the pace. In
// each case the other time is an hour, which no test waits for.
TEST_F(ProfileDiskFailureTest, PacedChangesTakenWhileFullLandOnceThereIsRoom) {
  struct Case {
    const char* what;
    WritePace pace;
    bool anotherChange;
  };
  const Case cases[] = {
      {"by the retry, without another change", {std::chrono::hours(1), std::chrono::milliseconds(20)}, false},
      {"with the next change, at the pace", {std::chrono::milliseconds(20), std::chrono::hours(1)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Mount("tmpfs", mountPoint_, "tmpfs", 0, "size=16k,mode=0755"));
    const std::string path = PutProfile();
    const std::string filler = Fill(mountPoint_);
    const QByteArray before = ReadAll(path);
    std::mutex mutex;
    std::condition_variable reported;
    std::vector<std::string> reports;
    const auto reportsSoFar = [&] {
      std::lock_guard lock(mutex);
      return reports;
    };
    {
      IniProfile profile(path, [&](const std::string& line) {
        std::lock_guard lock(mutex);
        reports.push_back(line);
        reported.notify_all();
      }, c.pace);
      Playlist playlist;
      for (int i = 0; i < 60; ++i) playlist.entries.push_back(PlaylistEntry{"entry " + std::to_string(i)});
      profile.SaveColor(4);
      profile.SavePlaylist(playlist);
      {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(reported.wait_for(lock, std::chrono::minutes(1), [&] { return !reports.empty(); }));
      }
      EXPECT_EQ(ReadAll(path), before);
      EXPECT_NE(reportsSoFar()[0].find("No space left"), std::string::npos) << reportsSoFar()[0];

      ASSERT_EQ(::unlink(filler.c_str()), 0);
      if (c.anotherChange) profile.SaveMessage("room again");
      for (int round = 0; round < 6000 && profile.replacements() == 0; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_EQ(profile.replacements(), 1);
      const BoardSettings settings = IniProfile(path).LoadBoardSettings();
      EXPECT_EQ(settings.colorIndex, 4);
      EXPECT_EQ(settings.playlist, playlist);
      EXPECT_EQ(settings.port, 9123);
      if (c.anotherChange) {
        EXPECT_EQ(settings.comment, "room again");
      }
      EXPECT_EQ(reportsSoFar().size(), 1u) << testing::PrintToString(reportsSoFar());
    }
    TearDown();
    mounted_.clear();
  }
}

TEST_F(ProfileDiskFailureTest, ReadOnlyMountsLeaveTheProfileAsItWas) {
  // A read-only bind mount of the profile's folder, and a whole file system
  // mounted read-only.
  ASSERT_TRUE(Mount("tmpfs", mountPoint_, "tmpfs", 0, "size=1m,mode=0755"));
  const std::string path = PutProfile();
  const std::string folder = mountPoint_ + "/Tindarra";
  ASSERT_TRUE(Mount(folder.c_str(), folder, nullptr, MS_BIND, nullptr));
  ASSERT_TRUE(Mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr));
  {
    SCOPED_TRACE("read-only bind mount of the folder");
    ExpectWritesFailAndChangeNothing(path);
  }
  ASSERT_EQ(::umount2(folder.c_str(), 0), 0);
  mounted_.pop_back();

  ASSERT_TRUE(Mount(nullptr, mountPoint_, nullptr, MS_REMOUNT | MS_RDONLY, "size=1m"));
  {
    SCOPED_TRACE("read-only file system");
    ExpectWritesFailAndChangeNothing(path);
  }
  // A profile that does not exist yet cannot be made there either.
  std::vector<std::string> reports;
  IniProfile fresh(mountPoint_ + "/Other/ledboard.ini",
                   [&](const std::string& line) { reports.push_back(line); });
  EXPECT_FALSE(fresh.WriteProfileInt("Data", "color", 1));
  EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
