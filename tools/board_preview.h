#pragma once
// A message laid out by the board's own engine, exactly as the board lays it
// out, and drawn as text: Unicode half blocks, two LED rows per character line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/profile.h"

struct LaidOutText {
  bool ok = false;
  std::string warning;            // when not ok: the board's font warning (UTF-8)
  std::vector<uint32_t> columns;  // the text's LED columns, left to right; bit r = LED row r
  int32_t textWidth = 0;          // in frame words, two per column (the board's m_textWidth)
  uint16_t speed = 0;             // the step delay the board loaded
  int32_t colorIndex = 0;         // the colour index the board loaded
};

// Lays message (Shift-JIS bytes) out as a board that loads every setting, its
// font included, from profile, as the board's first layout does. The glyphs come
// from FreeType through the glyph cache, as on the board. A glyph that the font
// cannot deliver, or one over 32 x 32, would make the board warn and open its
// font chooser: here the layout ends there, not ok, with the warning's text.
LaidOutText LayOutAsTheBoard(Profile& profile, const std::string& message);

struct Rgb {
  uint8_t r, g, b;
};

// The colour of a lit LED of a colour index; nullopt outside 0 to 6, where the
// board lights no LED.
std::optional<Rgb> LitLedColor(int32_t colorIndex);

// The columns as 16 lines of half blocks, each ending in LF: the upper half of a
// character is the even LED row, the lower half the odd one below it ("▀", "▄",
// "█" or a space). With color, each line is set in it (ANSI 24-bit colour) and
// the colour is reset at its end.
std::string HalfBlockPicture(const std::vector<uint32_t>& columns, const std::optional<Rgb>& color);

// Steps of one pass over a laid-out width, as the scroller wraps: (textWidth + 96) / 2.
uint32_t PassSteps(int32_t textWidth);

// The line under the picture: the width in LED columns and how long one pass
// takes, e.g. "40 LED columns; one pass: 68 steps x 51 ms = 3.468 s".
std::string PreviewSummary(int32_t textWidth, uint16_t speed);

// How long passes passes take, e.g. "3 passes: 10.404 s" ("1 pass: 3.468 s").
std::string PassesLine(int32_t textWidth, uint16_t speed, int passes);

// How many passes a notification of seconds shows, ending with the pass under
// way when they are up, and how long they take, e.g. "30 s: 9 passes, 31.212 s".
std::string SecondsLine(int32_t textWidth, uint16_t speed, int seconds);
