// The Shift-JIS byte rules and the code page 932 conversions on arbitrary bytes.
//
// The first two bytes are a pair for SjisToJis: it is non-zero exactly for a
// lead byte 0x81-0x9F or 0xE0-0xEF and a trail byte 0x40-0x7E or 0x80-0xFC, and
// then the JIS code maps back to the pair by the inverse rule; iconv takes
// such a pair as one character or none. The whole input, taken as code page
// 932 and as UTF-8, must convert there and back consistently.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/codepage.h"
#include "board/sjis.h"
#include "fuzz/fuzz_check.h"

namespace {

// Shift-JIS of a JIS X 0208 code, by the standard inverse formula.
uint16_t JisToSjis(uint16_t jis) {
  const unsigned j1 = jis >> 8, j2 = jis & 0xFF;
  const unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  const unsigned s2 = j2 + (j1 % 2 == 1 ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
  return static_cast<uint16_t>(s1 << 8 | s2);
}

// The code points of valid UTF-8.
size_t CodePoints(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return n;
}

void CheckPair(uint8_t lead, uint8_t trail) {
  const auto pair = static_cast<uint16_t>(lead << 8 | trail);
  const uint16_t jis = SjisToJis(pair);
  const bool leadByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
  const bool trailByte = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
  FUZZ_CHECK((jis != 0) == (leadByte && trailByte));
  if (jis == 0) return;
  FUZZ_CHECK((jis >> 8) >= 0x21 && (jis >> 8) <= 0x7E && (jis & 0xFF) >= 0x21 && (jis & 0xFF) <= 0x7E);
  FUZZ_CHECK(JisToSjis(jis) == pair);
  const char bytes[] = {static_cast<char>(lead), static_cast<char>(trail)};
  const std::optional<std::string> utf8 = Cp932ToUtf8({bytes, 2});
  FUZZ_CHECK(!utf8 || CodePoints(*utf8) == 1);
  FUZZ_CHECK((Cp932CodeToUnicode(pair) != 0) == utf8.has_value());
}

void CheckFromCp932(std::string_view bytes) {
  const std::optional<std::string> utf8 = Cp932ToUtf8(bytes);
  if (!utf8) return;
  const std::optional<std::string> back = Utf8ToCp932(*utf8);
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(back->size() == bytes.size());  // duplicates of a code have its length
  FUZZ_CHECK(Cp932ToUtf8(*back) == utf8);
}

void CheckFromUtf8(std::string_view text) {
  Cp932EncodeError error;
  const std::optional<std::string> cp932 = Utf8ToCp932(text, &error);
  if (cp932) {
    const std::optional<std::string> utf8 = Cp932ToUtf8(*cp932);
    FUZZ_CHECK(utf8.has_value());
    FUZZ_CHECK(Utf8ToCp932(*utf8) == cp932);
    return;
  }
  FUZZ_CHECK(error.offset < text.size());
  FUZZ_CHECK(Utf8ToCp932(text.substr(0, error.offset)).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 2) CheckPair(data[0], data[1]);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckFromCp932(bytes);
  CheckFromUtf8(bytes);
  return 0;
}
