// The playlist and the opening hours in a real INI file, as a person edits it:
// what is read, what is left out and said, and that a saved playlist replaces
// every old entry section in one write while the rest of the file stays.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/ini_profile.h"
#include "settings/signage_entries.h"

namespace {

// Runs each test against a real INI file in a temporary directory of its own. A test puts raw
// bytes in the file with Write, works through profile_, and looks at the outcome as loaded values
// or as raw bytes from Read. Messages arrive by two routes: the load functions fill a vector the
// test passes in, while what the profile itself has to say on saving lands in reports_.
class SignageEntriesTest : public testing::Test {
 protected:
  std::string Path() const { return dir_.filePath("ledboard.ini").toStdString(); }
  // WriteOnly truncates, so each call replaces the whole file. The QFile closes on return, which
  // flushes the bytes before the profile reads them. A failed ASSERT leaves only this helper, not
  // the calling test.
  void Write(const QByteArray& content) const {
    QFile file(QString::fromStdString(Path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  QByteArray Read() const {
    QFile file(QString::fromStdString(Path()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  QTemporaryDir dir_;
  std::vector<std::string> reports_;
  // Must stay below dir_ and reports_: members are initialized in declaration order, Path() needs
  // the directory, and the callback pushes into the vector.
  IniProfile profile_{Path(), [this](const std::string& line) { reports_.push_back(line); }};
};

TEST_F(SignageEntriesTest, AHandEditedPlaylistIsReadInOrderAndABadEntryIsLeftOutAndSaid) {
  // Entry 10 comes first in the file and would also sort before 2 as text, so only numeric
  // ordering gives first, lunch, tenth. [PlaylistX] has no number and is passed over without a
  // problem line.
  Write("[Data]\ncomment=standing\n"
        "[Playlist10]\nmessage=tenth\n"
        "[Playlist2]\nmessage=lunch \xe9\x9b\xbb\ncolor=1\nspeed=30\npasses=2\ndays=Mon-Wed, Fri\nhours=11:00-14:00\n"
        "[Playlist1]\nmessage=first\n"
        "[Playlist3]\nmessage=late night\nhours=22:00-02:00\n"
        "[Playlist4]\nmessage=smile \xf0\x9f\x98\x80\n"
        "[Playlist5]\nmessage=x\npasses=0\n"
        "[Playlist6]\ncolor=2\n"
        "[Playlist7]\nmessage=y\ndays=Fri-Mon\n"
        "[PlaylistX]\nmessage=not an entry\n");
  std::vector<std::string> problems;
  const Playlist playlist = LoadPlaylist(profile_, problems);
  // The file holds UTF-8, the loaded entry code page 932: e9 9b bb becomes 93 64. Days are bits
  // from Monday up, so Mon-Wed plus Fri is 1+2+4+16 = 0x17. Hours are minutes after midnight:
  // 11:00 is 660, 14:00 is 840.
  PlaylistEntry lunch{"lunch \x93\x64", 1, 30, 2, 0x17, 660, 840};
  EXPECT_EQ(playlist, (Playlist{{PlaylistEntry{"first"}, lunch, PlaylistEntry{"tenth"}}}));
  const std::vector<std::string> expected = {
      "[Playlist3] is left out of the playlist: the hours \"22:00-02:00\" end before they start",
      "[Playlist4] is left out of the playlist: message cannot be read as code page 932 text",
      "[Playlist5] is left out of the playlist: passes \"0\" is not a whole number from 1 to 100",
      "[Playlist6] is left out of the playlist: it has no message",
      "[Playlist7] is left out of the playlist: the days \"Fri-Mon\" end before they start (a range runs from Mon "
      "to Sun)",
  };
  EXPECT_EQ(problems, expected);
}

TEST_F(SignageEntriesTest, SavingReplacesEveryEntrySectionInOneWriteAndKeepsTheRest) {
  Write("; my board\n[Data]\ncomment=standing\n[Playlist1]\nmessage=old 1\n; a note on 2\n"
        "[Playlist2]\nmessage=old 2\n[Playlist3]\nmessage=old 3\n[MQTT]\nurl=mqtt://localhost\n");
  PlaylistEntry lunch{"lunch", 6, 30, 2, 0x1F, 660, 840};
  profile_.SavePlaylist(Playlist{{lunch, PlaylistEntry{"second"}}});
  const QByteArray text = Read();
  EXPECT_FALSE(text.contains("old")) << text.toStdString();
  EXPECT_TRUE(text.startsWith("; my board\n[Data]\ncomment=standing\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("[MQTT]\nurl=mqtt://localhost\n")) << text.toStdString();
  // The day mask 0x1F is written back as the range Mon-Fri, and the minutes as clock times.
  EXPECT_TRUE(text.contains("[Playlist1]\nmessage=lunch\ncolor=6\nspeed=30\npasses=2\ndays=Mon-Fri\nhours=11:00-14:00\n"))
      << text.toStdString();
  std::vector<std::string> problems;
  EXPECT_EQ(LoadPlaylist(profile_, problems), (Playlist{{lunch, PlaylistEntry{"second"}}}));
  EXPECT_TRUE(problems.empty());
  profile_.SavePlaylist(Playlist{});
  EXPECT_FALSE(Read().contains("Playlist")) << Read().toStdString();
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SignageEntriesTest, SavingOverEntriesThatCouldNotBeReadSaysWhichAreGone) {
  // Entry 1 is readable, so replacing it needs no report; 2 and 3 fail on passes and hours and
  // share one report line.
  Write("[Playlist1]\nmessage=kept\n[Playlist2]\nmessage=x\npasses=1000000\n"
        "[Playlist3]\nmessage=late\nhours=24:00-25:00\n");
  profile_.SavePlaylist(Playlist{{PlaylistEntry{"new"}}});
  EXPECT_FALSE(Read().contains("1000000")) << Read().toStdString();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("[Playlist2], [Playlist3]"), std::string::npos) << reports_[0];
  EXPECT_NE(reports_[0].find(Path()), std::string::npos) << reports_[0];
  // Once they are gone there is nothing more to say.
  profile_.SavePlaylist(Playlist{{PlaylistEntry{"newer"}}});
  EXPECT_EQ(reports_.size(), 1u);
}

// Replaced again and again, then cleared, the playlist leaves the rest of the
// file as it was: no blank line stays behind or piles up.
TEST_F(SignageEntriesTest, ReplacingAndClearingThePlaylistLeavesNoBlankLinesBehind) {
  const QByteArray before = "; my board\n[Data]\ncomment=standing\ncolor=2\n";
  Write(before);
  QByteArray once;
  for (int i = 0; i < 30; ++i) {
    Playlist playlist;
    // Saves 1, 2, 3 entries in turn, so the playlist both grows and shrinks. Only the three-entry
    // states are compared, the first of them (i = 2) serving as reference.
    for (int n = 0; n <= i % 3; ++n) playlist.entries.push_back(PlaylistEntry{"entry " + std::to_string(n)});
    profile_.SavePlaylist(playlist);
    if (i % 3 != 2) continue;
    if (once.isEmpty()) once = Read();
    EXPECT_EQ(Read().toStdString(), once.toStdString()) << "after replacement " << i + 1;
  }
  EXPECT_EQ(once.count("\n\n"), 3) << once.toStdString();  // one blank line before each entry
  // Another section written after the playlist stays where it is.
  ASSERT_TRUE(profile_.WriteProfileString("MQTTTaken", "color", "mark"));
  profile_.SavePlaylist(Playlist{{PlaylistEntry{"one"}}});
  profile_.SavePlaylist(Playlist{{PlaylistEntry{"one"}}});
  profile_.SavePlaylist(Playlist{});
  EXPECT_EQ(Read().toStdString(), (before + "\n[MQTTTaken]\ncolor=mark\n").toStdString());
}

TEST_F(SignageEntriesTest, TheScheduleNamesDaysAndADayNotNamedIsDark) {
  Write("[Schedule]\nMon=09:00-21:00\nTue=09:00-12:00, 14:00-18:00\nWed=off\nThu=9-5\nSat=10:00-16:00\n");
  std::vector<std::string> problems;
  const std::optional<Schedule> schedule = LoadSchedule(profile_, problems);
  ASSERT_TRUE(schedule);
  Schedule expected;
  // Index 0 is Monday and windows are minutes after midnight: 09:00-21:00 is 540 to 1260.
  // Wednesday (off), Friday and Sunday (not named) stay empty without a problem line; Thursday's 0
  // to 1440 is the full day.
  expected.days[0] = {{540, 1260}};
  expected.days[1] = {{540, 720}, {840, 1080}};
  expected.days[3] = {{0, 1440}};  // unreadable: lit all day, and said
  expected.days[5] = {{600, 960}};
  EXPECT_EQ(*schedule, expected);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0],
            "[Schedule] Thu: the hours \"9-5\" are not a time window such as 11:00-14:00; the board is lit all that day");

  Write("[Data]\ncomment=x\n[Schedule]\n");
  // Cleared so that the final check covers just the two loads below.
  problems.clear();
  EXPECT_FALSE(LoadSchedule(profile_, problems));  // naming no day: no schedule
  Write("[Data]\ncomment=x\n");
  EXPECT_FALSE(LoadSchedule(profile_, problems));
  EXPECT_TRUE(problems.empty());
}

}  // namespace
