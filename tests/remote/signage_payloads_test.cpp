// The JSON of notifications and playlists: accepted objects read to their
// values, every refused one names its reason, and the written JSON reads back
// to the same value.

#include <gtest/gtest.h>

#include <string>

#include "remote/signage_payloads.h"

namespace {

// One character in two encodings: the JSON carries the first, and the value read from it must hold
// the second, so a comparison with kDenSjis shows that the reader converted the message.
const std::string kDen = "\xe9\x9b\xbb";        // 電 in UTF-8
const std::string kDenSjis = "\x93\x64";        // and in code page 932

TEST(SignagePayloads, NotificationsAreReadWithTheirDefaults) {
  const struct {
    std::string json;
    // In the order message, colour, speed, passes, seconds. A colour given as text ends as its
    // number: "Magenta" is 4 and "6" is 6. An absent colour or speed stays nullopt, while passes
    // falls back to 1, even where seconds is given.
    Notification expected;
  } cases[] = {
      {R"({"message":"order 42"})", {"order 42", std::nullopt, std::nullopt, 1, std::nullopt}},
      {R"({"message":")" + kDen + R"(","color":3,"speed":10,"passes":3})", {kDenSjis, 3, 10, 3, std::nullopt}},
      {R"({"message":"x","color":"Magenta","seconds":86400})", {"x", 4, std::nullopt, 1, 86400}},
      {R"({"message":"x","color":"6","speed":65535,"passes":100})", {"x", 6, 65535, 100, std::nullopt}},
      {R"({"message":"x","color":0,"speed":0,"seconds":1})", {"x", 0, 0, 1, 1}},
      {R"({"message":"\u96fb\n"})", {kDenSjis + "\n", std::nullopt, std::nullopt, 1, std::nullopt}},
      {R"({"message":")" + std::string(2040, 'x') + R"("})", {std::string(2040, 'x'), {}, {}, 1, {}}},
  };
  for (const auto& c : cases) {
    const Result<Notification> read = NotificationFromJson(c.json);
    // An ASSERT, because the lines below dereference the result; a failure here ends the test, and
    // the cases after it are not run.
    ASSERT_TRUE(read) << c.json << ": " << read.reason();
    EXPECT_EQ(*read, c.expected) << c.json;
    // The round trip compares values and not text, as the written JSON need not spell a field as
    // the input did: "Magenta" has become 4 by now.
    const Result<Notification> again = NotificationFromJson(NotificationJson(*read));
    ASSERT_TRUE(again) << NotificationJson(*read) << ": " << again.reason();
    EXPECT_EQ(*again, *read) << NotificationJson(*read);
  }
}

TEST(SignagePayloads, ARefusedNotificationSaysWhy) {
  const struct {
    std::string json;
    // A part of the expected reason. Several cases lie one step past a value accepted above: 2041
    // bytes against 2040, speed 65536 against 65535, 101 passes against 100.
    const char* why;
  } cases[] = {
      {"", "not a JSON object"},
      {"[1]", "not a JSON object"},
      {R"({"message":"x")", "not a JSON object"},
      {R"({})", "has no message"},
      {R"({"message":""})", "message is empty"},
      {R"({"message":7})", "message is not a string"},
      {R"({"message":"ok )" "\xf0\x9f\x98\x80" R"("})", "U+1F600 has no code page 932 form"},
      {R"({"message":"a\u0000b"})", "NUL"},
      {R"({"message":"\ud800"})", "unpaired surrogate"},
      {R"({"message":")" + std::string(2041, 'x') + R"("})", "2041 bytes"},
      {R"({"message":"x","colour":1})", "\"colour\" is none of"},
      {R"({"message":"x","color":7})", "color is a number from 0 to 6"},
      {R"({"message":"x","color":"yellow"})", "color is a number from 0 to 6"},
      {R"({"message":"x","color":true})", "color is a number from 0 to 6"},
      {R"({"message":"x","color":1.5})", "color is a number from 0 to 6"},
      {R"({"message":"x","speed":65536})", "speed is a whole number"},
      {R"({"message":"x","speed":"10"})", "speed is a whole number"},
      {R"({"message":"x","speed":-1})", "speed is a whole number"},
      {R"({"message":"x","passes":0})", "passes is a whole number from 1 to 100"},
      {R"({"message":"x","passes":101})", "passes is a whole number from 1 to 100"},
      {R"({"message":"x","passes":1e300})", "passes is a whole number from 1 to 100"},
      {R"({"message":"x","seconds":0})", "seconds is a whole number from 1 to 86400"},
      {R"({"message":"x","seconds":86401})", "seconds is a whole number from 1 to 86400"},
      {R"({"message":"x","passes":2,"seconds":5})", "both passes and seconds"},
      {std::string(kNotificationJsonLimit + 1, ' '), "longer than"},
  };
  for (const auto& c : cases) {
    const Result<Notification> read = NotificationFromJson(c.json);
    // Only the first 80 characters are shown, since the last case is a text longer than
    // kNotificationJsonLimit.
    ASSERT_FALSE(read) << c.json.substr(0, 80);
    EXPECT_NE(read.reason().find("the notification was rejected: "), std::string::npos) << read.reason();
    EXPECT_NE(read.reason().find(c.why), std::string::npos) << c.json.substr(0, 80) << ": " << read.reason();
    // Keeps reasons short whatever came in: the one for the 2041-byte message cannot quote that
    // message whole.
    EXPECT_LT(read.reason().size(), 200u);
  }
}

TEST(SignagePayloads, PlaylistsAreReadWithDaysAndHours) {
  const Result<Playlist> read = PlaylistFromJson(
      R"({"entries":[{"message":"lunch","color":"green","passes":2,"days":"Mon-Fri","hours":"11:00-14:00"},)"
      R"({"message":")" + kDen + R"(","speed":5,"days":"sat,sun"},{"message":"all"}]})");
  ASSERT_TRUE(read) << read.reason();
  // The days are bits with Monday lowest: Mon-Fri is 0x1F, Saturday and Sunday 0x20 + 0x40 = 0x60.
  // The hours are minutes after midnight: 11:00 is 660, 14:00 is 840. An entry without days runs
  // on every day.
  const Playlist expected{{
      {"lunch", 1, std::nullopt, 2, 0x1F, 660, 840},
      {kDenSjis, std::nullopt, 5, 1, 0x60, std::nullopt, std::nullopt},
      {"all", std::nullopt, std::nullopt, 1, kEveryDay, std::nullopt, std::nullopt},
  }};
  EXPECT_EQ(*read, expected);
  const Result<Playlist> again = PlaylistFromJson(PlaylistJson(*read));
  ASSERT_TRUE(again) << PlaylistJson(*read) << ": " << again.reason();
  EXPECT_EQ(*again, *read);

  // An empty list is a valid playlist; a missing one is refused, as the next test shows.
  const Result<Playlist> empty = PlaylistFromJson(R"({"entries":[]})");
  ASSERT_TRUE(empty) << empty.reason();
  EXPECT_TRUE(empty->entries.empty());
  EXPECT_EQ(PlaylistJson(Playlist{}), R"({"entries":[]})");

  // Left without its closing brackets, so that the same text can be closed at the limit or take
  // one entry more.
  std::string hundred = R"({"entries":[)";
  for (int i = 0; i < kMaxPlaylistEntries; ++i) hundred += std::string(i ? "," : "") + R"({"message":"m"})";
  const Result<Playlist> full = PlaylistFromJson(hundred + "]}");
  ASSERT_TRUE(full) << full.reason();
  // The literal pins the limit: the loop follows kMaxPlaylistEntries, so a changed constant fails
  // here.
  EXPECT_EQ(full->entries.size(), 100u);
  EXPECT_FALSE(PlaylistFromJson(hundred + R"(,{"message":"m"}]})"));
}

TEST(SignagePayloads, ARefusedPlaylistNamesTheEntryAndWhy) {
  const struct {
    std::string json;
    // Entries are counted from 1, and one bad entry refuses the whole playlist, even after good
    // ones. Ranges do not wrap: neither 22:00-02:00 nor Fri-Mon is taken. An entry also refuses
    // seconds, which a notification accepts.
    const char* why;
  } cases[] = {
      {"{", "not a JSON object"},
      // A file saved in Shift-JIS: "ランチ" as its bytes.
      {R"({"entries":[{"message":")" "\x83\x89\x83\x93\x83\x60" R"("}]})", "it is not UTF-8 text"},
      {R"({})", "entries is not a list"},
      {R"({"entries":{}})", "entries is not a list"},
      {R"({"entries":[],"extra":1})", "\"extra\" is not entries"},
      {R"({"entries":["x"]})", "entry 1: it is not a JSON object"},
      {R"({"entries":[{"message":"a"},{"message":"b","hours":"22:00-02:00"}]})", "entry 2: the hours"},
      {R"({"entries":[{"message":"a","hours":"22:00-02:00"}]})", "end before they start"},
      {R"({"entries":[{"message":"a","hours":"noon"}]})", "not a time window"},
      {R"({"entries":[{"message":"a","hours":11}]})", "hours is not a string"},
      {R"({"entries":[{"message":"a","days":"Fri-Mon"}]})", "end before they start"},
      {R"({"entries":[{"message":"a","days":"weekdays"}]})", "are not days"},
      {R"({"entries":[{"message":"a","days":1}]})", "days is not a string"},
      {R"({"entries":[{"message":"a"},{"message":"b"},{"message":"ok )" "\xf0\x9f\x98\x80" R"("}]})",
       "entry 3: the message: U+1F600 has no code page 932 form"},
      {R"({"entries":[{"message":"a","seconds":5}]})", "\"seconds\" is none of"},
      {R"({"entries":[{"message":"a","passes":0}]})", "passes is a whole number"},
      {R"({"entries":[{"color":1}]})", "entry 1: it has no message"},
      {std::string(kPlaylistJsonLimit + 1, ' '), "longer than"},
  };
  for (const auto& c : cases) {
    const Result<Playlist> read = PlaylistFromJson(c.json);
    ASSERT_FALSE(read) << c.json.substr(0, 80);
    EXPECT_NE(read.reason().find("the playlist was rejected: "), std::string::npos) << read.reason();
    // Searched for anywhere in the reason, because an entry's number may stand between the prefix
    // and the cause.
    EXPECT_NE(read.reason().find(c.why), std::string::npos) << c.json.substr(0, 80) << ": " << read.reason();
  }
}

}  // namespace
