#include "board/column_frame.h"

#include <algorithm>

void ColumnFrame::Clear() { words_.fill(0); }

void ColumnFrame::LightPixel(int64_t word, int bit) {
  if (word >= 0 && static_cast<uint64_t>(word) < kWords) {
    words_[static_cast<size_t>(word)] |= static_cast<uint16_t>(1u << bit);
  }
}

void ColumnFrame::Plot(const uint8_t* bitmap, uint16_t /*width: every row holds 32 columns*/,
                       uint16_t height, int32_t originX,
                       int32_t offsetY, int32_t pen) {
  // Clear the glyph cell: words pen + 96 to pen + 159, as far as they lie in the frame.
  const int64_t cellBegin = std::clamp<int64_t>(int64_t{pen} + kLeadInWords, 0, kWords);
  const int64_t cellEnd = std::clamp<int64_t>(int64_t{pen} + kLeadInWords + 64, 0, kWords);
  std::fill(words_.begin() + cellBegin, words_.begin() + cellEnd, uint16_t{0});

  if (bitmap == nullptr) return;
  const int64_t base = int64_t{pen} + kLeadInWords + 2 * int64_t{originX};
  for (int j = 0; j < height; ++j) {
    const int64_t row = int64_t{offsetY} + j;
    if (row < 0 || row > 31) continue;
    const uint8_t* bytes = bitmap + 4 * j;
    const uint32_t pixels = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 |
                            uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
    if (pixels == 0) continue;
    const int64_t half = row < 16 ? 0 : 1;
    const int bit = 15 - static_cast<int>(row & 15);
    for (int x = 0; x < 32; ++x) {
      if (pixels & (0x80000000u >> x)) LightPixel(base + 2 * x + half, bit);
    }
  }
}
