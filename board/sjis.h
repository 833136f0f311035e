#pragma once
// Code page 932 byte classes and the Shift-JIS to JIS X 0208 conversion.
// These rules are always those of code page 932, whatever the host's locale.

#include <cstddef>
#include <cstdint>
#include <string_view>

// Returns the JIS X 0208 code of a byte pair (first byte x 256 + second byte)
// when it is a double-byte character of code page 932, else 0.
uint16_t SjisToJis(uint16_t pair);

// Whether a byte pair (first byte x 256 + second byte) is one double-byte
// character of the board's texts: a JIS X 0208 pair (SjisToJis gives a code),
// or a pair of the IBM extension rows, lead byte 0xFA to 0xFC and a trail byte.
// Those rows (髙, 﨑, 纊, ⅰ, ...) are characters of code page 932 that the
// sender, the settings dialog and the fonts know. Lead bytes 0xF0 to 0xF9, the
// user-defined area that no font has, are not: such a byte stands alone.
bool IsSjisDoubleByteCharacter(uint16_t pair);

// A lead byte of code page 932: 0x81 to 0x9F or 0xE0 to 0xFC.
constexpr bool IsSjisLeadByte(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A trail byte of code page 932: 0x40 to 0x7E or 0x80 to 0xFC.
constexpr bool IsSjisTrailByte(uint8_t b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// ---- Walking a Shift-JIS text ----
// Characters are found from the start of a text: a lead byte takes the byte
// after it with it, whatever that byte is, and every other byte stands alone. A
// lead byte that is the text's last byte has no partner: a lone lead byte, the
// first half of a character that was cut off. Each caller says what becomes of it.

// The bytes of the character that starts at text[i] (i < text.size()): 2 for a
// lead byte with a byte after it, 1 for any other byte, 0 for a lone lead byte.
size_t SjisCharacterLength(std::string_view text, size_t i);

enum class LoneLeadByte {
  kKeep,  // counts as a character of one byte
  kDrop,  // is no character: the text ends before it
};

// The longest start of text, in whole characters, of at most limit bytes.
std::string_view SjisWholeCharacters(std::string_view text, size_t limit, LoneLeadByte lone);
