#include "board/step_sleeper.h"

#include <chrono>

bool InterruptibleSleeper::Sleep(uint32_t ms) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return shutdown_ || woken_; });
  woken_ = false;
  return !shutdown_;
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
