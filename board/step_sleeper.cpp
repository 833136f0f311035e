#include "board/step_sleeper.h"

#include <sys/prctl.h>

namespace {

// The kernel lets a timed wait end up to the thread's timer slack late, 50 us by
// default: 5 % of a 1 ms step. The sleeping thread asks for the least.
void TightenTimerSlack() {
  thread_local const bool tightened = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  static_cast<void>(tightened);
}

StepSleeper::Clock::time_point EndOf(const StepSleeper::Pause& pause) {
  return pause.from + std::chrono::milliseconds(pause.ms);
}

}  // namespace

bool StepSleeper::Sleep(uint32_t ms, Clock::time_point from) {
  const int self = 0;  // a key no other waiter has
  StepTaken(&self, Pause{ms, from});
  return AwaitPause(&self, Pause{ms, from}).what != Outcome::kShutdown;
}

void InterruptibleSleeper::StepTaken(const void* scroller, std::optional<Pause> pause) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    Step& step = steps_[scroller];
    step.taken = true;
    step.pause = pause;
    // A scroller that waits until the pause's own end needs no wake-up now.
    wake = !pause || !step.expectedEnd || *step.expectedEnd != EndOf(*pause) || woken_;
  }
  if (wake) wake_.notify_all();
}

StepSleeper::Outcome InterruptibleSleeper::AwaitPause(const void* scroller,
                                                     std::optional<Pause> expected) {
  TightenTimerSlack();
  std::unique_lock lock(mutex_);
  Step& step = steps_[scroller];  // stays put while other entries come and go
  if (expected) step.expectedEnd = EndOf(*expected);
  Outcome outcome{Outcome::kShutdown};
  std::optional<uint32_t> given;  // the length the step gave its pause
  for (;;) {
    if (shutdown_) break;
    if (!step.taken) {
      // The owner thread has not taken the step yet: wait where its pause is
      // expected to end, and past that until the step's end wakes this wait.
      if (step.expectedEnd && Clock::now() < *step.expectedEnd) {
        wake_.wait_until(lock, *step.expectedEnd);
      } else {
        step.expectedEnd.reset();
        wake_.wait(lock);
      }
      continue;
    }
    if (!step.pause) {
      outcome = Outcome{Outcome::kLeft};
      break;
    }
    if (!given) given = step.pause->ms;
    // A length given before the pause's from is older than the step that began
    // it, which already read the speed it stands for.
    if (newLength_ && newLength_->given >= step.pause->from) step.pause->ms = newLength_->ms;
    newLength_.reset();
    if (woken_ || Clock::now() >= EndOf(*step.pause)) {
      woken_ = false;
      outcome = Outcome{Outcome::kPassed, *given, EndOf(*step.pause)};
      break;
    }
    wake_.wait_until(lock, EndOf(*step.pause));
  }
  steps_.erase(scroller);
  return outcome;
}

void InterruptibleSleeper::Retime(uint32_t ms) {
  {
    std::lock_guard lock(mutex_);
    newLength_ = NewLength{ms, Clock::now()};
  }
  wake_.notify_all();
}

void InterruptibleSleeper::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void InterruptibleSleeper::WakeForShutdown() {
  {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
  }
  wake_.notify_all();
}

bool InterruptibleSleeper::LetsOwnerPace() {
  std::lock_guard lock(mutex_);
  return !woken_ && !shutdown_;
}
