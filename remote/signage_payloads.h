#pragma once
// The JSON of <topic>/notify and <topic>/playlist, read and written as pure
// functions: what the board takes from the broker and what ledboard-send
// publishes there.
//
// A notification: {"message": UTF-8 text (required, not empty), "color": 0 to 6
// or a colour's name, "speed": 0 to 65535, and at most one of "passes" (1 to
// 100) or "seconds" (1 to 86,400)}. A playlist: {"entries": [...]}, at most 100
// entries, each {"message" (required), "color", "speed", "passes" (1 to 100),
// "days" ("Mon-Fri", "Sat,Sun"), "hours" ("11:00-14:00", the end after the
// start)}. A message is code page 932 text of at most 2,040 bytes there, as on
// <topic>/message. An unknown key, a value of the wrong type or a refused
// value refuses the whole object; the reason says which, for the operator.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/result.h"
#include "board/signage.h"
#include "remote/datagram.h"

Result<Notification> NotificationFromJson(std::string_view json);
Result<Playlist> PlaylistFromJson(std::string_view json);

// Why count notifications were not taken: as many as the board holds wait
// already ("a notification was refused: 16 wait already").
std::string NotificationsRefusedReason(uint64_t count);

// The JSON that the functions above read back to the same value; messages as
// UTF-8, keys left out where the value is the default.
std::string NotificationJson(const Notification& notification);
std::string PlaylistJson(const Playlist& playlist);

// The longest payload each can need: a longest message written with an
// escape (six bytes) for each character, and the other keys.
inline constexpr size_t kNotificationJsonLimit = 6 * kMaxValueLength + 512;
inline constexpr size_t kPlaylistJsonLimit = kMaxPlaylistEntries * kNotificationJsonLimit + 64;
