#pragma once
// The wall clock that the board's timed behaviour reads (the opening hours,
// the playlist's days and hours, a notification's seconds), the one wake it
// sets for the next scheduled change, and the monotonic clock the scroller's
// steps fall due on. The program uses the system clock and
// a timer of the owner thread (board/system_board_clock.h); tests move a clock
// of their own, so that midnight, a week or a daylight-saving change pass at once.

#include <chrono>
#include <functional>

class BoardClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  using StepClock = std::chrono::steady_clock;

  virtual ~BoardClock() = default;
  virtual TimePoint Now() const = 0;
  // Runs wake on the owner thread once when is reached; a new call replaces
  // the wake pending. Owner thread.
  virtual void WakeAt(TimePoint when, std::function<void()> wake) = 0;
  // Drops the wake pending, if any. Owner thread.
  virtual void CancelWake() = 0;
  // The clock of the scroller's step deadlines: the kernel's monotonic clock,
  // which the owner's step timer and the scroller's sleep wait on too, so that
  // setting the wall clock moves no step. A test that scripts the pauses
  // scripts this clock with them. Any thread.
  virtual StepClock::time_point StepNow() const { return StepClock::now(); }
};
