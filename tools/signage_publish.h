#pragma once
// What ledboard-send notify and playlist publish: a notification made of the
// command line, checked as message TEXT is, and a playlist read from a file and
// checked as the board checks it, both as the JSON the board reads.

#include <string>
#include <string_view>

#include "board/result.h"
#include "board/signage.h"
#include "tools/send_options.h"

// The notification that notify TEXT (UTF-8 as read, the argument or standard
// input) and the options --passes, --seconds, --color and --speed give; or why
// it cannot be sent (no code page 932 form, a NUL, more than a message holds,
// an empty text).
Result<Notification> NotificationOf(const SendOptions& options, std::string_view text);

// The JSON of <topic>/notify for notification, read back by the board's own
// reader first so that nothing the board would refuse goes out.
Result<std::string> NotificationPayload(const Notification& notification);

// The playlist in file path, read as the sender reads every file it is given
// (a regular file only, opened without blocking, no larger than a playlist's
// payload can be).
struct PlaylistRead {
  bool readable = false;  // false: the file could not be read (exit status 1)
  Result<Playlist> playlist = Reason{};  // when readable: the playlist, or why the board would refuse it
};
PlaylistRead ReadPlaylistFile(const std::string& path);
