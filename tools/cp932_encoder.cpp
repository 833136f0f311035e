#include "tools/cp932_encoder.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

struct Utf8Char {
  char32_t code;
  size_t length;
};

// The character that starts s, or nullopt when s does not start with well-formed UTF-8.
std::optional<Utf8Char> DecodeUtf8(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<uint8_t>(s[0]);
  size_t length;
  char32_t code;
  char32_t least;
  if (b0 < 0x80) return Utf8Char{b0, 1};
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, code = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, code = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, code = b0 & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (s.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (b & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return Utf8Char{code, length};
}

Cp932Encoding Failure(std::string error) {
  Cp932Encoding result;
  result.error = std::move(error);
  return result;
}

// Why iconv stopped at offset of utf8.
Cp932Encoding Unconvertible(std::string_view utf8, size_t offset) {
  const std::optional<Utf8Char> c = DecodeUtf8(utf8.substr(offset));
  char text[80];
  if (!c) {
    std::snprintf(text, sizeof text, "the text is not valid UTF-8 at byte %zu", offset + 1);
    return Failure(text);
  }
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c->code));
  std::string error = text;
  // A control character would not show; the code alone names it.
  if (c->code >= 0x20 && c->code != 0x7F && !(c->code >= 0x80 && c->code < 0xA0)) {
    error += " '" + std::string(utf8.substr(offset, c->length)) + "'";
  }
  return Failure(error + " has no code page 932 form");
}

}  // namespace

Cp932Encoding EncodeCp932(std::string_view utf8) {
  // "CP932", not "SHIFT_JIS": the latter maps 0x5C to the yen sign and lacks the
  // NEC and IBM rows.
  iconv_t cd = ::iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return Failure("this system has no code page 932 converter");
  Cp932Encoding result;
  result.ok = true;
  // A code page 932 character never takes more bytes than its UTF-8 form.
  result.bytes.resize(utf8.size());
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* out = result.bytes.data();
  size_t outLeft = result.bytes.size();
  if (::iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
    result = Unconvertible(utf8, static_cast<size_t>(in - utf8.data()));
  } else {
    result.bytes.resize(result.bytes.size() - outLeft);
  }
  ::iconv_close(cd);
  return result;
}
