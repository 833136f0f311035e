#pragma once
// The system's wall clock, and the wake as a single-shot Qt timer of the thread
// that sets it (the owner's, whose event loop runs it). A wake far ahead is
// re-armed at most an hour at a time against the wall clock, so that a clock
// set anew or a suspended machine moves it no more than that.

#include <memory>

#include "board/board_clock.h"

class QTimer;

class SystemBoardClock : public BoardClock {
 public:
  SystemBoardClock();
  ~SystemBoardClock() override;
  TimePoint Now() const override;
  void WakeAt(TimePoint when, std::function<void()> wake) override;
  void CancelWake() override;

 private:
  void Arm();

  std::unique_ptr<QTimer> timer_;  // made at the first wake, on the owner thread
  TimePoint when_;
  std::function<void()> wake_;
};
