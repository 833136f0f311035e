#pragma once
// ledboard-send preview: the message laid out as the board would lay it out,
// printed as half blocks with its width and the time of one pass. Sends nothing.

#include <ostream>
#include <string>

#include "settings/profile.h"
#include "tools/send_options.h"

// The board program's name, which names its profile (see profile_location.h).
inline constexpr char kBoardApplicationName[] = "ledboard";

// Previews message (Shift-JIS bytes, as message would send them) in the settings
// of stored, with options.font and options.color in place of the stored ones.
// Nothing is written to stored. colorOutput: set the picture in the LED colour.
// Returns the exit status: 0 printed, 1 the font cannot lay the text out,
// 2 a face name with no code page 932 form. Errors go to err, one line each.
int RunPreview(const SendOptions& options, const std::string& message, Profile& stored,
               bool colorOutput, std::ostream& out, std::ostream& err);
