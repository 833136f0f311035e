#pragma once
// What the board shows besides its standing message: notifications, shown a
// number of passes or seconds and then gone, and the playlist, whose entries
// take turns, each on its days and within its hours. Texts are Shift-JIS bytes,
// as the board holds every message.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kMaxPlaylistEntries = 100;
inline constexpr int kMaxNotificationPasses = 100;
inline constexpr int kMaxNotificationSeconds = 86400;
// Notifications that may wait behind the one shown; more are refused.
inline constexpr size_t kMaxWaitingNotifications = 16;

struct Notification {
  std::string message;                // Shift-JIS bytes
  std::optional<int32_t> colorIndex{};  // none: the board's colour
  std::optional<uint16_t> speed{};      // none: the board's speed
  int passes = 1;                     // 1 to 100; left out when seconds is given
  std::optional<int> seconds{};         // 1 to 86,400: shown for so long instead
  friend bool operator==(const Notification&, const Notification&) = default;
};

// Days of the week as bits: bit 0 is Monday, bit 6 Sunday.
inline constexpr uint8_t kEveryDay = 0x7F;

struct PlaylistEntry {
  std::string message;                // Shift-JIS bytes
  std::optional<int32_t> colorIndex{};  // none: the board's colour
  std::optional<uint16_t> speed{};      // none: the board's speed
  int passes = 1;                     // 1 to 100
  uint8_t days = kEveryDay;
  // Minutes from local midnight: shown from startMinute up to (not including)
  // endMinute, end after start. Both or neither; neither: all day.
  std::optional<int> startMinute{}, endMinute{};
  friend bool operator==(const PlaylistEntry&, const PlaylistEntry&) = default;
};

struct Playlist {
  std::vector<PlaylistEntry> entries;
  friend bool operator==(const Playlist&, const Playlist&) = default;
};

// Where a command source (MQTT, the web server) hands the notifications and
// playlists it takes: the board's NotificationSink and PlaylistSink. notify
// says whether the board took the notification (false: as many wait as it
// holds).
struct SignageSinks {
  std::function<bool(const Notification&)> notify;
  std::function<void(const Playlist&)> playlist;
};

// The days a text names: English three-letter names in any case, single or as
// a range ("Mon-Fri"), joined by commas ("Mon-Wed,Fri", "Sat,Sun"). A range
// runs forward within the week, Monday first. Nothing for anything else,
// and *why (when given) says what is wrong.
std::optional<uint8_t> DaysFromText(std::string_view text, std::string* why = nullptr);
// The shortest text of days that DaysFromText reads back: runs of three or
// more days as a range ("Mon-Fri,Sun").
std::string DaysText(uint8_t days);

struct MinuteWindow {
  int start = 0;  // minutes from midnight, 0 to 1439
  int end = 0;    // after start, at most 1440 (24:00)
  friend bool operator==(const MinuteWindow&, const MinuteWindow&) = default;
};

// "HH:MM-HH:MM" in 24-hour time, the end later than the start on the same day
// ("24:00" may end a window). Nothing otherwise, with *why as above.
std::optional<MinuteWindow> HoursFromText(std::string_view text, std::string* why = nullptr);
std::string HoursText(MinuteWindow window);
