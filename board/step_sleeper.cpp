#include "board/step_sleeper.h"

#include <sys/prctl.h>

namespace {

// The kernel lets a timed wait end up to the thread's timer slack late, 50 us by
// default: 5 % of a 1 ms step. The sleeping thread asks for the least.
void TightenTimerSlack() {
  thread_local const bool tightened = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  static_cast<void>(tightened);
}

}  // namespace

bool InterruptibleSleeper::Sleep(uint32_t ms, Clock::time_point from) {
  TightenTimerSlack();
  std::unique_lock lock(mutex_);
  for (;;) {
    // A length given before from is older than the step that began this pause,
    // which already read the speed it stands for.
    if (newLength_ && newLength_->given >= from) ms = newLength_->ms;
    newLength_.reset();
    const bool interrupted = wake_.wait_until(
        lock, from + std::chrono::milliseconds(ms),
        [this] { return shutdown_ || woken_ || newLength_.has_value(); });
    if (!interrupted || shutdown_ || woken_) break;
  }
  woken_ = false;
  return !shutdown_;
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
