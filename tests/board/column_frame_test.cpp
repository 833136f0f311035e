// Plotting glyph bitmaps into the column frame and reading the visible LEDs back.

#include <gtest/gtest.h>

#include <ostream>
#include <memory>
#include <vector>

#include "board/column_frame.h"

namespace {

// A bitmap of `height` rows whose every row has the pixel columns of `mask` set.
std::vector<uint8_t> Rows(int height, uint32_t mask) {
  std::vector<uint8_t> rows;
  for (int j = 0; j < height; ++j) {
    rows.push_back(static_cast<uint8_t>(mask >> 24));
    rows.push_back(static_cast<uint8_t>(mask >> 16));
    rows.push_back(static_cast<uint8_t>(mask >> 8));
    rows.push_back(static_cast<uint8_t>(mask));
  }
  return rows;
}

std::unique_ptr<ColumnFrame> ClearedFrame() {
  auto frame = std::make_unique<ColumnFrame>();
  frame->Clear();
  return frame;
}

struct PlotCase {
  const char* name;
  int height;
  int32_t originX;
  int32_t offsetY;
  int32_t pen;
  int64_t word;        // a word expected to hold `value` afterwards
  uint16_t value;
};

// Named cases print as their name in test listings.
void PrintTo(const PlotCase& c, std::ostream* os) { *os << c.name; }

class PlotTable : public testing::TestWithParam<PlotCase> {};

TEST_P(PlotTable, LightsTheExpectedWord) {
  const PlotCase& c = GetParam();
  auto frame = ClearedFrame();
  const auto rows = Rows(c.height, 0x80000000u);  // pixel column 0 only
  frame->Plot(rows.data(), 1, static_cast<uint16_t>(c.height), c.originX, c.offsetY, c.pen);
  EXPECT_EQ(frame->Word(c.word), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotTable,
    testing::Values(
        // A 1 x 1 glyph at pen 0 lights frame column 48, row 0.
        PlotCase{"TopRow", 1, 0, 0, 0, 96, 0x8000},
        // Row 20 is the fifth row of the lower half: bit 11 of the second word.
        PlotCase{"LowerHalf", 1, 0, 20, 0, 97, 1u << 11},
        // offsetY -2: the first two rows are left out, row 2 lands on row 0.
        PlotCase{"ClippedAbove", 3, 0, -2, 0, 96, 0x8000},
        // offsetY 30 with five rows: rows 30 and 31 only.
        PlotCase{"ClippedBelow", 5, 0, 30, 0, 97, 0x0003},
        PlotCase{"FullyBelow", 5, 0, 32, 0, 97, 0x0000},
        // A positive originX moves the ink right of the pen's column.
        PlotCase{"OriginX", 1, 3, 0, 0, 96 + 6, 0x8000},
        // Pen 70,000 lands in the cell that starts at frame column 35,048.
        PlotCase{"FarPen", 1, 0, 0, 70000, 2 * 35048, 0x8000}),
    [](const testing::TestParamInfo<PlotCase>& p) { return p.param.name; });

TEST(ColumnFrame, PlotClearsTheWholeCellButKeepsInkOutsideIt) {
  auto frame = ClearedFrame();
  const auto full = Rows(32, 0xFFFFFFFFu);
  frame->Plot(full.data(), 32, 32, 0, 0, 0);     // columns 48..79 all lit
  frame->Plot(full.data(), 32, 32, 0, 0, 64);    // columns 80..111 all lit
  const auto narrow = Rows(1, 0x80000000u);
  frame->Plot(narrow.data(), 10, 1, 0, 0, 0);     // a 10-wide glyph at pen 0 clears 32 columns
  EXPECT_EQ(frame->Word(96), 0x8000);             // its own pixel
  for (int64_t w = 98; w < 160; ++w) EXPECT_EQ(frame->Word(w), 0) << "word " << w;
  EXPECT_EQ(frame->Word(160), 0xFFFF);            // the next cell is untouched
}

TEST(ColumnFrame, OverlappingGlyphsKeepEveryLitPixel) {
  auto frame = ClearedFrame();
  const auto first = Rows(1, 0xF0000000u);  // columns 0..3 of the first glyph
  frame->Plot(first.data(), 4, 1, 0, 0, 0);
  const auto second = Rows(2, 0x80000000u);
  // The second glyph's pen is 6 columns on, its origin -4 reaches back into the first glyph.
  frame->Plot(second.data(), 1, 2, -4, 0, 12);
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(frame->Lit(96, c, 0)) << c;  // visible column 0 = frame column 48
  EXPECT_TRUE(frame->Lit(96, 2, 1));  // the second glyph's second row, at column 6 - 4 = 2
}

TEST(ColumnFrame, WritesOutsideTheFrameAreSkippedAndReadsPastItsEndAreBlank) {
  auto frame = ClearedFrame();
  const auto rows = Rows(32, 0xFFFFFFFFu);
  const int32_t lastCellPen = static_cast<int32_t>(ColumnFrame::kWords) - 96 - 20;
  frame->Plot(rows.data(), 32, 32, 0, 0, lastCellPen);  // runs past the end: cut there
  EXPECT_EQ(frame->Word(ColumnFrame::kWords - 1), 0xFFFF);
  EXPECT_EQ(frame->Word(ColumnFrame::kWords), 0);
  frame->Plot(rows.data(), 32, 32, -60, 0, 0);  // reaches left of column 0: cut there
  EXPECT_EQ(frame->Word(0), 0xFFFF);
  EXPECT_EQ(frame->Word(-1), 0);
  EXPECT_FALSE(frame->Lit(static_cast<uint32_t>(ColumnFrame::kWords), 47, 31));
}

// A clear leaves no ink behind, wherever the glyphs since the last clear went
// (the frame clears only as far as it was written): a new frame, then glyphs
// near the start, far out, past the end, and a glyph written after a clear.
TEST(ColumnFrame, ClearBlanksEveryWordWrittenSinceTheLastClear) {
  ColumnFrame frame;
  for (int64_t word : {int64_t{0}, int64_t{ColumnFrame::kWords / 2}, int64_t{ColumnFrame::kWords - 1}}) {
    EXPECT_EQ(frame.Word(word), 0) << "a new frame, word " << word;
  }
  const auto rows = Rows(32, 0xFFFFFFFFu);
  const int32_t far = static_cast<int32_t>(ColumnFrame::kWords / 2);
  const int32_t pastEnd = static_cast<int32_t>(ColumnFrame::kWords) - 96 - 20;
  const std::vector<std::vector<int32_t>> rounds = {{0}, {0, far}, {pastEnd}, {far, 0}};
  for (const auto& pens : rounds) {
    for (int32_t pen : pens) frame.Plot(rows.data(), 32, 32, 0, 0, pen);
    frame.Clear();
    for (int32_t pen : pens) {
      for (int64_t word = int64_t{pen} + 96; word < int64_t{pen} + 160; ++word) {
        ASSERT_EQ(frame.Word(word), 0) << "pen " << pen << ", word " << word;
      }
    }
  }
}

// Every pixel of random bitmaps lands where the plotting rule puts it: bitmap
// row j at LED row offsetY + j, pixel column x at frame column pen / 2 + 48 + originX + x.
TEST(ColumnFrame, RandomBitmapsLandPixelForPixel) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 200; ++round) {
    const uint16_t height = static_cast<uint16_t>(1 + next() % 32);
    const int32_t offsetY = static_cast<int32_t>(next() % 40) - 4;
    const int32_t originX = static_cast<int32_t>(next() % 8) - 2;
    std::vector<uint8_t> rows(4u * height);
    for (auto& b : rows) b = static_cast<uint8_t>(next() >> 24);
    auto frame = ClearedFrame();
    frame->Plot(rows.data(), 32, height, originX, offsetY, 40);
    for (int col = 0; col < 40; ++col) {
      for (int row = 0; row < 32; ++row) {
        const int j = row - offsetY;
        const int x = col - 20 - originX;  // pen 40 is frame column 68; visible column 0 at scroll 96 is 48
        const bool ink = j >= 0 && j < height && x >= 0 && x < 32 &&
                         (rows[4 * j + x / 8] & (0x80 >> (x % 8))) != 0;
        ASSERT_EQ(frame->Lit(96, col, row), ink) << "round " << round << " col " << col << " row " << row;
      }
    }
  }
}

TEST(ColumnFrame, ReadOutFollowsTheScrollPosition) {
  auto frame = ClearedFrame();
  const auto rows = Rows(32, 0x80000000u);  // a one-column bar, all 32 rows
  frame->Plot(rows.data(), 1, 32, 0, 0, 0);  // frame column 48
  for (int r = 0; r < 32; ++r) {
    EXPECT_FALSE(frame->Lit(0, 47, r));   // at 0 the board shows columns 0..47: blank
    EXPECT_TRUE(frame->Lit(2, 47, r));    // one step on, the rightmost LED column
    EXPECT_TRUE(frame->Lit(96, 0, r));    // 48 steps on, the leftmost
  }
}

}  // namespace
