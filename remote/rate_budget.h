#pragma once
// A budget of events over time (a token bucket): up to burst at once, then one
// every interval. Given the time of each asking, so that it reads no clock of
// its own. Not locked.

#include <algorithm>
#include <chrono>

class RateBudget {
 public:
  using Clock = std::chrono::steady_clock;

  RateBudget(int burst, Clock::duration interval) : burst_(burst), interval_(interval), tokens_(burst) {}

  // Whether an event may happen at now; if so, it is counted.
  bool Take(Clock::time_point now) {
    Refill(now);
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
  }

  // When the next event may happen (at the latest time given, or later).
  Clock::time_point NextAt() const {
    if (tokens_ >= 1.0) return at_;
    return at_ + std::chrono::duration_cast<Clock::duration>(interval_ * (1.0 - tokens_));
  }

 private:
  void Refill(Clock::time_point now) {
    if (now > at_) {
      if (at_ != Clock::time_point{}) {
        tokens_ = std::min<double>(burst_, tokens_ + std::chrono::duration<double>(now - at_) /
                                                         std::chrono::duration<double>(interval_));
      }
      at_ = now;
    }
  }

  const int burst_;
  const Clock::duration interval_;
  double tokens_;
  Clock::time_point at_{};
};
