#pragma once
// The board's settings as the profile holds them: the font record in section
// "Font32" and the message, speed, colour and port in section "Data". A missing
// or malformed entry reads as its default (profile_entries.h); a stored value
// keeps as many low bits as its field has.

#include <cstdint>
#include <string>

#include "board/board_store.h"
#include "board/log_font.h"
#include "settings/profile.h"

// The font record from the 14 "Font32" entries.
LOGFONT LoadFontSettings(Profile& profile);

// Writes the 14 "Font32" entries of font, in one replacement of the profile
// where it can (Profile::WriteProfileEntries). True when all reached it.
bool SaveFontSettings(Profile& profile, const LOGFONT& font);

// The font record and the "Data" entries.
BoardSettings LoadBoardSettings(Profile& profile);
