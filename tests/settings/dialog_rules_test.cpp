#include "settings/dialog_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

using dialog_rules::EditTextByteCount;
using dialog_rules::ParseEditInteger;

TEST(ParseEditInteger, TakesBlanksASignAndDigitsClampedTo32BitsAndNothingElse) {
  struct Case {
    std::string text;
    std::optional<int32_t> value;
  };
  const Case cases[] = {
      {"7", 7},
      {" 7 ", 7},
      {"\t7\t", 7},
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"0", 0},
      {" 0 ", 0},
      {"00", 0},
      {"100", 100},
      {"+0", std::nullopt},
      {"-0", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"7x", std::nullopt},
      {"x7", std::nullopt},
      {"7 x", std::nullopt},
      {"7.5", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"- 7", std::nullopt},
      {"7\n", std::nullopt},            // only blanks and tabs may follow
      {"\n7", 7},                        // strtol skips this white space itself
      {"\n0", std::nullopt},             // ... but a 0 must come first after the blanks
      {"\xEF\xBC\x97", std::nullopt},    // full-width 7
      {"7\xE3\x80\x80", std::nullopt},   // ideographic space after the number
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"99999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999", INT32_MIN},
      {"0000000000000000000000000000005", 5},   // 31 characters
      {"00000000000000000000000000000055", 5},  // the 32nd is not read
      {"7" + std::string(30, ' ') + "x", 7},
      {"7" + std::string(29, ' ') + "x", std::nullopt},
      {std::string(31, ' ') + "7", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseEditInteger(c.text), c.value) << '"' << c.text << '"';
  }
}

// The rule written over the C library's own strtol (64-bit long here, so the
// 32-bit clamp is applied after it).
std::optional<int32_t> ReadWithStrtol(const std::string& text) {
  const std::string read = text.substr(0, 31);
  const char* start = read.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  char* end = nullptr;
  long value = std::strtol(start, &end, 10);
  value = std::clamp<long>(value, INT32_MIN, INT32_MAX);
  if (value == 0 && *start != '0') return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return std::nullopt;
  return static_cast<int32_t>(value);
}

TEST(ParseEditInteger, AgreesWithStrtolOnEveryShortText) {
  const std::string alphabet = " \t\n\v+-07x\xE3";
  std::string text;
  size_t checked = 0;
  // Every text of up to four characters from the alphabet.
  std::function<void(size_t)> visit = [&](size_t depth) {
    EXPECT_EQ(ParseEditInteger(text), ReadWithStrtol(text)) << '"' << text << '"';
    ++checked;
    if (depth == 4) return;
    for (char c : alphabet) {
      text.push_back(c);
      visit(depth + 1);
      text.pop_back();
    }
  };
  visit(0);
  EXPECT_EQ(checked, 11111u);
}

TEST(EditTextByteCount, CountsShiftJisBytesWithTwoPerLineBreak) {
  EXPECT_EQ(EditTextByteCount(""), 0u);
  EXPECT_EQ(EditTextByteCount("\x93\x64\x8C\xF5"), 4u);  // two double-byte characters
  EXPECT_EQ(EditTextByteCount("a\r\nb"), 4u);
  EXPECT_EQ(EditTextByteCount("a\nb"), 4u);
  EXPECT_EQ(EditTextByteCount("\nb"), 3u);
  EXPECT_EQ(EditTextByteCount("a\r\r\nb"), 5u);

  // A message of 990 bytes with 20 line breaks: its edit text is 1010 bytes.
  std::string message;
  std::string editText;
  for (int line = 0; line < 20; ++line) {
    message += std::string(48, 'x') + "\n";
    editText += std::string(48, 'x') + "\r\n";
  }
  message += std::string(10, 'x');
  editText += std::string(10, 'x');
  ASSERT_EQ(message.size(), 990u);
  EXPECT_EQ(EditTextByteCount(editText), 1010u);
  EXPECT_EQ(EditTextByteCount(message), 1010u);
  EXPECT_GT(EditTextByteCount(editText), dialog_rules::kMaxCommentBytes);
}

}  // namespace
