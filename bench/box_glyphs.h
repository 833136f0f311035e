#pragma once
// A glyph source for the remote-command benchmarks: every glyph is the same
// 16 x 24 box, so a layout costs the same whatever the message and needs no font.

#include <memory>

#include "board/glyph_source.h"

// Every glyph a 16 x 24 box.
class BoxFont : public DisplayFont {
 public:
  BoxFont() {
    glyph_.blackBoxX = 16;
    glyph_.blackBoxY = 24;
    glyph_.originX = 1;
    glyph_.originY = 24;
    glyph_.rows.assign(4 * 24, 0);
    for (int y = 0; y < 24; ++y) glyph_.rows[4 * y] = glyph_.rows[4 * y + 1] = 0xFF;
  }
  int32_t Ascent() override { return 28; }
  const GlyphBitmap* Glyph(uint32_t, const MAT2&) override { return &glyph_; }

 private:
  GlyphBitmap glyph_;
};

class BoxGlyphs : public GlyphSource {
 public:
  std::unique_ptr<DisplayFont> CreateFont(const LOGFONT&) override {
    return std::make_unique<BoxFont>();
  }
};
