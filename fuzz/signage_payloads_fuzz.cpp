// The notification and playlist JSON on any bytes: a refusal always says why;
// an accepted value holds only what the board can show (code page 932 messages
// of at most 2,040 bytes, passes, seconds, colours and hours in range, at most
// 100 entries), and the JSON written for it reads back to the same value.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "board/codepage.h"
#include "fuzz/fuzz_check.h"
#include "remote/datagram.h"
#include "remote/signage_payloads.h"

namespace {

template <typename T>
void CheckShown(const T& shown) {
  FUZZ_CHECK(!shown.message.empty() && shown.message.size() <= kMaxValueLength);
  FUZZ_CHECK(Cp932ToUtf8(shown.message).has_value());
  FUZZ_CHECK(!shown.colorIndex || (*shown.colorIndex >= 0 && *shown.colorIndex <= 6));
  FUZZ_CHECK(shown.passes >= 1 && shown.passes <= kMaxNotificationPasses);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Result<Notification> notification = NotificationFromJson(bytes);
  if (notification) {
    CheckShown(*notification);
    FUZZ_CHECK(!notification->seconds || (*notification->seconds >= 1 && *notification->seconds <= 86400));
    const Result<Notification> again = NotificationFromJson(NotificationJson(*notification));
    FUZZ_CHECK(again && *again == *notification);
  } else {
    FUZZ_CHECK(!notification.reason().empty());
  }
  const Result<Playlist> playlist = PlaylistFromJson(bytes);
  if (playlist) {
    FUZZ_CHECK(playlist->entries.size() <= static_cast<size_t>(kMaxPlaylistEntries));
    for (const PlaylistEntry& entry : playlist->entries) {
      CheckShown(entry);
      FUZZ_CHECK(entry.days != 0 && entry.days <= kEveryDay);
      FUZZ_CHECK(entry.startMinute.has_value() == entry.endMinute.has_value());
      FUZZ_CHECK(!entry.startMinute || (*entry.startMinute >= 0 && *entry.startMinute < *entry.endMinute &&
                                        *entry.endMinute <= 1440));
    }
    const Result<Playlist> again = PlaylistFromJson(PlaylistJson(*playlist));
    FUZZ_CHECK(again && *again == *playlist);
  } else {
    FUZZ_CHECK(!playlist.reason().empty());
  }
  return 0;
}
