// The program's wall clock and its wake, a Qt timer of the thread that sets it.

#include <gtest/gtest.h>

#include <chrono>

#include "board/system_board_clock.h"
#include "tests/support/board_fixture.h"

namespace {

TEST(SystemBoardClock, TheWakeComesOnceAtItsMomentAndANewOneReplacesIt) {
  SystemBoardClock clock;
  const auto now = std::chrono::system_clock::now();
  EXPECT_LE(now - clock.Now(), std::chrono::seconds(1));
  int first = 0;
  int second = 0;
  BoardClock::TimePoint firedAt;
  clock.WakeAt(now + std::chrono::milliseconds(10), [&] { ++first; });
  const auto when = clock.Now() + std::chrono::milliseconds(40);
  clock.WakeAt(when, [&] {
    ++second;
    firedAt = clock.Now();
  });
  ASSERT_TRUE(PumpUntil([&] { return second == 1; }));
  EXPECT_GE(firedAt, when);
  EXPECT_EQ(first, 0);
  // A wake in the past comes at once; a cancelled one never.
  clock.WakeAt(clock.Now() - std::chrono::hours(1), [&] { ++first; });
  ASSERT_TRUE(PumpUntil([&] { return first == 1; }));
  clock.WakeAt(clock.Now() + std::chrono::milliseconds(5), [&] { ++first; });
  clock.CancelWake();
  clock.WakeAt(clock.Now() + std::chrono::milliseconds(30), [&] { ++second; });
  ASSERT_TRUE(PumpUntil([&] { return second == 2; }));
  EXPECT_EQ(first, 1);
}

}  // namespace
