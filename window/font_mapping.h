#pragma once
// The display font's LOGFONT as a QFont for Qt's font chooser, and back.
//
// Sizes: the chooser works in points, the board in pixels; dpi converts between
// them (a negative lfHeight is the em height in pixels, as the glyph source
// reads it). The weight scale is the same on both sides (1 to 1000, 400 normal).

#include <QFont>

#include "board/log_font.h"

// The resolution a screen at 100 % has.
constexpr qreal kDefaultDpi = 96.0;

// The font that lf describes: family from the Shift-JIS face name, size, weight,
// italic, underline and strike-out.
QFont FontFromLogFont(const LOGFONT& lf, qreal dpi);

// base with the chosen font's face name (in Shift-JIS, cut to 31 bytes at a
// character boundary), its size as a negative em height in pixels, weight,
// italic, underline and strike-out. The other fields, the character set among
// them, keep base's values.
LOGFONT LogFontFromFont(const QFont& font, const LOGFONT& base, qreal dpi);
