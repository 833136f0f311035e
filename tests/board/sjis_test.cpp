// The code page 932 conversion from Shift-JIS pairs to JIS X 0208.

#include <gtest/gtest.h>

#include "board/sjis.h"

namespace {

struct SjisCase {
  uint16_t pair;
  uint16_t jis;
};

TEST(SjisToJis, ConvertsDoubleByteCharactersAndRejectsTheRest) {
  const SjisCase cases[] = {
      {0x8140, 0x2121},  // ideographic space, the first code
      {0x82A0, 0x2422},  // hiragana small a: trail byte 0x9F or more
      {0x889F, 0x3021},  // the first level-1 kanji
      {0x8180, 0x2160},  // trail 0x80 skips 0x7F
      {0x817E, 0x215F},
      {0xEAA4, 0x7426},  // the last JIS X 0208 kanji
      {0xEFFC, 0x7E7E},  // the last pair below 0xF0 still converts
      {0xF040, 0},       // lead bytes 0xF0 and up give codes above 0x7E7E
      {0xFC40, 0},
      {0x817F, 0},       // 0x7F is no trail byte
      {0x8220, 0},       // nor is a space
      {0x8200, 0},       // a lead byte before the NUL
      {0x4142, 0},       // two ASCII bytes
      {0xA0A0, 0},
      {0xFD40, 0},
  };
  for (const SjisCase& c : cases) {
    EXPECT_EQ(SjisToJis(c.pair), c.jis) << std::hex << c.pair;
  }
}

}  // namespace
