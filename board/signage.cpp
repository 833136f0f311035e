// The text forms of days and hours, shared by the MQTT payloads and the profile.

#include "board/signage.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace {

// Monday is index 0, as in LocalTime, and the index is also the day's bit in a days mask. DayOf
// compares exactly three letters, so each name must keep that length.
constexpr std::array<const char*, 7> kDayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The result is a view into the caller's text; text of blanks alone gives an empty view.
std::string_view Trimmed(std::string_view s) {
  constexpr std::string_view kBlanks = " \t";
  const size_t start = s.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return s.substr(start, s.find_last_not_of(kBlanks) - start + 1);
}

// Ignores case and outer blanks: " fri" gives 4. The length test also refuses the empty item in
// "Mon,,Tue".
std::optional<int> DayOf(std::string_view name) {
  name = Trimmed(name);
  if (name.size() != 3) return std::nullopt;
  for (int day = 0; day < 7; ++day) {
    bool same = true;
    for (size_t i = 0; i < 3; ++i) {
      // tolower is undefined for negative values, which a plain char can hold for bytes above 127.
      same = same && std::tolower(static_cast<unsigned char>(name[i])) ==
                         std::tolower(static_cast<unsigned char>(kDayNames[day][i]));
    }
    if (same) return day;
  }
  return std::nullopt;
}

// T cannot be deduced from the arguments, so callers name it; why may be null.
template <typename T>
std::optional<T> Fail(std::string* why, std::string text) {
  if (why != nullptr) *why = std::move(text);
  return std::nullopt;
}

// "HH:MM" as minutes from midnight; 24:00 only where allowed.
std::optional<int> MinuteOf(std::string_view text, bool allowEndOfDay) {
  text = Trimmed(text);
  // The length is tested before any indexing; "9:00" fails here, as hours need two digits.
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  for (size_t i : {0u, 1u, 3u, 4u}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const int hour = (text[0] - '0') * 10 + (text[1] - '0');
  const int minute = (text[3] - '0') * 10 + (text[4] - '0');
  if (minute > 59) return std::nullopt;
  // 1440 is one past the last minute, which suits an exclusive window end. 24:30 falls through to
  // the refusal below.
  if (hour == 24 && minute == 0 && allowEndOfDay) return 1440;
  if (hour > 23) return std::nullopt;
  return hour * 60 + minute;
}

}  // namespace

std::optional<uint8_t> DaysFromText(std::string_view text, std::string* why) {
  const std::string quoted = "\"" + std::string(text.substr(0, 40)) + "\"";
  uint8_t days = 0;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    const std::string_view item = text.substr(from, comma == std::string_view::npos ? comma : comma - from);
    const size_t dash = item.find('-');
    // Without a dash, npos takes the whole item, and a single day becomes a range of one.
    const std::optional<int> first = DayOf(item.substr(0, dash));
    const std::optional<int> last = dash == std::string_view::npos ? first : DayOf(item.substr(dash + 1));
    if (!first || !last) {
      return Fail<uint8_t>(why, "the days " + quoted + " are not days such as Mon-Fri or Sat,Sun");
    }
    if (*last < *first) {
      return Fail<uint8_t>(why, "the days " + quoted + " end before they start (a range runs from Mon to Sun)");
    }
    // "Mon-Wed,Sat" sets bits 0, 1, 2 and 5, giving 39. A day named twice changes nothing.
    for (int day = *first; day <= *last; ++day) days = static_cast<uint8_t>(days | (1u << day));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return days;
}

std::string DaysText(uint8_t days) {
  std::string text;
  for (int day = 0; day < 7;) {
    if ((days & (1u << day)) == 0) {
      ++day;
      continue;
    }
    int last = day;
    while (last + 1 < 7 && (days & (1u << (last + 1))) != 0) ++last;
    if (!text.empty()) text += ',';
    // Only runs of three or more days become a range: 39 gives "Mon-Wed,Sat", 96 gives "Sat,Sun".
    // A mask of 0 gives empty text, which DaysFromText refuses.
    if (last - day >= 2) {
      text += std::string(kDayNames[day]) + "-" + kDayNames[last];
    } else {
      for (int d = day; d <= last; ++d) text += std::string(d == day ? "" : ",") + kDayNames[d];
    }
    day = last + 1;
  }
  return text;
}

std::optional<MinuteWindow> HoursFromText(std::string_view text, std::string* why) {
  const std::string quoted = "\"" + std::string(text.substr(0, 40)) + "\"";
  const size_t dash = text.find('-');
  const std::optional<int> start = dash == std::string_view::npos ? std::nullopt : MinuteOf(text.substr(0, dash), false);
  const std::optional<int> end = dash == std::string_view::npos ? std::nullopt : MinuteOf(text.substr(dash + 1), true);
  if (!start || !end) {
    return Fail<MinuteWindow>(why, "the hours " + quoted + " are not a time window such as 11:00-14:00");
  }
  if (*end == *start) return Fail<MinuteWindow>(why, "the hours " + quoted + " are empty: they end where they start");
  // A window stays within one day, so 22:00-02:00 is refused; EntryDueAt's test of start <= minute
  // < end could never hold for it.
  if (*end < *start) return Fail<MinuteWindow>(why, "the hours " + quoted + " end before they start");
  return MinuteWindow{*start, *end};
}

// An end of 1440 prints as 24:00, which HoursFromText reads back.
std::string HoursText(MinuteWindow window) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d-%02d:%02d", window.start / 60, window.start % 60, window.end / 60,
                window.end % 60);
  return text;
}
