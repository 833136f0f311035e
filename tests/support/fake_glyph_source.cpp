#include "tests/support/fake_glyph_source.h"

#include <cstring>

namespace {

class FakeFont : public DisplayFont {
 public:
  FakeFont(FakeFontState& state, bool broken) : state_(state), broken_(broken) {}

  int32_t Ascent() override { return state_.ascent; }

  const GlyphBitmap* Glyph(uint32_t code, const MAT2& transform) override {
    state_.requests.push_back(code);
    state_.transforms.push_back(transform);
    if (broken_ || state_.missing.count(code)) return nullptr;
    auto it = state_.glyphs.find(code);
    const FakeGlyph g = it == state_.glyphs.end() ? state_.defaultGlyph : it->second;
    bitmap_.blackBoxX = g.width;
    bitmap_.blackBoxY = g.height;
    bitmap_.originX = g.originX;
    bitmap_.originY = g.originY;
    bitmap_.rows.assign(g.width <= 32 ? 4u * g.height : 0u, 0);
    if (g.width <= 32) {
      for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) bitmap_.rows[4 * y + x / 8] |= 0x80 >> (x % 8);
      }
    }
    return &bitmap_;
  }

 private:
  FakeFontState& state_;
  bool broken_;
  GlyphBitmap bitmap_;
};

}  // namespace

std::unique_ptr<DisplayFont> FakeGlyphSource::CreateFont(const LOGFONT& lf) {
  created.push_back(lf);
  if (std::strcmp(lf.lfFaceName, kAbsentFace) == 0) return nullptr;
  return std::make_unique<FakeFont>(state, std::strcmp(lf.lfFaceName, kBrokenFace) == 0);
}
