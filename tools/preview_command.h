#pragma once
// ledboard-send preview: a message, a notification or playlist entries laid out
// as the board would lay them out, printed as half blocks with the width and
// the time of one pass (and of all of a showing's passes). Sends nothing.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board/signage.h"
#include "settings/profile.h"
#include "tools/send_options.h"

// The board program's name, which names its profile (see profile_location.h).
inline constexpr char kBoardApplicationName[] = "ledboard";

// One showing to preview: its text (Shift-JIS), the colour and speed it brings
// (none: the profile's, or --color and --speed), and how long it shows (none:
// the standing message, which runs on).
struct PreviewShowing {
  std::string message;
  std::optional<int32_t> colorIndex;
  std::optional<uint16_t> speed;
  std::optional<int> passes;
  std::optional<int> seconds;
  std::string heading;  // a line printed before the picture; empty: none
};

PreviewShowing ShowingOf(const Notification& notification);
// Entry number (from 1) of count in the playlist.
PreviewShowing ShowingOf(const PlaylistEntry& entry, int number, int count);

// Previews each showing in the settings of stored, with options.font,
// options.color and options.speed in place of the stored ones (a showing's
// own colour and speed come first). Nothing is written to stored.
// colorOutput: set the pictures in the LED colour. Returns the exit status:
// 0 printed, 1 the font cannot lay a text out, 2 a face name with no code
// page 932 form. Errors go to err, one line each.
int RunPreview(const SendOptions& options, const std::vector<PreviewShowing>& showings, Profile& stored,
               bool colorOutput, std::ostream& out, std::ostream& err);
