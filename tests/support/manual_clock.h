#pragma once
// A wall clock that moves only when the test moves it; the wake set on it runs
// as the clock passes its moment, on the thread that moves it. The steps' clock
// is the system's until the test holds it (HoldSteps); then it too moves only
// when the test moves it (MoveSteps), from any thread.

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <utility>

#include "board/board_clock.h"

class ManualClock : public BoardClock {
 public:
  TimePoint Now() const override { return now_; }
  void WakeAt(TimePoint when, std::function<void()> wake) override {
    when_ = when;
    wake_ = std::move(wake);
  }
  void CancelWake() override { wake_ = nullptr; }
  StepClock::time_point StepNow() const override {
    if (!stepsHeld_) return StepClock::now();
    return StepClock::time_point(StepClock::duration(heldSteps_.load()));
  }
  void HoldSteps(StepClock::time_point at) {
    heldSteps_ = at.time_since_epoch().count();
    stepsHeld_ = true;
  }
  void MoveSteps(StepClock::duration by) { heldSteps_ += by.count(); }

  void Set(TimePoint now) { now_ = now; }
  // Moves the clock by step, running each wake whose moment it passes (a wake
  // may set the next one), at its moment.
  void Advance(std::chrono::system_clock::duration step) {
    const TimePoint end = now_ + step;
    while (wake_ && when_ <= end) {
      now_ = std::max(now_, when_);
      std::exchange(wake_, nullptr)();
      ++wakes_;
    }
    now_ = end;
  }
  std::optional<TimePoint> pendingWake() const { return wake_ ? std::optional(when_) : std::nullopt; }
  int wakes() const { return wakes_; }

 private:
  TimePoint now_ = std::chrono::system_clock::from_time_t(0);
  TimePoint when_;
  std::function<void()> wake_;
  int wakes_ = 0;
  std::atomic<bool> stepsHeld_{false};
  std::atomic<StepClock::rep> heldSteps_{0};
};

// The instant of a local date and time in the zone TZ names now (tm_isdst
// left to the C library).
inline BoardClock::TimePoint LocalInstant(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}
