#include "settings/write_pacer.h"

#include <algorithm>
#include <utility>

WritePacer::WritePacer(WritePace pace, std::function<bool()> write)
    : pace_(pace), write_(std::move(write)), thread_([this] { Run(); }) {}

WritePacer::~WritePacer() { Stop(); }

void WritePacer::Wake() {
  {
    std::lock_guard lock(mutex_);
    waiting_ = true;
  }
  changed_.notify_one();
}

void WritePacer::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void WritePacer::Run() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  bool failed = false;  // the last write failed: its changes wait for a retry
  Clock::time_point notBefore = Clock::now();  // of a write for a change: the first is at once
  Clock::time_point retryAt;                   // of a write after a failure, with no new change
  for (;;) {
    for (;;) {
      if (stopping_) return;
      if (!waiting_ && !failed) {
        changed_.wait(lock);
        continue;
      }
      // A new change after a failure is written at the pace, not after the retry time.
      const Clock::time_point at = waiting_ ? notBefore : retryAt;
      if (Clock::now() >= at) break;
      changed_.wait_until(lock, at);
    }
    waiting_ = false;
    lock.unlock();
    const bool written = write_();
    lock.lock();
    failed = !written;
    const Clock::time_point now = Clock::now();
    notBefore = now + (written ? pace_.gap : std::min(pace_.gap, pace_.retry));
    retryAt = now + pace_.retry;
  }
}
