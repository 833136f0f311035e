/*
 * Walks a message byte by byte and turns it into glyph plots on the column frame. Lay decides how
 * many bytes a character takes and passes it on; blanks only move the pen, the rest goes through
 * DrawGlyph to the font and then PlotGlyph. All of them share pen_, whose final value is the
 * text's width.
 */
#include "board/text_layout.h"

#include <algorithm>
#include <cmath>

#include "board/sjis.h"

namespace {

// Frame words a blank advances: 16 columns for a space, 32 for the wide blanks.
constexpr int32_t kSpaceAdvance = 32;
constexpr int32_t kWideBlankAdvance = 64;

constexpr size_t kDisplayTextLimit = 2047;

constexpr char kGlyphUnavailableText[] = "他のフォントを選んでください。";
constexpr char kGlyphTooLargeText[] = "フォントが大きすぎます。";

}  // namespace

TextLayout::TextLayout(ColumnFrame& frame, DisplayFont* font, const MAT2& transform, int32_t pen)
    : frame_(frame), font_(font), transform_(transform), pen_(pen) {}

TextLayout::Result TextLayout::Lay(std::string_view text) {
  frame_.Clear();
  pen_ = 0;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    // A lead byte at the end pairs with the NUL after the text, which makes no character.
    const auto next = static_cast<uint8_t>(i + 1 < text.size() ? text[i + 1] : '\0');
    const auto pair = static_cast<uint16_t>(lead << 8 | next);
    int result = kPlaced;
    size_t length = 1;
    // For any other pair only the first byte is used up, and the second is looked at afresh: 0xF0
    // 0x41 draws 0xF0 alone, then 0x41.
    if (IsSjisDoubleByteCharacter(pair)) {
      result = DrawDoubleByteChar(pair, pen_);
      length = 2;
    } else if (lead == '\r' || lead == '\n' || lead == '\t') {
      pen_ += kWideBlankAdvance;
    } else {
      result = DrawSingleByteChar(lead, pen_);
    }
    if (result != kPlaced) return {result, 0};
    i += length;
  }
  return {kPlaced, pen_};
}

void TextLayout::PlotGlyph(const uint8_t* bitmap, uint16_t width, uint16_t height,
                           int32_t originX, int32_t offsetY, int32_t pen) {
  // pen is a copy, so moving pen_ first does not shift this plot. Width 10 with originX 1 advances
  // 20 + 4 + 2 = 26 words, 13 columns.
  pen_ += 2 * width + 4 + 2 * originX;
  frame_.Plot(bitmap, width, height, originX, offsetY, pen);
}

int TextLayout::DrawGlyph(uint32_t code, int32_t pen) {
  if (!font_) return kUnavailable;
  const int32_t ascent = font_->Ascent();
  const GlyphBitmap* glyph = font_->Glyph(code, transform_);
  if (glyph == nullptr) return kUnavailable;
  // Tested before plotting, so a refused glyph leaves frame and pen as they were; exactly 32 still
  // passes.
  if (glyph->blackBoxX > 32 || glyph->blackBoxY > 32) return kTooLarge;
  // A blank glyph has no rows: its cell is cleared and the pen still advances.
  PlotGlyph(glyph->rows.empty() ? nullptr : glyph->rows.data(), glyph->blackBoxX,
            glyph->blackBoxY, glyph->originX, ascent - glyph->originY, pen);
  return kPlaced;
}

int TextLayout::DrawDoubleByteChar(uint16_t code, int32_t pen) {
  if (code == 0x8140) {  // ideographic space
    pen_ += kWideBlankAdvance;
    return kPlaced;
  }
  return DrawGlyph(code, pen);
}

// Blanks return before DrawGlyph, so a text of spaces is placed even without a font.
int TextLayout::DrawSingleByteChar(uint8_t ch, int32_t pen) {
  if (ch == 0x20) {
    pen_ += kSpaceAdvance;
    return kPlaced;
  }
  return DrawGlyph(ch, pen);
}

// Any code but kTooLarge gets the unavailable text, kPlaced included, so call it only after a
// failure.
std::string_view GlyphFailureWarning(int result) {
  return result == TextLayout::kTooLarge ? kGlyphTooLargeText : kGlyphUnavailableText;
}

MAT2 RotationTransform(int32_t degrees) {
  const double theta = degrees * 3.1415927 / 180.0;
  // 16.16 fixed point, truncated toward zero.
  auto fixed = [](double v) { return static_cast<int32_t>(v * 65536.0); };
  // 45 degrees gives 46340, 46340, -46340, 46340: truncating toward zero keeps the two sines exact
  // opposites.
  return MAT2{fixed(std::cos(theta)), fixed(std::sin(theta)), fixed(-std::sin(theta)),
              fixed(std::cos(theta))};
}

std::string_view DisplayTextOf(std::string_view message) {
  // Without a NUL, find gives npos, the largest size_t, which min passes over.
  return message.substr(0, std::min({message.find('\0'), message.size(), kDisplayTextLimit}));
}
