#pragma once
// The scroller's pause between steps. Tests put in a sleeper that does not wait
// on the wall clock.
//
// The scroller hands each step to the owner thread and waits in AwaitPause; the
// step, as it ends, tells the sleeper its pause (StepTaken) without waking the
// scroller when that pause ends where the scroller already waits to wake (the
// same length as the step before), so a step costs the scroller one wake-up,
// not one for the answer and one for the pause's end.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

class StepSleeper {
 public:
  using Clock = std::chrono::steady_clock;

  // The pause after a step: ms milliseconds from from. The scroller passes the
  // moment the step was due on its grid (board/scroller.h), so the time the
  // owner thread takes to get to the step and run it falls inside the pause
  // instead of being added to it, and the pause ends at the next deadline.
  struct Pause {
    uint32_t ms;
    Clock::time_point from;
  };
  struct Outcome {
    enum What { kPassed, kLeft, kShutdown } what;
    uint32_t ms = 0;  // kPassed: the length the step gave its pause
    Clock::time_point end{};  // kPassed: where the pause was to end, as last timed
  };

  virtual ~StepSleeper() = default;
  // Owner thread, as the step that scroller handed over ends: the pause after
  // it, or none when the scroller leaves its loop.
  virtual void StepTaken(const void* scroller, std::optional<Pause> pause) = 0;
  // The scroller, after handing a step over: waits until that step was taken,
  // then until its pause has passed (at once if it has), or less when woken.
  // expected is the pause the scroller expects (the last one's length from this
  // hand-over): a step whose pause ends where expected wakes nobody. kLeft: the
  // step gave no pause; kShutdown: the board is going away. Each scroller has
  // at most one step handed over at a time; several scrollers may wait at once.
  virtual Outcome AwaitPause(const void* scroller, std::optional<Pause> expected) = 0;
  // Both on one thread: waits until ms milliseconds have passed since from, or
  // less when woken. Returns false when woken early because the board is going away.
  bool Sleep(uint32_t ms, Clock::time_point from);
  // Ends the pause under way at once (it returns kPassed), so that the scroller
  // sees a change of the board at once instead of after a long step. A wake
  // while no pause is under way ends the next one at once: it cannot be missed
  // between a step and its pause.
  virtual void Wake() = 0;
  // Gives the pause under way a new length, ms counted from its own from: it
  // ends earlier or later than asked, at once if that moment has passed. A new
  // speed so changes the step under way without making a step of its own. Given
  // while no pause is under way, it is the length of the next one if that one's
  // from is not later (the step before it may have read the old speed), so
  // that it cannot be missed between a step and its pause either.
  virtual void Retime(uint32_t ms) = 0;
  // Ends every wait under way and every later one at once (kShutdown).
  virtual void WakeForShutdown() = 0;
  // Owner thread, as a step ends: whether the owner may from here on pace the
  // steps on its own timer while the scroller goes on waiting for the step it
  // handed over (nothing is pending that the scroller's wait must see: no wake,
  // no shutdown). A sleeper that scripts the pauses itself (the tests') says no.
  virtual bool LetsOwnerPace() { return false; }
};

// Sleeps on the steady clock, as close to the deadline as the kernel allows; a
// wake or a shutdown ends the wait at once, a new length moves its deadline.
class InterruptibleSleeper : public StepSleeper {
 public:
  void StepTaken(const void* scroller, std::optional<Pause> pause) override;
  Outcome AwaitPause(const void* scroller, std::optional<Pause> expected) override;
  void Wake() override;
  void Retime(uint32_t ms) override;
  void WakeForShutdown() override;
  bool LetsOwnerPace() override;

 private:
  // One scroller's step handed over.
  struct Step {
    bool taken = false;
    std::optional<Pause> pause;                     // once taken
    std::optional<Clock::time_point> expectedEnd;   // where the scroller's wait ends while not taken
  };
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<const void*, Step> steps_;  // guarded by mutex_
  bool woken_ = false;     // guarded by mutex_
  struct NewLength {
    uint32_t ms;
    Clock::time_point given;
  };
  std::optional<NewLength> newLength_;  // guarded by mutex_
  bool shutdown_ = false;  // guarded by mutex_
};
