#pragma once
// The glyph source: the platform edge from which the layout gets glyph bitmaps.
// A GlyphSource creates display fonts from a LOGFONT; a DisplayFont answers the
// font's ascent and one 1-bit glyph bitmap per character code.

#include <cstdint>
#include <memory>
#include <vector>

#include "board/log_font.h"

// A 2 x 2 transform of 16.16 fixed-point numbers, applied to every glyph.
struct MAT2 {
  int32_t eM11 = 65536;
  int32_t eM12 = 0;
  int32_t eM21 = 0;
  int32_t eM22 = 65536;
  friend bool operator==(const MAT2&, const MAT2&) = default;
};

// One rasterised glyph. The black box is blackBoxX x blackBoxY pixels; originX is
// the distance from the pen to its left edge, originY from the baseline up to its
// top edge. rows holds blackBoxY rows of 4 bytes (32 pixels, most significant bit
// first, padding bits 0) when the box is at most 32 pixels wide; it is empty for a
// blank glyph and for a box wider than 32 pixels.
struct GlyphBitmap {
  uint16_t blackBoxX = 0;
  uint16_t blackBoxY = 0;
  int32_t originX = 0;
  int32_t originY = 0;
  std::vector<uint8_t> rows;
};

class DisplayFont {
 public:
  virtual ~DisplayFont() = default;

  // The font's ascent in pixels (tmAscent).
  virtual int32_t Ascent() = 0;

  // The glyph for a character code: a single byte's value 0 to 255, or a
  // double-byte character as lead byte x 256 + trail byte (Shift-JIS). Returns
  // null when the font cannot deliver a bitmap for it. The result stays valid
  // until the next call on this font or the font's destruction.
  virtual const GlyphBitmap* Glyph(uint32_t code, const MAT2& transform) = 0;
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;

  // Creates the display font that lf describes; null when no usable font exists.
  virtual std::unique_ptr<DisplayFont> CreateFont(const LOGFONT& lf) = 0;
};
