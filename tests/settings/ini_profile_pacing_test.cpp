// A paced profile in a real file: a storm of changes costs few replacements of
// the file, the last value always lands, and what is pending when the profile
// goes is written then. The gap is an hour, so that no replacement but those
// the test waits for can happen: the counts do not depend on timing. (The
// kernel's notices of renames cannot count them: it merges those not yet read.)

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "settings/ini_profile.h"

namespace {

constexpr WritePace kHourly{std::chrono::hours(1), std::chrono::hours(1)};

// Waits for the profile's first replacement of its file, up to a minute (a
// failure guard, not a measure).
bool FirstReplacementLands(const IniProfile& profile) {
  for (int round = 0; round < 6000 && profile.replacements() == 0; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return profile.replacements() > 0;
}

Playlist PlaylistOf(int entries, int mark) {
  Playlist playlist;
  for (int n = 0; n < entries; ++n) {
    playlist.entries.push_back(PlaylistEntry{"entry " + std::to_string(n) + " of " + std::to_string(mark)});
  }
  return playlist;
}

BoardSettingsChange MessageAndSpeed(int mark) {
  BoardSettingsChange change;
  change.comment = "storm " + std::to_string(mark);
  change.speed = static_cast<uint16_t>(mark);
  return change;
}

TEST(IniProfilePacing, AStormIsWrittenOnceAtOnceAndOnceWhenTheProfileGoes) {
  QTemporaryDir dir;
  const std::string folder = dir.filePath("Tindarra").toStdString();
  const std::string path = folder + "/ledboard.ini";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("; mine\n[Data]\nport=9123\n");
  }
  int last = 0;
  {
    IniProfile profile(path, {}, kHourly);
    for (; last < 500; ++last) {
      profile.SaveColor(last % 7);
      profile.SaveChange(MessageAndSpeed(last));
    }
    // The first change was written at once; everything after it waits for the gap.
    ASSERT_TRUE(FirstReplacementLands(profile));
    for (; last < 1000; ++last) {
      profile.SaveChange(MessageAndSpeed(last));
      profile.SavePlaylist(PlaylistOf(last % 3 + 1, last));
    }
    --last;
    EXPECT_EQ(profile.replacements(), 1);
    EXPECT_LT(IniProfile(path).GetProfileInt("Data", "commentspeed", 0), 500) << "written before the gap";
    // The profile reads what it took as written.
    EXPECT_EQ(profile.GetProfileInt("Data", "commentspeed", 0), last);
    EXPECT_EQ(profile.LoadBoardSettings().playlist, PlaylistOf(last % 3 + 1, last));
    // As the program ends.
    EXPECT_TRUE(profile.StopPacing());
    EXPECT_EQ(profile.replacements(), 2);
  }
  const BoardSettings stored = IniProfile(path).LoadBoardSettings();
  EXPECT_EQ(stored.comment, "storm " + std::to_string(last));
  EXPECT_EQ(stored.speed, last);
  EXPECT_EQ(stored.colorIndex, 499 % 7);
  EXPECT_EQ(stored.playlist, PlaylistOf(last % 3 + 1, last));
  EXPECT_EQ(stored.port, 9123);
  EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden), QStringList{"ledboard.ini"});
}

// Threads that write and read while the pacer writes (at a short gap, so that
// its writes and theirs overlap): each reads its own last write, and the file
// ends with every thread's last values.
TEST(IniProfilePacing, WritesAndReadsFromSeveralThreadsWhileThePacerWrites) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("Tindarra/ledboard.ini").toStdString();
  constexpr int kThreads = 4;
  constexpr int kWrites = 200;
  {
    IniProfile profile(path, {}, WritePace{std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&profile, t] {
        const std::string entry = "int" + std::to_string(t);
        for (int i = 0; i <= kWrites; ++i) {
          profile.WriteProfileInt("Data", entry, i);
          EXPECT_EQ(profile.GetProfileInt("Data", entry, -1), i);
          if (i % 50 == 0) profile.SavePlaylist(PlaylistOf(t + 1, i));
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(profile.StopPacing());
  }
  IniProfile reader(path);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(reader.GetProfileInt("Data", "int" + std::to_string(t), -1), kWrites);
  }
}

// Nothing taken, nothing written: neither at once nor when the pacing ends.
TEST(IniProfilePacing, AProfileOnlyReadIsNeverWritten) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("Tindarra/ledboard.ini").toStdString();
  {
    IniProfile profile(path, {}, kHourly);
    EXPECT_EQ(profile.GetProfileInt("Data", "port", 8500), 8500);
    EXPECT_TRUE(profile.StopPacing());
    EXPECT_EQ(profile.replacements(), 0);
  }
  EXPECT_FALSE(QDir(dir.filePath("Tindarra")).exists());
}

}  // namespace
