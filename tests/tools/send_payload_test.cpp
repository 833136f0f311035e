// The datagram ledboard-send builds: tags, conversion to code page 932, the
// 2,040-byte limit and cutting at a character boundary.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tools/send_payload.h"

namespace {

// Runs a table of options and messages through BuildPayload, and a few strings through
// TextFromStandardInput. Helpers fill in the options for a message or a numeric command, and each
// row gives either the exact datagram or a piece of the error text. One parameterized body serves
// the whole table, so a new case needs only a new row.
SendOptions Message(bool raw = false, bool truncate = false) {
  SendOptions o;
  o.command = SendCommand::kMessage;
  o.raw = raw;
  o.truncate = truncate;
  return o;
}

struct PayloadCase {
  // Becomes part of the test's name in GoogleTest, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  SendOptions options;
  std::string message;
  std::string datagram;  // expected when error is empty
  std::string error;     // expected part of the error
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.name; }

// The value stays text, so a sign and leading zeros reach the datagram: "-01" becomes
// "<speed>-01".
SendOptions Number(SendCommand command, std::string value) {
  SendOptions o;
  o.command = command;
  o.value = std::move(value);
  return o;
}

// Exactly the limit for the message alone: the seven bytes of "<comme>" come on top, for a
// datagram of 2,047 bytes.
const std::string kA2040(2040, 'a');
// U+3042 HIRAGANA LETTER A, three bytes in UTF-8 and 82 A0 in code page 932.
const std::string kHiragana = "\xe3\x81\x82";

// Counts copies, not bytes: 1,021 of kHiragana are 3,063 bytes of UTF-8 but 2,042 once converted,
// and the refusal must name the latter.
std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

class Payloads : public testing::TestWithParam<PayloadCase> {};

TEST_P(Payloads, AreBuiltOrRefused) {
  const PayloadCase& c = GetParam();
  const Payload p = BuildPayload(c.options, c.message);
  if (c.error.empty()) {
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.datagram, c.datagram);
  } else {
    ASSERT_FALSE(p.ok);
    EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
  }
}

// Byte positions in errors count from 1: the bad byte after "ab" is byte 3, and a cut sequence is
// reported where it starts. In the last row 2,039 letters and a two-byte character make 2,041
// bytes; a cut at 2,040 would leave half a character, so 2,039 remain.
INSTANTIATE_TEST_SUITE_P(
    Commands, Payloads,
    testing::Values(
        PayloadCase{"Color", Number(SendCommand::kColor, "3"), "", "<color>3", ""},
        PayloadCase{"SpeedAsWritten", Number(SendCommand::kSpeed, "-01"), "", "<speed>-01", ""},
        PayloadCase{"NumberTooLong", Number(SendCommand::kSpeed, std::string(2041, '1')), "", "", "too long"},
        PayloadCase{"Ascii", Message(), "Hi there\n", "<comme>Hi there\n", ""},
        PayloadCase{"Japanese", Message(), "\xe9\x9b\xbb\xe5\x85\x89", "<comme>\x93\x64\x8c\xf5", ""},
        PayloadCase{"HalfWidthKatakana", Message(), "\xef\xbd\xb1", "<comme>\xb1", ""},
        PayloadCase{"BackslashStaysBackslash", Message(), "\\", "<comme>\\", ""},
        PayloadCase{"NecRow", Message(), "\xe2\x91\xa0", "<comme>\x87\x40", ""},
        PayloadCase{"Empty", Message(), "", "<comme>", ""},
        PayloadCase{"Emoji", Message(), "ok \xf0\x9f\x98\x80", "", "U+1F600 '\xf0\x9f\x98\x80' has no code page 932 form"},
        PayloadCase{"AccentedLetter", Message(), "caf\xc3\xa9", "", "U+00E9 '\xc3\xa9' has no"},
        PayloadCase{"UnprintableNamedByCode", Message(), "\xc2\x85", "", "U+0085 has no"},
        PayloadCase{"InvalidUtf8", Message(), "ab\xff", "", "not valid UTF-8 at byte 3"},
        PayloadCase{"CutUtf8", Message(), "ab\xe3\x81", "", "not valid UTF-8 at byte 3"},
        PayloadCase{"Nul", Message(), std::string("a\0b", 3), "", "NUL"},
        PayloadCase{"RawBytesUnconverted", Message(true), "\xff\x82", "<comme>\xff\x82", ""},
        PayloadCase{"AtTheLimit", Message(), kA2040, "<comme>" + kA2040, ""},
        PayloadCase{"OverTheLimit", Message(), kA2040 + "a", "", "2041 bytes"},
        PayloadCase{"OverTheLimitAfterConversion", Message(), Repeat(kHiragana, 1021), "", "2042 bytes"},
        PayloadCase{"TruncatedAtTheLimit", Message(false, true), kA2040 + "bc", "<comme>" + kA2040, ""},
        // "a" and 1,020 double-byte characters make 2,041 bytes: the last character
        // would end past the limit and is left out whole.
        PayloadCase{"TruncatedBeforeADoubleByteCharacter", Message(false, true),
                    "a" + Repeat(kHiragana, 1020), "<comme>a" + Repeat("\x82\xa0", 1019), ""},
        PayloadCase{"RawOverTheLimit", Message(true), kA2040 + "a", "", "2041 bytes"},
        PayloadCase{"RawTruncatedKeepsNoLoneLeadByte", Message(true, true),
                    std::string(2039, 'a') + "\x82\xa0", "<comme>" + std::string(2039, 'a'), ""}),
    [](const testing::TestParamInfo<PayloadCase>& p) { return p.param.name; });

TEST(TextFromStandardInput, TurnsCrLfIntoLfAndDropsOneFinalLineBreak) {
  EXPECT_EQ(TextFromStandardInput("one\r\ntwo\r\n"), "one\ntwo");
  // Only one line break goes, so a blank last line survives.
  EXPECT_EQ(TextFromStandardInput("one\n\n"), "one\n");
  // A carriage return with no line feed after it stays as it is.
  EXPECT_EQ(TextFromStandardInput("a\rb"), "a\rb");
  EXPECT_EQ(TextFromStandardInput(""), "");
}

}  // namespace
