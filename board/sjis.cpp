/*
 * Converts Shift-JIS pairs by arithmetic and cuts a text at character boundaries, stepping from
 * its start because a byte's role depends on the bytes before it.
 */
#include "board/sjis.h"

uint16_t SjisToJis(uint16_t pair) {
  const uint8_t h = static_cast<uint8_t>(pair >> 8);
  const uint8_t l = static_cast<uint8_t>(pair & 0xFF);
  if (!IsSjisLeadByte(h) || !IsSjisTrailByte(l)) return 0;
  // Each lead byte covers two JIS rows, trail bytes from 0x9F on falling in the second: 0x889F
  // gives k = 7, then 0xE00 + 0x2200 + 0x21 = 0x3021.
  const uint32_t k = h < 0xA0 ? h - 0x81u : h - 0xC1u;
  uint32_t j;
  if (l >= 0x9F) {
    j = k * 512 + 0x2200 + (l - 0x7Eu);
  } else if (l <= 0x7E) {
    j = k * 512 + 0x2100 + (l - 0x1Fu);
  } else {
    j = k * 512 + 0x2100 + (l - 0x20u);
  }
  const uint32_t low = j & 0xFF;
  // Lead bytes from 0xF0 up end here: 0xF040 gives 0x7F21, past 0x7E7E.
  if (j < 0x2121 || j > 0x7E7E || low < 0x21 || low > 0x7E) return 0;
  return static_cast<uint16_t>(j);
}

bool IsSjisDoubleByteCharacter(uint16_t pair) {
  if (SjisToJis(pair) != 0) return true;
  const uint8_t h = static_cast<uint8_t>(pair >> 8);
  return h >= 0xFA && h <= 0xFC && IsSjisTrailByte(static_cast<uint8_t>(pair & 0xFF));
}

size_t SjisCharacterLength(std::string_view text, size_t i) {
  if (!IsSjisLeadByte(static_cast<uint8_t>(text[i]))) return 1;
  return i + 1 < text.size() ? 2 : 0;
}

std::string_view SjisWholeCharacters(std::string_view text, size_t limit, LoneLeadByte lone) {
  size_t end = 0;
  while (end < text.size()) {
    size_t length = SjisCharacterLength(text, end);
    if (length == 0) {
      if (lone == LoneLeadByte::kDrop) break;
      length = 1;
    }
    // A pair that would cross limit is left out whole.
    if (end + length > limit) break;
    end += length;
  }
  return text.substr(0, end);
}
