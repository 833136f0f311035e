// The real step sleeper: its deadline counts from the moment it is given, and a
// shutdown ends every wait.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "board/step_sleeper.h"

namespace {

using Clock = StepSleeper::Clock;
using std::chrono::milliseconds;

TEST(InterruptibleSleeper, WaitsUntilTheDeadlineCountedFromTheGivenMoment) {
  InterruptibleSleeper sleeper;
  const Clock::time_point from = Clock::now();
  EXPECT_TRUE(sleeper.Sleep(20, from));
  EXPECT_GE(Clock::now() - from, milliseconds(20));

  // A deadline that has passed: no wait of its own (far less than the 60 s asked).
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(sleeper.Sleep(60'000, start - milliseconds(120'000)));
  EXPECT_LT(Clock::now() - start, milliseconds(30'000));
}

TEST(InterruptibleSleeper, ShutdownEndsAWaitUnderWayAndEveryLaterOne) {
  InterruptibleSleeper sleeper;
  std::promise<void> sleeping;
  auto result = std::async(std::launch::async, [&] {
    sleeping.set_value();
    return sleeper.Sleep(600'000, Clock::now());
  });
  sleeping.get_future().wait();
  std::this_thread::sleep_for(milliseconds(20));  // most likely inside the wait by now
  sleeper.WakeForShutdown();
  ASSERT_EQ(result.wait_for(milliseconds(30'000)), std::future_status::ready);
  EXPECT_FALSE(result.get());
  EXPECT_FALSE(sleeper.Sleep(600'000, Clock::now()));
}

}  // namespace
