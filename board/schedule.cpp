// The local calendar through the C library (localtime_r, mktime), which follows
// the zone rules of TZ, daylight-saving changes included.

#include "board/schedule.h"

#include <algorithm>
#include <ctime>

namespace {

using TimePoint = BoardClock::TimePoint;

std::tm LocalTm(TimePoint at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

TimePoint FromTimeT(std::time_t t) { return std::chrono::system_clock::from_time_t(t); }

bool InsideAny(const std::vector<MinuteWindow>& windows, int minute) {
  return std::any_of(windows.begin(), windows.end(),
                     [minute](const MinuteWindow& w) { return minute >= w.start && minute < w.end; });
}

// The instants where the zone's offset changes within [from, to), found by
// halving: the local clock jumps there, over any window edge in the gap.
void AddOffsetChanges(std::time_t from, std::time_t to, std::vector<TimePoint>& out) {
  const long before = LocalTm(FromTimeT(from)).tm_gmtoff;
  if (LocalTm(FromTimeT(to)).tm_gmtoff == before) return;
  while (to - from > 1) {
    const std::time_t middle = from + (to - from) / 2;
    (LocalTm(FromTimeT(middle)).tm_gmtoff == before ? from : to) = middle;
  }
  out.push_back(FromTimeT(to));  // the first second of the new offset
}

}  // namespace

LocalTime LocalTimeAt(TimePoint at) {
  const std::tm tm = LocalTm(at);
  return LocalTime{(tm.tm_wday + 6) % 7, tm.tm_hour * 60 + tm.tm_min};
}

bool LitAt(const Schedule& schedule, TimePoint at) {
  const LocalTime local = LocalTimeAt(at);
  return InsideAny(schedule.days[static_cast<size_t>(local.weekday)], local.minute);
}

std::optional<TimePoint> NextScheduleChange(const Schedule& schedule, TimePoint from) {
  const bool litNow = LitAt(schedule, from);
  const std::tm today = LocalTm(from);
  const int weekday = (today.tm_wday + 6) % 7;
  // Every window edge of the next eight local days, each as the instant(s) the
  // local clock shows it (an hour repeated at the autumn change shows it twice),
  // and the instants where the local clock jumps (an edge in the spring gap
  // takes effect there).
  std::vector<TimePoint> candidates;
  for (int day = 0; day <= 8; ++day) {
    std::tm midnight{};
    midnight.tm_year = today.tm_year;
    midnight.tm_mon = today.tm_mon;
    midnight.tm_mday = today.tm_mday + day;
    midnight.tm_isdst = -1;
    const std::time_t dayStart = std::mktime(&midnight);
    AddOffsetChanges(dayStart, dayStart + 26 * 3600, candidates);
    for (const MinuteWindow& w : schedule.days[static_cast<size_t>((weekday + day) % 7)]) {
      for (const int minute : {w.start, w.end}) {
        for (const int isdst : {-1, 0, 1}) {
          std::tm edge{};
          edge.tm_year = today.tm_year;
          edge.tm_mon = today.tm_mon;
          edge.tm_mday = today.tm_mday + day;
          edge.tm_hour = minute / 60;
          edge.tm_min = minute % 60;
          edge.tm_isdst = isdst;
          const std::time_t t = std::mktime(&edge);
          if (t != static_cast<std::time_t>(-1)) candidates.push_back(FromTimeT(t));
        }
      }
    }
  }
  std::sort(candidates.begin(), candidates.end());
  // The lit state changes only at these instants: the first one after from
  // whose state differs is the change.
  for (const TimePoint candidate : candidates) {
    if (candidate > from && LitAt(schedule, candidate) != litNow) return candidate;
  }
  return std::nullopt;
}

bool EntryDueAt(const PlaylistEntry& entry, LocalTime at) {
  if ((entry.days & (1u << at.weekday)) == 0) return false;
  if (!entry.startMinute || !entry.endMinute) return true;
  return at.minute >= *entry.startMinute && at.minute < *entry.endMinute;
}
