#pragma once
// The one call by which the scroller (board/scroller.h) sees the board.

#include <cstdint>
#include <optional>

// What the board did with the steps the scroller gave it.
struct ScrollStep {
  uint32_t pauseMs;  // the pause before the next step, in ms
  uint32_t moved;    // the steps it moved: all it was given, unless the pass ended first
};

class ScrollStepTaker {
 public:
  // Owner thread: takes steps steps for the scroller run (at least one), or
  // leaves the loop (nothing). A step that leaves calls Scroller::Forget(run)
  // first.
  virtual std::optional<ScrollStep> TakeStep(const void* run, uint32_t steps) = 0;

 protected:
  ~ScrollStepTaker() = default;
};
