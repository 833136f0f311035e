#pragma once
// The scroller's pause between steps. Tests put in a sleeper that does not wait
// on the wall clock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

class StepSleeper {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~StepSleeper() = default;
  // Waits until ms milliseconds have passed since from (at once if they have),
  // or less when woken. The scroller passes the moment it handed its step over,
  // so the time the owner thread takes to get to the step and run it falls
  // inside the pause instead of being added to it. Returns false when woken
  // early because the board is going away.
  virtual bool Sleep(uint32_t ms, Clock::time_point from) = 0;
  // Ends the sleep under way at once (it returns true), so that the scroller
  // sees a change of the board at once instead of after a long step. A wake
  // while no sleep is under way ends the next one at once: it cannot be missed
  // between a step and its sleep.
  virtual void Wake() = 0;
  // Gives the sleep under way a new length, ms counted from its own from: it
  // ends earlier or later than asked, at once if that moment has passed. A new
  // speed so changes the step under way without making a step of its own. Given
  // while no sleep is under way, it is the length of the next one if that one's
  // from is not later (the step before it may have read the old speed), so
  // that it cannot be missed between a step and its sleep either.
  virtual void Retime(uint32_t ms) = 0;
  // Ends every wait under way and every later one at once (returning false).
  virtual void WakeForShutdown() = 0;
};

// Sleeps on the steady clock, as close to the deadline as the kernel allows; a
// wake or a shutdown ends the wait at once, a new length moves its deadline.
class InterruptibleSleeper : public StepSleeper {
 public:
  bool Sleep(uint32_t ms, Clock::time_point from) override;
  void Wake() override;
  void Retime(uint32_t ms) override;
  void WakeForShutdown() override;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;     // guarded by mutex_
  struct NewLength {
    uint32_t ms;
    Clock::time_point given;
  };
  std::optional<NewLength> newLength_;  // guarded by mutex_
  bool shutdown_ = false;  // guarded by mutex_
};
