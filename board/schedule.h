#pragma once
// Opening hours: for each day of the week the times at which the board is lit;
// outside them it is dark. All in the local time of the system's time zone
// (TZ), so that 09:00 stays 09:00 across a daylight-saving change. Pure
// functions of an instant.

#include <array>
#include <optional>
#include <vector>

#include "board/board_clock.h"
#include "board/signage.h"

struct Schedule {
  // Index 0 is Monday. A day without windows is dark all day.
  std::array<std::vector<MinuteWindow>, 7> days;
  friend bool operator==(const Schedule&, const Schedule&) = default;
};

// An instant as the local calendar has it.
struct LocalTime {
  int weekday = 0;  // 0 is Monday
  int minute = 0;   // from midnight, 0 to 1439
};
LocalTime LocalTimeAt(BoardClock::TimePoint at);

bool LitAt(const Schedule& schedule, BoardClock::TimePoint at);

// The first instant after from at which the schedule turns the board from what
// it is at from to the other (dark to lit or lit to dark); nothing when it
// never does (lit or dark all week).
std::optional<BoardClock::TimePoint> NextScheduleChange(const Schedule& schedule, BoardClock::TimePoint from);

// Whether the playlist entry may be shown at that local time: on one of its
// days and inside its hours.
bool EntryDueAt(const PlaylistEntry& entry, LocalTime at);
