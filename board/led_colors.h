#pragma once
// The colours of a lit LED, by colour index (the board's m_colorIndex):
// 0 red, 1 green, 2 orange, 3 blue, 4 magenta, 5 cyan, 6 white. Any other index
// can arrive (a datagram, a hand-edited profile); it names no colour.

#include <cstdint>

inline constexpr int32_t kColorCount = 7;

constexpr bool IsColorIndex(int32_t index) { return index >= 0 && index < kColorCount; }
