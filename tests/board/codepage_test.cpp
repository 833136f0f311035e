#include "board/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "board/sjis.h"

namespace {

std::string Bytes(uint32_t code) {
  std::string s;
  if (code > 0xFF) s += static_cast<char>(code >> 8);
  s += static_cast<char>(code & 0xFF);
  return s;
}

TEST(Cp932CodeToUnicode, MapsCodesOfEveryRow) {
  struct Case {
    uint32_t code;
    char32_t expected;
  };
  const Case cases[] = {
      {0x41, U'A'},
      {0x5C, U'\\'},  // a backslash, not the yen sign
      {0x7E, U'~'},
      {0x0A, U'\n'},
      {0xA1, U'\uFF61'},  // half-width katakana
      {0xB1, U'\uFF71'},
      {0xDF, U'\uFF9F'},
      {0x8140, U'\u3000'},
      {0x82A0, U'あ'},
      {0x889F, U'亜'},
      {0x8740, U'①'},  // NEC row 13
      {0x8754, U'\u2160'},
      {0x8790, U'≒'},
      {0xED40, U'纊'},      // NEC-selected IBM extension
      {0xFA40, U'\u2170'},  // IBM extension
      {0xFA5C, U'纊'},
      {0xF040, U'\uE000'},  // user-defined area
      // No character: invalid single bytes, a lone lead byte, unassigned pairs,
      // two single bytes, a value past 16 bits, and NUL.
      {0x80, 0},
      {0xA0, 0},
      {0xFD, 0},
      {0xFE, 0},
      {0xFF, 0},
      {0x82, 0},
      {0x8540, 0},
      {0xEF40, 0},
      {0x817F, 0},
      {0x4142, 0},
      {0x10041, 0},
      {0x00, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp932CodeToUnicode(c.code), c.expected) << std::hex << "code 0x" << c.code;
  }
}

TEST(Cp932ToUtf8, ConvertsValidTextAndRejectsInvalidBytes) {
  struct Case {
    std::string cp932;
    std::optional<std::string> utf8;
  };
  const Case cases[] = {
      {"", ""},
      {"C:\\dir ~", "C:\\dir ~"},
      {"\x82\xa0\x88\x9f\xb1\x87\x40", "あ亜ｱ①"},
      {"\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", "ＭＳ ゴシック"},
      {"A\x80", std::nullopt},
      {"\xa0", std::nullopt},
      {"\xfd\xfe\xff", std::nullopt},
      {"\x85\x40", std::nullopt},
      {"A\x82", std::nullopt},  // a lead byte without its trail byte
  };
  for (const Case& c : cases) EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.cp932;
}

TEST(Utf8ToCp932, ConvertsRepresentableText) {
  EXPECT_EQ(Utf8ToCp932("あ亜ｱ①ⅰ \\~"), "\x82\xa0\x88\x9f\xb1\x87\x40\xfa\x40\x20\x5c\x7e");
  EXPECT_EQ(Utf8ToCp932(""), "");
  // Characters with two codes take the one Windows writes: the IBM extension
  // row and the JIS row rather than the NEC-selected rows.
  EXPECT_EQ(Utf8ToCp932("纊≒"), "\xfa\x5c\x81\xe0");
}

TEST(Utf8ToCp932, NamesTheFirstCharacterThatCannotBeConverted) {
  struct Case {
    std::string utf8;
    size_t offset;
    char32_t character;
  };
  const Case cases[] = {
      {"€", 0, U'€'},       {"AB€C€", 2, U'€'}, {"あ😀", 3, U'😀'}, {"A\xff", 1, 0},  // not UTF-8
      {"AB\xe3\x81", 2, 0},  // cut off inside a character
  };
  for (const Case& c : cases) {
    Cp932EncodeError error;
    EXPECT_EQ(Utf8ToCp932(c.utf8, &error), std::nullopt) << c.utf8;
    EXPECT_EQ(error.offset, c.offset) << c.utf8;
    EXPECT_EQ(error.character, c.character) << c.utf8;
  }
}

uint32_t CodeOf(const std::string& bytes) {
  uint32_t code = 0;
  for (unsigned char b : bytes) code = code << 8 | b;
  return code;
}

// All single bytes and all lead/trail byte pairs.
std::vector<uint32_t> AllCodes() {
  std::vector<uint32_t> codes;
  for (uint32_t b = 1; b <= 0xFF; ++b) codes.push_back(b);
  for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
    for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
      if (IsSjisLeadByte(lead) && IsSjisTrailByte(trail)) codes.push_back(lead << 8 | trail);
    }
  }
  return codes;
}

// Every code that has a character comes back as the same character after a trip
// through UTF-8, and the code converter agrees with the text converters.
TEST(Cp932RoundTrip, EveryCharacterComesBack) {
  int characters = 0;
  for (uint32_t code : AllCodes()) {
    const char32_t c = Cp932CodeToUnicode(code);
    const auto utf8 = Cp932ToUtf8(Bytes(code));
    ASSERT_EQ(utf8.has_value(), c != 0) << std::hex << code;
    if (c == 0) continue;
    ++characters;
    const auto back = Utf8ToCp932(*utf8);
    ASSERT_TRUE(back.has_value()) << std::hex << code;
    EXPECT_EQ(Cp932CodeToUnicode(CodeOf(*back)), c) << std::hex << code;
  }
  EXPECT_GT(characters, 7000);
}

TEST(Cp932CodeToUnicode, GivesTheSameAnswersOnSeveralThreads) {
  std::vector<char32_t> expected(0x10000);
  for (uint32_t code = 0; code < expected.size(); ++code) expected[code] = Cp932CodeToUnicode(code);
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (uint32_t code = 0; code < expected.size(); ++code) {
        if (Cp932CodeToUnicode(code) != expected[code]) ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
