// The code page 932 conversion from Shift-JIS pairs to JIS X 0208, and the
// walk over a Shift-JIS text by characters.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

TEST(IsSjisDoubleByteCharacter, JisPairsAndTheIbmRowsButNotTheUserDefinedArea) {
  const struct {
    uint16_t pair;
    bool doubleByte;
  } cases[] = {
      {0x8140, true},  {0x82A0, true},  {0xEFFC, true},   // JIS X 0208 rows
      {0xED40, true},  {0xEEFC, true},                    // NEC-selected IBM rows
      {0xFA40, true},  {0xFAB1, true},  {0xFB7E, true},   // IBM extension rows
      {0xFBFC, true},  {0xFC40, true},  {0xFC4B, true},
      {0xFC80, true},                                     // unassigned, still one character
      {0xF040, false}, {0xF540, false}, {0xF9FC, false},  // user-defined area
      {0xFA3F, false}, {0xFA7F, false}, {0xFAFD, false},  // no trail byte
      {0xFC00, false}, {0xFD40, false}, {0x4142, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSjisDoubleByteCharacter(c.pair), c.doubleByte) << std::hex << c.pair;
  }
}

TEST(SjisWholeCharacters, CutsOnlyBetweenCharactersAndTreatsALoneLeadByteAsAsked) {
  const struct {
    std::string_view text;
    size_t limit;
    std::string_view kept;     // LoneLeadByte::kKeep
    std::string_view dropped;  // LoneLeadByte::kDrop
  } cases[] = {
      {"", 5, "", ""},
      {"abc", 2, "ab", "ab"},
      {"\x82\xa0\x82\xa2", 3, "\x82\xa0", "\x82\xa0"},  // no half of a character
      {"\x82\xa0\x82\xa2", 4, "\x82\xa0\x82\xa2", "\x82\xa0\x82\xa2"},
      {"a\x82", 9, "a\x82", "a"},                        // a lone lead byte at the end
      {"a\x82", 1, "a", "a"},
      {"\x82" "a\x82", 9, "\x82" "a\x82", "\x82" "a"},  // a lead takes any byte after it
      {"\xa0\xdf\x80", 9, "\xa0\xdf\x80", "\xa0\xdf\x80"},  // single bytes above 0x7F
      {"\xfc\xfc\xfc", 9, "\xfc\xfc\xfc", "\xfc\xfc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)) + " in " + std::to_string(c.limit));
    EXPECT_EQ(SjisWholeCharacters(c.text, c.limit, LoneLeadByte::kKeep), c.kept);
    EXPECT_EQ(SjisWholeCharacters(c.text, c.limit, LoneLeadByte::kDrop), c.dropped);
  }
  EXPECT_EQ(SjisCharacterLength("\x82\xa0", 0), 2u);
  EXPECT_EQ(SjisCharacterLength("\x82\xa0", 1), 1u);  // a trail byte on its own
  EXPECT_EQ(SjisCharacterLength("a\x82", 1), 0u);
}

}  // namespace
