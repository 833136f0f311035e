/*
 * Reads the playlist and the opening hours from a Profile, and writes the playlist back.
 * LoadPlaylist sorts the numbered sections and turns them into entries through EntryOf, while
 * LoadSchedule reads the seven days through WindowsOf. Input that cannot be read adds a line to
 * problems instead of ending the load, so one bad section or day does not cost the rest. EntryOf
 * and WindowsOf return an empty optional on failure and leave the reason in why, which the loaders
 * build into that line.
 */
#include "settings/signage_entries.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "settings/profile_entries.h"

namespace {

namespace pe = profile_entry;

// A whole number from min to max in decimal.
std::optional<int> NumberIn(const std::string& text, int min, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // from_chars skips no blanks and takes no plus sign, and stopping short of the end counts as
  // failure. So " 5", "+5", "5x" and a number too large for int are all refused, while "007" gives
  // 7.
  if (error != std::errc() || ptr != end || text.empty() || value < min || value > max) return std::nullopt;
  return value;
}

// One [PlaylistN] section, or why it cannot be read.
std::optional<PlaylistEntry> EntryOf(Profile& p, const std::string& section, std::string& why) {
  PlaylistEntry entry;
  const StringEntry message = p.ReadProfileString(section, pe::kPlaylistMessage);
  if (message.state == EntryState::kUnreadable) {
    why = "message cannot be read as code page 932 text";
    return std::nullopt;
  }
  // The message is the one entry a section must have; an empty one is refused like a missing one.
  if (message.state == EntryState::kMissing || message.value.empty()) {
    why = "it has no message";
    return std::nullopt;
  }
  entry.message = message.value;
  // Separates an absent entry from a bad one: nullopt leaves the field of entry as it was
  // constructed, whereas a value that is present has to pass its check or the whole section is
  // refused.
  const auto text = [&](const char* key) -> std::optional<std::string> {
    StringEntry read = p.ReadProfileString(section, key);
    if (read.state == EntryState::kMissing) return std::nullopt;
    return std::move(read.value);  // an unreadable one is empty, and refused below
  };
  const struct {
    const char* key;
    int min, max;
  } numbers[] = {{pe::kPlaylistColor, 0, 6}, {pe::kPlaylistSpeed, 0, 65535}, {pe::kPlaylistPasses, 1, kMaxNotificationPasses}};
  for (const auto& n : numbers) {
    const std::optional<std::string> value = text(n.key);
    if (!value) continue;
    const std::optional<int> number = NumberIn(*value, n.min, n.max);
    if (!number) {
      // At most 32 bytes of the value are quoted, which keeps the report short when the entry is
      // very long.
      why = std::string(n.key) + " \"" + value->substr(0, 32) + "\" is not a whole number from " +
            std::to_string(n.min) + " to " + std::to_string(n.max);
      return std::nullopt;
    }
    // The string_view makes this a comparison of text; two plain const char pointers would be
    // compared by address.
    if (n.key == std::string_view(pe::kPlaylistColor)) entry.colorIndex = *number;
    // The cast loses nothing, since NumberIn has already held the value to 65535.
    if (n.key == std::string_view(pe::kPlaylistSpeed)) entry.speed = static_cast<uint16_t>(*number);
    if (n.key == std::string_view(pe::kPlaylistPasses)) entry.passes = *number;
  }
  if (const std::optional<std::string> days = text(pe::kPlaylistDays)) {
    const std::optional<uint8_t> read = DaysFromText(*days, &why);
    if (!read) return std::nullopt;
    entry.days = *read;
  }
  if (const std::optional<std::string> hours = text(pe::kPlaylistHours)) {
    const std::optional<MinuteWindow> read = HoursFromText(*hours, &why);
    if (!read) return std::nullopt;
    // Start and end are set together or not at all, and SavePlaylist writes the hours only when it
    // finds both.
    entry.startMinute = read->start;
    entry.endMinute = read->end;
  }
  return entry;
}

// The lit windows of one day: "09:00-21:00", several joined by commas, or "off".
std::optional<std::vector<MinuteWindow>> WindowsOf(const std::string& text, std::string& why) {
  std::vector<MinuteWindow> windows;
  std::string_view rest = text;
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  // An empty list is a valid result, a day that is dark throughout. It differs from nullopt, which
  // means the text could not be read.
  if (rest == "off" || rest.empty()) return windows;
  for (;;) {
    const size_t comma = rest.find(',');
    // Without a comma, substr takes all that is left. "09:00-12:00, 14:00-18:00" takes two rounds,
    // the second on " 14:00-18:00" with its blank still in front. One bad window refuses the whole
    // day, including those already read.
    const std::optional<MinuteWindow> window = HoursFromText(rest.substr(0, comma), &why);
    if (!window) return std::nullopt;
    windows.push_back(*window);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return windows;
}

// The position is the day's index in Schedule::days, so Monday is 0 and Sunday 6.
constexpr const char* kDayKeys[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

}  // namespace

Playlist LoadPlaylist(Profile& p, std::vector<std::string>& problems) {
  // The number comes first in the pair so that sorting is numeric: 2 goes before 10, which sorting
  // by name would reverse. Equal numbers fall back to the order of their names.
  std::vector<std::pair<unsigned long, std::string>> sections;
  for (const std::string& name : p.SectionNames()) {
    if (!IsNumberedSection(name, pe::kPlaylistSectionPrefix)) continue;
    // stoul throws on text without digits or on a number too large. IsNumberedSection is relied on
    // for the first, and the limit of six digits rules out the second.
    const std::string digits = name.substr(std::string_view(pe::kPlaylistSectionPrefix).size());
    // Numbers past the playlist's length are not worth parsing exactly.
    sections.emplace_back(digits.size() > 6 ? 999999ul : std::stoul(digits), name);
  }
  std::sort(sections.begin(), sections.end());
  Playlist playlist;
  for (const auto& [number, section] : sections) {
    // The limit counts accepted entries, so a section that was refused does not use up a place.
    // One report stands for all the sections left over.
    if (playlist.entries.size() >= static_cast<size_t>(kMaxPlaylistEntries)) {
      problems.push_back("[" + section + "] and those after it are left out: a playlist has at most " +
                         std::to_string(kMaxPlaylistEntries) + " entries");
      break;
    }
    std::string why;
    if (std::optional<PlaylistEntry> entry = EntryOf(p, section, why)) {
      playlist.entries.push_back(std::move(*entry));
    } else {
      problems.push_back("[" + section + "] is left out of the playlist: " + why);
    }
  }
  return playlist;
}

std::optional<Schedule> LoadSchedule(Profile& p, std::vector<std::string>& problems) {
  // Most profiles have none: their days are not read one by one.
  const std::vector<std::string> sections = p.SectionNames();
  if (std::find(sections.begin(), sections.end(), pe::kScheduleSection) == sections.end()) return std::nullopt;
  Schedule schedule;
  // Set for a day that is present even if its value turns out to be unreadable, because that day
  // still gets windows below.
  bool named = false;
  for (int day = 0; day < 7; ++day) {
    const StringEntry read = p.ReadProfileString(pe::kScheduleSection, kDayKeys[day]);
    if (read.state == EntryState::kMissing) continue;
    named = true;
    // This reason stands when the entry itself is unreadable, as WindowsOf is then not called;
    // otherwise WindowsOf supplies its own.
    std::string why = "it cannot be read as text";
    std::optional<std::vector<MinuteWindow>> windows;
    if (read.state == EntryState::kRead) windows = WindowsOf(read.value, why);
    if (!windows) {
      // A board left dark all day by a slip of the keyboard would look broken: lit all day.
      problems.push_back(std::string("[") + pe::kScheduleSection + "] " + kDayKeys[day] + ": " + why +
                         "; the board is lit all that day");
      // Minutes of the day, from 0 to 24 * 60 = 1440.
      windows = std::vector<MinuteWindow>{{0, 1440}};
    }
    schedule.days[static_cast<size_t>(day)] = std::move(*windows);
  }
  if (!named) return std::nullopt;
  return schedule;
}

// Sections are numbered afresh from 1 in list order, so entries loaded from [Playlist3] and
// [Playlist7] are written as [Playlist1] and [Playlist2].
void Profile::SavePlaylist(const Playlist& playlist) {
  std::vector<SectionWrite> sections;
  for (size_t i = 0; i < playlist.entries.size(); ++i) {
    const PlaylistEntry& e = playlist.entries[i];
    SectionWrite s{pe::kPlaylistSectionPrefix + std::to_string(i + 1), {{pe::kPlaylistMessage, e.message}}};
    // Tests whether a colour is set, not its value, so colour 0 is written too.
    if (e.colorIndex) s.entries.push_back({pe::kPlaylistColor, *e.colorIndex});
    if (e.speed) s.entries.push_back({pe::kPlaylistSpeed, int32_t{*e.speed}});
    // A single pass and every day are what an absent entry means, so neither is written out.
    if (e.passes != 1) s.entries.push_back({pe::kPlaylistPasses, e.passes});
    if (e.days != kEveryDay) s.entries.push_back({pe::kPlaylistDays, DaysText(e.days)});
    if (e.startMinute && e.endMinute) {
      s.entries.push_back({pe::kPlaylistHours, HoursText(MinuteWindow{*e.startMinute, *e.endMinute})});
    }
    sections.push_back(std::move(s));
  }
  ReplaceSections(pe::kPlaylistSectionPrefix, sections);
}
