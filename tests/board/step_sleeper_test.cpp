// The real step sleeper: its deadline counts from the moment it is given, a new
// length moves that deadline (counted from the same moment), and a shutdown ends
// every wait.

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <utility>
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

// Runs sleeper.Sleep(ms, from) on a thread of its own; ready once it is about
// to sleep.
struct SleepOnAThread {
  SleepOnAThread(StepSleeper& sleeper, uint32_t ms, Clock::time_point from) {
    std::promise<void> sleeping;
    ready = sleeping.get_future();
    result = std::async(std::launch::async, [&sleeper, ms, from, p = std::move(sleeping)]() mutable {
      p.set_value();
      const bool slept = sleeper.Sleep(ms, from);
      return std::pair{slept, Clock::now()};
    });
    ready.wait();
  }
  // When the sleep ended, or nullopt if it has not within 30 s.
  std::optional<Clock::time_point> End() {
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return {};
    const auto [slept, at] = result.get();
    EXPECT_TRUE(slept);
    return at;
  }
  std::future<void> ready;
  std::future<std::pair<bool, Clock::time_point>> result;
};

TEST(InterruptibleSleeper, ANewLengthShortensOrLengthensTheSleepCountedFromItsStart) {
  // Shorter: a 10-minute sleep ends 300 ms after its from, not at once.
  {
    InterruptibleSleeper sleeper;
    const Clock::time_point from = Clock::now();
    SleepOnAThread sleep(sleeper, 600'000, from);
    sleeper.Retime(300);
    const auto end = sleep.End();
    ASSERT_TRUE(end.has_value());
    EXPECT_GE(*end - from, milliseconds(300));
  }
  // Longer: a 1.5 s sleep, given 2.5 s early in it, lasts 2.5 s.
  {
    InterruptibleSleeper sleeper;
    const Clock::time_point from = Clock::now();
    SleepOnAThread sleep(sleeper, 1'500, from);
    sleeper.Retime(2'500);
    const auto end = sleep.End();
    ASSERT_TRUE(end.has_value());
    EXPECT_GE(*end - from, milliseconds(2'500));
  }
  // A length whose moment has passed ends the sleep at once, with no wake.
  {
    InterruptibleSleeper sleeper;
    const Clock::time_point from = Clock::now() - milliseconds(120'000);
    SleepOnAThread sleep(sleeper, 600'000, from);
    sleeper.Retime(1);
    EXPECT_TRUE(sleep.End().has_value());
  }
}

TEST(InterruptibleSleeper, ANewLengthBetweenAStepAndItsSleepIsTheNextSleepsAndAnOlderOneIsNot) {
  InterruptibleSleeper sleeper;
  // Given after the step began (its from) but before its sleep: that sleep's length.
  Clock::time_point from = Clock::now();
  sleeper.Retime(200);
  EXPECT_TRUE(sleeper.Sleep(600'000, from));
  EXPECT_GE(Clock::now() - from, milliseconds(200));

  // Given before the step began: the step has read the speed already, so the
  // sleep keeps the length it is given (the 200 ms would end it far sooner).
  sleeper.Retime(600'000);
  from = Clock::now() + milliseconds(1);
  while (Clock::now() < from) {
  }
  EXPECT_TRUE(sleeper.Sleep(200, from));
  const Clock::duration slept = Clock::now() - from;
  EXPECT_GE(slept, milliseconds(200));
  EXPECT_LT(slept, milliseconds(30'000));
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
