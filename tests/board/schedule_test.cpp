// The opening hours and the playlist's windows in local time, on instants the
// test names: across midnight, through a week, and across both of Berlin's
// daylight-saving changes of 2026 (29 March 02:00 CET -> 03:00 CEST, 25 October
// 03:00 CEST -> 02:00 CET).

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "board/schedule.h"
#include "tests/support/manual_clock.h"

namespace {

using std::chrono::hours;
using std::chrono::minutes;
using TimePoint = BoardClock::TimePoint;

class ScheduleTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  TimePoint At(int month, int day, int hour, int minute = 0) { return LocalInstant(2026, month, day, hour, minute); }
  static TimePoint Utc(int month, int day, int hour, int minute = 0) {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
  }
};

// A shop: weekdays 09:00-21:00, Saturday 10:00-12:00 and 14:00-16:00, closed on Sunday.
Schedule Shop() {
  Schedule s;
  for (int day = 0; day < 5; ++day) s.days[static_cast<size_t>(day)] = {{540, 1260}};
  s.days[5] = {{600, 720}, {840, 960}};
  return s;
}

TEST_F(ScheduleTest, LitInsideTheWindowsOfTheDayAndDarkOutside) {
  // 2026-06-01 is a Monday.
  const struct {
    TimePoint at;
    bool lit;
  } cases[] = {
      {At(6, 1, 8, 59), false}, {At(6, 1, 9, 0), true},    {At(6, 1, 20, 59), true},
      {At(6, 1, 21, 0), false}, {At(6, 5, 12, 0), true},   {At(6, 6, 9, 59), false},
      {At(6, 6, 10, 0), true},  {At(6, 6, 13, 0), false},  {At(6, 6, 15, 59), true},
      {At(6, 7, 12, 0), false},  // Sunday, not named
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LitAt(Shop(), c.at), c.lit) << std::chrono::system_clock::to_time_t(c.at);
  }
}

TEST_F(ScheduleTest, TheNextChangeCrossesMidnightTheWeekendAndTheWholeWeek) {
  const struct {
    const char* what;
    TimePoint from;
    std::optional<TimePoint> next;
  } cases[] = {
      {"before opening", At(6, 1, 7, 0), At(6, 1, 9, 0)},
      {"at opening, the closing", At(6, 1, 9, 0), At(6, 1, 21, 0)},
      {"after closing, past midnight", At(6, 1, 22, 0), At(6, 2, 9, 0)},
      {"Saturday's lunch break", At(6, 6, 12, 0), At(6, 6, 14, 0)},
      {"Saturday evening, past Sunday", At(6, 6, 16, 0), At(6, 8, 9, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextScheduleChange(Shop(), c.from), c.next) << c.what;
  }

  // A board lit across midnight changes at the end of the night, not at midnight.
  Schedule night;
  night.days[0] = {{1080, 1440}};
  night.days[1] = {{0, 120}};
  EXPECT_EQ(NextScheduleChange(night, At(6, 1, 20, 0)), At(6, 2, 2, 0));
  // Only Monday is named: the next change after Monday's closing is a week on.
  Schedule monday;
  monday.days[0] = {{540, 1260}};
  EXPECT_EQ(NextScheduleChange(monday, At(6, 1, 21, 0)), At(6, 8, 9, 0));
  // Lit or dark all week: no change ever.
  Schedule always;
  for (auto& day : always.days) day = {{0, 1440}};
  EXPECT_EQ(NextScheduleChange(always, At(6, 1, 12, 0)), std::nullopt);
  EXPECT_EQ(NextScheduleChange(Schedule{}, At(6, 1, 12, 0)), std::nullopt);

  // Walking from change to change through a week gives each opening and closing once.
  int changes = 0;
  TimePoint t = At(6, 1, 0, 0);
  while (const std::optional<TimePoint> next = NextScheduleChange(Shop(), t)) {
    if (*next >= At(6, 8, 0, 0)) break;
    EXPECT_NE(LitAt(Shop(), *next), LitAt(Shop(), *next - std::chrono::seconds(1)));
    t = *next;
    ++changes;
  }
  EXPECT_EQ(changes, 5 * 2 + 4);
}

TEST_F(ScheduleTest, DaylightSavingChangesKeepTheLocalTimes) {
  // Spring: the weekday opening at 09:00 is at 08:00 UTC before, 07:00 UTC after.
  Schedule everyDay;
  for (auto& day : everyDay.days) day = {{540, 1260}};
  EXPECT_EQ(NextScheduleChange(everyDay, At(3, 28, 22, 0)), Utc(3, 29, 7, 0));
  EXPECT_EQ(NextScheduleChange(everyDay, At(3, 27, 22, 0)), Utc(3, 28, 8, 0));
  // An opening at 02:30, a time that 29 March skips: the board lights when the clock jumps.
  Schedule early;
  early.days[6] = {{150, 300}};
  EXPECT_EQ(NextScheduleChange(early, At(3, 29, 1, 0)), Utc(3, 29, 1, 0));  // 03:00 CEST
  EXPECT_TRUE(LitAt(early, Utc(3, 29, 1, 0)));
  EXPECT_FALSE(LitAt(early, Utc(3, 29, 1, 0) - std::chrono::seconds(1)));
  // Autumn: 02:30 comes twice; the first one opens.
  EXPECT_EQ(NextScheduleChange(early, At(10, 25, 0, 0)), Utc(10, 25, 0, 30));  // 02:30 CEST
  // And the closing at 21:00 after the change is 20:00 UTC.
  EXPECT_EQ(NextScheduleChange(everyDay, At(10, 25, 12, 0)), Utc(10, 25, 20, 0));
}

TEST_F(ScheduleTest, AnEntryIsDueOnItsDaysWithinItsHours) {
  PlaylistEntry lunch;
  lunch.days = 0x1F;  // Mon-Fri
  lunch.startMinute = 660;
  lunch.endMinute = 840;
  const struct {
    LocalTime at;
    bool due;
  } cases[] = {
      {{0, 659}, false}, {{0, 660}, true}, {{4, 839}, true}, {{4, 840}, false}, {{5, 700}, false}, {{6, 700}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryDueAt(lunch, c.at), c.due) << c.at.weekday << " " << c.at.minute;
  PlaylistEntry always;
  EXPECT_TRUE(EntryDueAt(always, {6, 1439}));
  // Local time, across the spring change: 11:00 CEST on Sunday 29 March.
  const LocalTime local = LocalTimeAt(Utc(3, 29, 9, 0));
  EXPECT_EQ(local.weekday, 6);
  EXPECT_EQ(local.minute, 660);
}

}  // namespace
