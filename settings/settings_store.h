#pragma once
// The board's settings as the profile holds them: the font record in section
// "Font32" and the message, speed, colour and port in section "Data". A missing
// or malformed entry reads as its default (profile_entries.h); a stored value
// keeps as many low bits as its field has.

#include <cstdint>
#include <string>

#include "board/log_font.h"
#include "settings/profile.h"

// Everything the board reads at its start.
struct BoardSettings {
  LOGFONT logFont;
  std::string comment;  // Shift-JIS bytes, bare LF line breaks
  uint16_t speed = 0;
  int32_t colorIndex = 0;
  int32_t port = 0;
};

// The font record from the 14 "Font32" entries.
LOGFONT LoadFontSettings(Profile& profile);

// Writes the 14 "Font32" entries of font, in one replacement of the profile
// where it can (Profile::WriteProfileEntries). True when all reached it.
bool SaveFontSettings(Profile& profile, const LOGFONT& font);

// The font record and the "Data" entries.
BoardSettings LoadBoardSettings(Profile& profile);
