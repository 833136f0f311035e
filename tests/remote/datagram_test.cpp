// Reading a command datagram: its text, the tags, the integer rule, the 16-bit
// speed, and when two texts count as the same.

#include <gtest/gtest.h>

#include <ostream>
#include <optional>
#include <string>

#include "remote/datagram.h"

namespace {

// Checks how raw datagram bytes become a command, and when two datagram texts count as equal. Each
// ParseCase row goes through DatagramText and then ParseCommand, so a row covers both the cutting
// of the bytes and the reading of tag and value. The SameCase rows further down skip parsing and
// hand their two texts straight to SameDatagramText. A new case is one more row in a Values list.
struct ParseCase {
  const char* name;
  // A std::string, so that it can hold a NUL. A plain literal stops at its first NUL, so such rows
  // pass the length as well: "<comme>AB\0CD" is 7 + 2 + 1 + 2 = 12 bytes.
  std::string datagram;  // the bytes as they arrive
  // No command differs from a command with value 0: "<color>" alone expects ColorCommand{0},
  // "<colo" expects nullopt.
  std::optional<RemoteCommand> expected;  // none: no command
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. A failure then shows the row's name instead of a dump of the object.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, GivesTheCommand) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(ParseCommand(DatagramText(c.datagram.data(), c.datagram.size())), c.expected);
}

// Longer than what is kept: of these 3000 bytes 2040 remain, which with the 7 bytes of "<comme>"
// makes 2047.
const std::string kLongValue(3000, 'x');

// Numbers wrap instead of being refused: 4294967297 is 2^32 + 1 and gives 1, and speed 70000 gives
// 70000 - 65536 = 4464. The lambda turns each row's name into part of the test name, so names must
// be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Commands, Parse,
    testing::Values(
        ParseCase{"Color", "<color>3", ColorCommand{3}},
        ParseCase{"ColorAlone", "<color>", ColorCommand{0}},
        ParseCase{"ColorOutOfRangeKept", "<color>9", ColorCommand{9}},
        ParseCase{"ColorNegative", "<color>-7", ColorCommand{-7}},
        ParseCase{"ColorWrapsIn32Bits", "<color>4294967297", ColorCommand{1}},
        ParseCase{"ColorLargestNegative", "<color>-2147483648", ColorCommand{INT32_MIN}},
        ParseCase{"ColorJustOverInt32", "<color>2147483648", ColorCommand{INT32_MIN}},
        ParseCase{"Speed", "<speed>20", SpeedCommand{20}},
        ParseCase{"SpeedAlone", "<speed>", SpeedCommand{0}},
        ParseCase{"SpeedMinusOne", "<speed>-1", SpeedCommand{65535}},
        ParseCase{"SpeedLow16Bits", "<speed>70000", SpeedCommand{4464}},
        ParseCase{"SpeedBlankThenUnit", "<speed> 12ms", SpeedCommand{12}},
        ParseCase{"SpeedEveryWhiteSpace", "<speed>\t\n\v\f\r 7", SpeedCommand{7}},
        ParseCase{"SpeedPlusSign", "<speed>+8", SpeedCommand{8}},
        ParseCase{"SpeedNoDigits", "<speed>fast", SpeedCommand{0}},
        ParseCase{"SpeedTwoSigns", "<speed>+-5", SpeedCommand{0}},
        ParseCase{"SpeedSpaceAfterSign", "<speed>- 5", SpeedCommand{0}},
        ParseCase{"SpeedFullWidthDigit", "<speed>\x82\x54", SpeedCommand{0}},
        ParseCase{"Comment", "<comme>\x82\xa0\n\x82\xa2\tB", MessageCommand{"\x82\xa0\n\x82\xa2\tB"}},
        ParseCase{"CommentAlone", "<comme>", MessageCommand{""}},
        ParseCase{"CommentEndsInALeadByte", "<comme>A\x82", MessageCommand{"A\x82"}},
        ParseCase{"NulEndsTheText", std::string("<comme>AB\0CD", 12), MessageCommand{"AB"}},
        ParseCase{"NulInsideTheTag", std::string("<col\0or>1", 9), std::nullopt},
        ParseCase{"CommentCutAt2040", "<comme>" + kLongValue, MessageCommand{std::string(2040, 'x')}},
        ParseCase{"Empty", "", std::nullopt},
        ParseCase{"ShorterThanATag", "<colo", std::nullopt},
        ParseCase{"UpperCaseTag", "<COLOR>1", std::nullopt},
        ParseCase{"ByteBeforeTheTag", " <color>1", std::nullopt},
        ParseCase{"FullWordTag", "<comment>hello", std::nullopt},
        ParseCase{"UnknownTag", "<blink>1", std::nullopt}),
    [](const testing::TestParamInfo<ParseCase>& p) { return p.param.name; });

// Tests both sides of the limit: a text of exactly that length stays whole, and one byte more
// loses just that last byte.
TEST(DatagramText, KeepsAtMostTheReadLimit) {
  const std::string exact(kDatagramReadLimit, 'a');
  EXPECT_EQ(DatagramText(exact.data(), exact.size()), exact);
  const std::string over = exact + "b";
  EXPECT_EQ(DatagramText(over.data(), over.size()), exact);
}

struct SameCase {
  const char* name;
  std::string a;
  std::string b;
  bool same;
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class Same : public testing::TestWithParam<SameCase> {};

TEST_P(Same, ComparesAsShiftJis) {
  const SameCase& c = GetParam();
  EXPECT_EQ(SameDatagramText(c.a, c.b), c.same);
  // The swapped call demands a symmetric answer, so a row is needed in one order only.
  EXPECT_EQ(SameDatagramText(c.b, c.a), c.same);
}

// Pairs are counted from the front: in "\x82\x82\x82" the first two bytes form a character and the
// third is a lone lead byte, which is ignored. Values are not interpreted, so "1" and "01" differ.
INSTANTIATE_TEST_SUITE_P(
    Texts, Same,
    testing::Values(
        SameCase{"Equal", "<color>1", "<color>1", true},
        SameCase{"BothEmpty", "", "", true},
        SameCase{"DifferentValue", "<color>1", "<color>2", false},
        SameCase{"SameValueOtherSpelling", "<color>1", "<color>01", false},
        SameCase{"EmptyAndCommand", "", "<color>1", false},
        SameCase{"TrailingLeadByteIgnored", "<comme>A\x82", "<comme>A", true},
        SameCase{"DifferentTrailingLeadBytes", "<comme>A\x82", "<comme>A\xe0", true},
        SameCase{"LoneLeadByteAlone", "\x81", "", true},
        SameCase{"CompletePairCounts", "<comme>\x82\xa0", "<comme>", false},
        SameCase{"PairThenLoneLead", "<comme>\x82\x82\x82", "<comme>\x82\x82", true},
        // The second 0x82 is the trail byte of the first, so the last byte is a
        // trail byte, not a lone lead byte.
        SameCase{"TrailByteThatLooksLikeALead", "<comme>A\x82\x82", "<comme>A\x82", false},
        SameCase{"SingleByteKatakanaAtTheEnd", "<comme>A\xb1", "<comme>A", false},
        SameCase{"LeadByteInTheMiddle", "<comme>\x82X", "<comme>X", false},
        // The IBM rows 0xFA to 0xFC pair as the layout pairs them; the lead bytes
        // of the user-defined area 0xF0 to 0xF9 stay lead bytes here.
        SameCase{"IbmPairCounts", "<comme>\xfb\xfc", "<comme>", false},
        SameCase{"TrailingIbmLeadByteIgnored", "<comme>A\xfc", "<comme>A", true},
        SameCase{"TrailingUserDefinedLeadByteIgnored", "<comme>A\xf0", "<comme>A", true}),
    [](const testing::TestParamInfo<SameCase>& p) { return p.param.name; });

}  // namespace
