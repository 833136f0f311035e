#pragma once
// Code page 932 (Windows Shift-JIS) <-> Unicode, through glibc iconv's "CP932"
// tables: 0x5C stays a backslash, 0xA1-0xDF are the half-width katakana
// U+FF61-FF9F, and the NEC and IBM extension rows are included.
// Every function is safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The Unicode character of one code page 932 code: a single byte 0 to 255, or a
// double-byte character as lead byte x 256 + trail byte. Returns 0 when the code
// stands for no character (0x80, 0xA0, 0xFD-0xFF, a lone lead byte, an unassigned
// pair, any value above 0xFFFF), and for the NUL byte itself.
char32_t Cp932CodeToUnicode(uint32_t code);

// The UTF-8 text of Shift-JIS bytes; nullopt when the bytes are not valid code
// page 932.
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);

// Where a UTF-8 text cannot become code page 932.
struct Cp932EncodeError {
  size_t offset = 0;       // byte offset of the offending character in the UTF-8 text
  char32_t character = 0;  // that character; 0 when the bytes there are not valid UTF-8
};

// The Shift-JIS bytes of a UTF-8 text; nullopt when a character has no code page
// 932 code or the text is not valid UTF-8, and then *error (when given) names the
// first such place.
std::optional<std::string> Utf8ToCp932(std::string_view utf8, Cp932EncodeError* error = nullptr);
