#pragma once
// What the board did with the steps the scroller gave it (board/scroller.h).

#include <cstdint>

struct ScrollStep {
  uint32_t pauseMs;  // the pause before the next step, in ms
  uint32_t moved;    // the steps it moved: all it was given, unless the pass ended first
};
