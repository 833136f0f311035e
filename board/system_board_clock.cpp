/*
 * Keeps one pending wake, a moment and its callback, behind a reusable timer whose timeout either
 * re-arms for the rest of the wait or runs the callback.
 */
#include "board/system_board_clock.h"

#include <algorithm>
#include <utility>

#include <QTimer>

namespace {
constexpr std::chrono::milliseconds kLongestTimer = std::chrono::hours(1);
}

SystemBoardClock::SystemBoardClock() = default;
SystemBoardClock::~SystemBoardClock() = default;

BoardClock::TimePoint SystemBoardClock::Now() const { return std::chrono::system_clock::now(); }

void SystemBoardClock::WakeAt(TimePoint when, std::function<void()> wake) {
  when_ = when;
  wake_ = std::move(wake);
  if (!timer_) {
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::CoarseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
      if (!wake_) return;
      if (Now() < when_) {
        Arm();  // early, or only part of a long wait: on to the moment
        return;
      }
      // Emptied before the call, so that a wake set from inside due is kept.
      std::function<void()> due = std::exchange(wake_, nullptr);
      due();
    });
  }
  Arm();
}

void SystemBoardClock::Arm() {
  // Rounded up: with 0.4 ms left the timer gets 1 ms, not a 0 that fires before when_.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when_ - Now());
  // A moment already past gives 0, so the wake still comes from the event loop, not from inside
  // WakeAt.
  timer_->start(std::clamp(left, std::chrono::milliseconds(0), kLongestTimer));
}

void SystemBoardClock::CancelWake() {
  wake_ = nullptr;
  if (timer_) timer_->stop();
}
