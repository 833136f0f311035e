#pragma once
// The LED column frame: 196,608 columns of 32 LEDs, two 16-bit words per
// column. Word 2c holds rows 0 to 15 of column c (bit 15 is row 0), word 2c + 1
// rows 16 to 31 (bit 15 is row 16). Positions count words, so they are even.
// A pen position p stands for column p / 2 + 48: the message begins after 48
// blank columns, one board width.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class ColumnFrame {
 public:
  static constexpr size_t kWords = 393216;
  static constexpr int32_t kLeadInWords = 96;   // 48 blank columns before the pen's origin
  static constexpr int kVisibleColumns = 48;
  static constexpr int kRows = 32;

  // Every word starts at 0.
  ColumnFrame();

  // Sets every word to 0.
  void Clear();

  // Clears the 32-column glyph cell at pen, then lights the set bits of a glyph
  // bitmap (rows of 4 bytes, most significant bit first) with its black box's
  // left edge originX columns right of the pen and its top row at LED row offsetY.
  // Rows outside 0 to 31 and words outside the frame are left out.
  void Plot(const uint8_t* bitmap, uint16_t width, uint16_t height, int32_t originX,
            int32_t offsetY, int32_t pen);

  // The word at index, or 0 for an index outside the frame.
  uint16_t Word(int64_t index) const {
    return index >= 0 && static_cast<uint64_t>(index) < kWords ? words_.get()[static_cast<size_t>(index)]
                                                                : 0;
  }

  // Whether LED row (0 top to 31 bottom) of visible column (0 left to 47 right)
  // is lit when the board is scrolled to scrollPos.
  bool Lit(uint32_t scrollPos, int column, int row) const {
    const int64_t word = int64_t{scrollPos} + 2 * column + (row < 16 ? 0 : 1);
    return (Word(word) & (0x8000u >> (row & 15))) != 0;
  }

 private:
  struct Free {
    void operator()(uint16_t* words) const { std::free(words); }
  };
  // From calloc, so that the pages no layout has reached stay the kernel's
  // shared zero page: a message a few hundred columns long keeps a few KiB of
  // the 768 KiB resident, not all of it.
  std::unique_ptr<uint16_t, Free> words_;
  size_t writtenEnd_ = 0;  // no word from here on was written since the last Clear
};
