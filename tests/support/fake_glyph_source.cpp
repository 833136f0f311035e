/*
 * Builds fonts that draw filled boxes from the source's shared state, so a test's later changes
 * reach fonts already created; the source must outlive them.
 */
#include "tests/support/fake_glyph_source.h"

#include <cstring>
#include <utility>

namespace {

class FakeFont : public DisplayFont {
 public:
  FakeFont(FakeFontState& state, std::string face) : state_(state), face_(std::move(face)) {}

  int32_t Ascent() override { return state_.ascent; }

  const GlyphBitmap* Glyph(uint32_t code, const MAT2& transform) override {
    // Logged before the lookups, so refused codes are recorded too.
    state_.requests.push_back(code);
    state_.transforms.push_back(transform);
    if (state_.missing.count(code)) return nullptr;
    if (auto m = state_.missingByFace.find(face_);
        m != state_.missingByFace.end() && m->second.count(code)) {
      return nullptr;
    }
    FakeGlyph g = state_.defaultGlyph;
    // The later match wins: a glyph set for the code beats the face's, which beats the default.
    if (auto f = state_.glyphByFace.find(face_); f != state_.glyphByFace.end()) g = f->second;
    if (auto it = state_.glyphs.find(code); it != state_.glyphs.end()) g = it->second;
    bitmap_.blackBoxX = g.width;
    bitmap_.blackBoxY = g.height;
    bitmap_.originX = g.originX;
    bitmap_.originY = g.originY;
    // A row takes 4 bytes, so a glyph wider than 32 keeps its box but gets no rows. Width 10 fills
    // each row as FF C0 00 00.
    bitmap_.rows.assign(g.width <= 32 ? 4u * g.height : 0u, 0);
    if (g.width <= 32) {
      for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) bitmap_.rows[4 * y + x / 8] |= 0x80 >> (x % 8);
      }
    }
    // The next call on this font overwrites it.
    return &bitmap_;
  }

 private:
  FakeFontState& state_;
  std::string face_;
  GlyphBitmap bitmap_;
};

}  // namespace

std::unique_ptr<DisplayFont> FakeGlyphSource::CreateFont(const LOGFONT& lf) {
  created.push_back(lf);
  if (std::strcmp(lf.lfFaceName, kAbsentFace) == 0) return nullptr;
  return std::make_unique<FakeFont>(state, lf.lfFaceName);
}
