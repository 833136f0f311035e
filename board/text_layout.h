#pragma once
// A Shift-JIS text laid onto the LED column frame with a display font: the
// byte walk, the spacing rules and the glyph plots, and nothing else. No board,
// no thread, no operator: a glyph that the font cannot give ends the layout
// with its result code, and what follows (a warning, another font, a new
// start) is the caller's policy (CBoard::LayoutText).
//
// Frame positions count 16-bit frame words, two per LED column; the pen starts
// at 0, which is frame column 48 (ColumnFrame::kLeadInWords).

#include <cstdint>
#include <string_view>

#include "board/column_frame.h"
#include "board/glyph_source.h"

class TextLayout {
 public:
  // The result codes of drawing one character.
  static constexpr int kPlaced = 0;
  static constexpr int kUnavailable = 1;  // no font, or the font has no such glyph
  static constexpr int kTooLarge = 2;     // the glyph is over 32 x 32 pixels

  struct Result {
    int result = kPlaced;  // kPlaced, or the code of the first character that failed
    int32_t width = 0;     // the text's width in frame words, when placed
  };

  // Lays out onto frame with font (null: none, every glyph fails) under the
  // glyph transform, with the pen at pen. The frame and the font must outlive it.
  TextLayout(ColumnFrame& frame, DisplayFont* font, const MAT2& transform, int32_t pen = 0);

  // Clears the frame and lays text out from pen 0, character by character: a
  // pair that is one double-byte character takes two bytes (board/sjis.h), a
  // CR, LF or tab the advance of a wide blank, any other byte one. Stops at the
  // first character that fails, leaving what was drawn before it.
  Result Lay(std::string_view text);

  // Each draws one character at pen (the layout's own pen, as Lay calls them),
  // advances the layout's pen and returns kPlaced, kUnavailable or kTooLarge.
  int DrawDoubleByteChar(uint16_t code, int32_t pen);
  int DrawSingleByteChar(uint8_t ch, int32_t pen);
  // Places one glyph bitmap at pen and advances the layout's pen by 2 x width +
  // 4 + 2 x originX words (the width plus two columns of spacing).
  void PlotGlyph(const uint8_t* bitmap, uint16_t width, uint16_t height, int32_t originX,
                 int32_t offsetY, int32_t pen);

  int32_t Pen() const { return pen_; }

 private:
  int DrawGlyph(uint32_t code, int32_t pen);

  ColumnFrame& frame_;
  DisplayFont* const font_;
  const MAT2 transform_;
  int32_t pen_;
};

// The board's warning for a failed draw's result code (kUnavailable or kTooLarge).
std::string_view GlyphFailureWarning(int result);

// The glyph transform of a rotation in degrees, in 16.16 fixed point.
MAT2 RotationTransform(int32_t degrees);

// The part of a message that the board lays out: up to its first NUL, and at
// most 2,047 bytes.
std::string_view DisplayTextOf(std::string_view message);
