/*
 * Turns a datagram's raw bytes into a command without keeping any state: DatagramText cuts out the
 * text, SameDatagramText tells a repeat, and ParseCommand splits tag from value, reading numbers
 * through ParseDecimal.
 */
#include "remote/datagram.h"

#include <algorithm>
#include <cstring>

#include "board/sjis.h"

std::string DatagramText(const char* bytes, size_t length) {
  const size_t readable = std::min(length, kDatagramReadLimit);
  const void* nul = std::memchr(bytes, '\0', readable);
  // Without a NUL the limit ends the text: 3000 such bytes give 2047.
  const size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : readable;
  return std::string(bytes, end);
}

namespace {

bool IsCLocaleSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool SameDatagramText(std::string_view a, std::string_view b) {
  // A lone lead byte at the end does not count: the texts compare as C strings
  // of Shift-JIS characters.
  return SjisWholeCharacters(a, a.size(), LoneLeadByte::kDrop) ==
         SjisWholeCharacters(b, b.size(), LoneLeadByte::kDrop);
}

int32_t ParseDecimal(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && IsCLocaleSpace(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  // Unsigned arithmetic wraps modulo 2^32 without undefined behaviour.
  uint32_t number = 0;
  // "-12x" gives 1, then 12, stops at the x and is negated to -12.
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    // 4294967297 is 2^32 + 1, so it ends as 1.
    number = number * 10u + static_cast<uint32_t>(value[i] - '0');
  }
  if (negative) number = 0u - number;
  return static_cast<int32_t>(number);  // modular since C++20
}

std::optional<RemoteCommand> ParseCommand(std::string_view text) {
  // The substr at kTagLength would throw on a shorter text; a bare "<color>" passes with an empty
  // value and gives colour 0.
  if (text.size() < kTagLength) return std::nullopt;
  const std::string_view tag = text.substr(0, kTagLength);
  const std::string_view value = text.substr(kTagLength);
  if (tag == kColorTag) return ColorCommand{ParseDecimal(value)};
  if (tag == kSpeedTag) return SpeedCommand{SpeedCommand::FromNumber(ParseDecimal(value))};
  if (tag == kCommentTag) return MessageCommand{std::string(value)};
  return std::nullopt;
}
