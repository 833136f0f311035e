#include "board/column_frame.h"

#include <algorithm>
#include <new>

namespace {

// Transposes a 32 x 32 bit matrix in place: bit (31 - j) of m[i] trades places
// with bit (31 - i) of m[j] (the block-swapping transpose of Hacker's Delight).
void TransposeBits(uint32_t m[32]) {
  uint32_t mask = 0x0000FFFFu;
  for (int j = 16; j != 0; j >>= 1, mask ^= mask << j) {
    for (int k = 0; k < 32; k = (k + j + 1) & ~j) {
      const uint32_t t = (m[k] ^ (m[k + j] >> j)) & mask;
      m[k] ^= t;
      m[k + j] ^= t << j;
    }
  }
}

}  // namespace

ColumnFrame::ColumnFrame() : words_(static_cast<uint16_t*>(std::calloc(kWords, sizeof(uint16_t)))) {
  if (!words_) throw std::bad_alloc();
}

void ColumnFrame::Clear() {
  std::fill_n(words_.get(), writtenEnd_, uint16_t{0});
  writtenEnd_ = 0;
}

void ColumnFrame::Plot(const uint8_t* bitmap, uint16_t /*width: every row holds 32 columns*/,
                       uint16_t height, int32_t originX, int32_t offsetY, int32_t pen) {
  // Clear the glyph cell: words pen + 96 to pen + 159, as far as they lie in the frame.
  const int64_t cellBegin = std::clamp<int64_t>(int64_t{pen} + kLeadInWords, 0, kWords);
  const int64_t cellEnd = std::clamp<int64_t>(int64_t{pen} + kLeadInWords + 64, 0, kWords);
  std::fill(words_.get() + cellBegin, words_.get() + cellEnd, uint16_t{0});
  writtenEnd_ = std::max(writtenEnd_, static_cast<size_t>(cellEnd));
  if (bitmap == nullptr) return;

  // Gather the bitmap's rows by LED row, then transpose the 32 x 32 bit matrix
  // so that columns[x] holds pixel column x with bit 31 as LED row 0.
  uint32_t columns[32] = {};
  bool any = false;
  for (int j = 0; j < height; ++j) {
    const int64_t row = int64_t{offsetY} + j;
    if (row < 0 || row > 31) continue;
    const uint8_t* bytes = bitmap + 4 * j;
    columns[row] = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 |
                   uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
    any = any || columns[row] != 0;
  }
  if (!any) return;
  TransposeBits(columns);
  const int64_t base = int64_t{pen} + kLeadInWords + 2 * int64_t{originX};
  uint16_t* const words = words_.get();
  for (int x = 0; x < 32; ++x) {
    if (columns[x] == 0) continue;
    const int64_t upper = base + 2 * x;
    if (upper >= 0 && static_cast<uint64_t>(upper) < kWords) {
      words[static_cast<size_t>(upper)] |= static_cast<uint16_t>(columns[x] >> 16);
      writtenEnd_ = std::max(writtenEnd_, static_cast<size_t>(upper) + 1);
    }
    if (upper + 1 >= 0 && static_cast<uint64_t>(upper + 1) < kWords) {
      words[static_cast<size_t>(upper + 1)] |= static_cast<uint16_t>(columns[x]);
      writtenEnd_ = std::max(writtenEnd_, static_cast<size_t>(upper) + 2);
    }
  }
}
