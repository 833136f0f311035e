// The layout on its own, without a board: the width of a text, the result code
// of the first character that fails and where it stops, on the fake font.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/text_layout.h"
#include "tests/support/fake_glyph_source.h"

namespace {

constexpr int32_t kGlyphAdvance = 26;  // the fake's default glyph: 10 wide, origin x 1

bool AnyLit(const ColumnFrame& frame, int64_t from, int64_t to) {
  for (int64_t word = from; word < to; ++word) {
    if (frame.Word(ColumnFrame::kLeadInWords + word) != 0) return true;
  }
  return false;
}

TEST(TextLayout, GivesTheWidthOrTheFirstFailureAndWhereItStopped) {
  struct Case {
    const char* name;
    std::string text;
    TextLayout::Result result;
    std::vector<uint32_t> asked;  // codes asked for, in order
    int32_t penAtTheEnd;          // after a failure: the width drawn before it
    bool lit;                     // something is drawn
  };
  const Case cases[] = {
      {"empty", "", {TextLayout::kPlaced, 0}, {}, 0, false},
      {"letters and blanks", "A \x81\x40\n\x88\x9f",
       {TextLayout::kPlaced, 2 * kGlyphAdvance + 32 + 64 + 64}, {'A', 0x889F}, 0, true},
      {"a missing glyph", "AMB", {TextLayout::kUnavailable, 0}, {'A', 'M'}, kGlyphAdvance, true},
      {"a glyph over 32 x 32", "AL", {TextLayout::kTooLarge, 0}, {'A', 'L'}, kGlyphAdvance, true},
      {"a failure first", "MA", {TextLayout::kUnavailable, 0}, {'M'}, 0, false},
      // A lead byte at the end pairs with the NUL after it: a byte of its own.
      {"a lone lead byte", "A\x82", {TextLayout::kPlaced, 2 * kGlyphAdvance}, {'A', 0x82}, 0, true},
  };
  FakeGlyphSource glyphs;
  glyphs.state.missing = {'M'};
  glyphs.state.glyphs['L'] = FakeGlyph{33, 20, 0, 24};
  std::unique_ptr<DisplayFont> font = glyphs.CreateFont(LOGFONT{});
  auto frame = std::make_unique<ColumnFrame>();
  const std::vector<uint8_t> full(4 * 32, 0xFF);  // a 32 x 32 glyph, every pixel set
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glyphs.state.requests.clear();
    // Leftovers of an earlier text, which the layout must clear.
    for (int32_t pen : {0, 64, 4000}) frame->Plot(full.data(), 32, 32, 0, 0, pen);
    TextLayout layout(*frame, font.get(), RotationTransform(0));
    const TextLayout::Result r = layout.Lay(c.text);
    EXPECT_EQ(r.result, c.result.result);
    EXPECT_EQ(r.width, c.result.width);
    EXPECT_EQ(glyphs.state.requests, c.asked);
    const int32_t drawn = r.result == TextLayout::kPlaced ? r.width : c.penAtTheEnd;
    if (r.result != TextLayout::kPlaced) {
      EXPECT_EQ(layout.Pen(), c.penAtTheEnd);
    }
    EXPECT_FALSE(AnyLit(*frame, drawn, drawn + 4096)) << "lit past what was drawn";
    EXPECT_EQ(AnyLit(*frame, 0, drawn), c.lit);
  }
}

TEST(TextLayout, WithoutAFontTheFirstGlyphFailsAndBlanksStillAdvance) {
  auto frame = std::make_unique<ColumnFrame>();
  TextLayout layout(*frame, nullptr, RotationTransform(0));
  EXPECT_EQ(layout.Lay(" \t").width, 32 + 64);
  const TextLayout::Result r = layout.Lay(" A");
  EXPECT_EQ(r.result, TextLayout::kUnavailable);
  EXPECT_EQ(layout.Pen(), 32);
}

TEST(DisplayTextOf, EndsAtTheFirstNulAndAt2047Bytes) {
  EXPECT_EQ(DisplayTextOf(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(DisplayTextOf(std::string(3000, 'x')), std::string(2047, 'x'));
  EXPECT_EQ(DisplayTextOf(""), "");
}

}  // namespace
