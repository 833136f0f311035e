// The settings dialog's integer rule and byte count on arbitrary text.
//
// The integer rule is checked against the C library's strtol on the first 31
// characters of the text (the rule itself cuts bytes, which must come to the
// same); the byte count against the edit text that the dialog builds from a
// message.

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>

#include "board/board.h"
#include "fuzz/fuzz_check.h"
#include "settings/dialog_rules.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The first n characters of valid UTF-8 text.
std::string FirstCharacters(std::string_view text, size_t n) {
  size_t end = 0;
  for (size_t characters = 0; end < text.size(); ++end) {
    if ((static_cast<uint8_t>(text[end]) & 0xC0) != 0x80 && characters++ == n) break;
  }
  return std::string(text.substr(0, end));
}

// The rule as its description reads, with strtol doing the number.
std::optional<int32_t> ReferenceInteger(std::string_view text) {
  const std::string s = FirstCharacters(text, 31);
  size_t first = 0;
  while (first < s.size() && IsBlank(s[first])) ++first;
  const char* start = s.c_str() + first;
  char* stop = nullptr;
  errno = 0;
  const long value = std::strtol(start, &stop, 10);
  if (stop == start) return std::nullopt;
  size_t rest = static_cast<size_t>(stop - s.c_str());
  while (rest < s.size() && IsBlank(s[rest])) ++rest;
  if (rest != s.size()) return std::nullopt;  // also a NUL that strtol stopped at
  if (value == 0 && s[first] != '0') return std::nullopt;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

size_t LineFeedsWithoutCr(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) n += s[i] == '\n' && (i == 0 || s[i - 1] != '\r');
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // An edit's text is always valid UTF-8; other bytes need only not crash.
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  const bool validUtf8 = QString::fromUtf8(bytes).toUtf8() == bytes;
  const std::optional<int32_t> integer = dialog_rules::ParseEditInteger(text);
  if (validUtf8) FUZZ_CHECK(integer == ReferenceInteger(text));

  FUZZ_CHECK(dialog_rules::EditTextByteCount(text) == text.size() + LineFeedsWithoutCr(text));
  // A message as the dialog shows it: each line break two bytes, as counted.
  const std::string message = CBoard::FromEditText(std::string(text));
  const std::string shown = CBoard::ToEditText(message);
  FUZZ_CHECK(dialog_rules::EditTextByteCount(message) == shown.size());
  FUZZ_CHECK(dialog_rules::EditTextByteCount(shown) == shown.size());
  return 0;
}
