// The text forms of days and hours that the playlist takes from MQTT and from
// the profile: what each reads to, what is refused and why, and that the
// written form reads back to the same value.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "board/signage.h"

namespace {

// Days are a bit set in one byte, so Day(5) | Day(6) is 0x60, Saturday and Sunday, and 0x1F is
// Monday to Friday.
constexpr uint8_t Day(int d) { return static_cast<uint8_t>(1u << d); }  // 0 = Monday

// A range may not run over the end of the week: Fri-Mon goes from bit 4 back to bit 0 and is
// refused, while Wed-Wed is a range of one day.
TEST(SignageText, DaysAreReadFromNamesRangesAndLists) {
  const struct {
    const char* text;
    std::optional<uint8_t> days;  // none: refused
    // A refused row has to name its reason, because find("") succeeds on any string and would
    // leave the reason unchecked.
    const char* why = "";
  } cases[] = {
      {"Mon-Fri", 0x1F},
      {"mon-fri", 0x1F},
      {"SAT,sun", static_cast<uint8_t>(Day(5) | Day(6))},
      {"Mon-Wed,Fri", static_cast<uint8_t>(0x07 | Day(4))},
      {" Tue , Thu ", static_cast<uint8_t>(Day(1) | Day(3))},
      {"Sun", Day(6)},
      {"Mon-Sun", kEveryDay},
      {"Wed-Wed", Day(2)},
      {"Fri-Mon", std::nullopt, "end before they start"},
      {"Sun-Mon", std::nullopt, "end before they start"},
      {"", std::nullopt, "are not days"},
      {"Mon,", std::nullopt, "are not days"},
      {"Monday", std::nullopt, "are not days"},
      {"Mon-", std::nullopt, "are not days"},
      {"Mo-Fr", std::nullopt, "are not days"},
      {"Mon-Tue-Wed", std::nullopt, "are not days"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(DaysFromText(c.text, &why), c.days) << c.text;
    if (!c.days) {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
  }
}

TEST(SignageText, DaysAreWrittenShortestAndReadBack) {
  // Two neighbouring days stay a list, "Sat,Sun", while three become a range: 0x07 | Day(4) |
  // Day(6) gives "Mon-Wed,Fri,Sun".
  const struct {
    uint8_t days;
    const char* text;
  } cases[] = {
      {0x1F, "Mon-Fri"},
      {static_cast<uint8_t>(Day(5) | Day(6)), "Sat,Sun"},
      {static_cast<uint8_t>(0x07 | Day(4) | Day(6)), "Mon-Wed,Fri,Sun"},
      {kEveryDay, "Mon-Sun"},
      {Day(3), "Thu"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysText(c.days), c.text);
    EXPECT_EQ(DaysFromText(DaysText(c.days)), c.days) << c.text;
  }
  // Covers each non-empty set of days; 0 is left out because a text without days is refused.
  for (int days = 1; days <= kEveryDay; ++days) {
    ASSERT_EQ(DaysFromText(DaysText(static_cast<uint8_t>(days))), days) << DaysText(static_cast<uint8_t>(days));
  }
}

// Times are minutes from midnight, so 09:30 is 9 * 60 + 30 = 570. 24:00 (1440) is accepted as an
// end but not as a start, and no window crosses midnight.
TEST(SignageText, HoursAreAWindowThatEndsAfterItStarts) {
  const struct {
    const char* text;
    std::optional<MinuteWindow> window;
    const char* why = "";
  } cases[] = {
      {"11:00-14:00", MinuteWindow{660, 840}},
      {"00:00-24:00", MinuteWindow{0, 1440}},
      {" 09:30 - 21:15 ", MinuteWindow{570, 1275}},
      {"23:59-24:00", MinuteWindow{1439, 1440}},
      {"22:00-02:00", std::nullopt, "end before they start"},
      {"14:00-14:00", std::nullopt, "end where they start"},
      {"24:00-24:00", std::nullopt, "not a time window"},
      {"9:00-14:00", std::nullopt, "not a time window"},
      {"11:00", std::nullopt, "not a time window"},
      {"11:60-12:00", std::nullopt, "not a time window"},
      {"25:00-26:00", std::nullopt, "not a time window"},
      {"11:00-24:01", std::nullopt, "not a time window"},
      {"", std::nullopt, "not a time window"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(HoursFromText(c.text, &why), c.window) << c.text;
    // The reason is checked only for refused texts, and by substring, so the rest of its wording
    // may change.
    if (!c.window) {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
  }
  // Midnight as an end must be written 24:00; as 00:00 it would read back as an end before the
  // start.
  EXPECT_EQ(HoursText(MinuteWindow{570, 1440}), "09:30-24:00");
  // Small values show that the written hour is padded, since the reader refuses one digit, as in
  // 9:00.
  EXPECT_EQ(HoursFromText(HoursText(MinuteWindow{5, 6})), (MinuteWindow{5, 6}));
}

}  // namespace
