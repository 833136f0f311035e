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

// Runs sleeper.AwaitPause(key, expected) on a thread of its own; ready once it
// is about to wait.
struct AwaitOnAThread {
  using Outcome = StepSleeper::Outcome;
  AwaitOnAThread(StepSleeper& sleeper, const void* key, std::optional<StepSleeper::Pause> expected) {
    std::promise<void> waiting;
    ready = waiting.get_future();
    result = std::async(std::launch::async, [&sleeper, key, expected, p = std::move(waiting)]() mutable {
      p.set_value();
      const Outcome outcome = sleeper.AwaitPause(key, expected);
      return std::pair{outcome, Clock::now()};
    });
    ready.wait();
  }
  // The outcome and when the wait ended; fails the test if it has not within 30 s.
  std::pair<Outcome, Clock::time_point> End() {
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the wait did not end";
      return {Outcome{Outcome::kShutdown}, Clock::now()};
    }
    return result.get();
  }
  std::future<void> ready;
  std::future<std::pair<Outcome, Clock::time_point>> result;
};

// The scroller waits for its step's answer and its pause in one wait: the wait
// ends where the pause the step gave ends, whatever the scroller expected, and
// never before the answer came.
TEST(InterruptibleSleeper, AScrollersWaitEndsWhereItsStepsPauseEndsAndNotBeforeTheAnswer) {
  using Outcome = StepSleeper::Outcome;
  struct Case {
    const char* name;
    uint32_t expectedMs;             // what the scroller expects, from its hand-over
    std::optional<uint32_t> givenMs;  // what the step gives; none: the scroller leaves
    Outcome::What what;
    milliseconds earliest;  // the wait's end, from the hand-over, at the earliest
    milliseconds latest;    // and at the latest
  };
  const Case cases[] = {
      {"as expected", 200, 200, Outcome::kPassed, milliseconds(200), milliseconds(30'000)},
      {"longer than expected", 100, 300, Outcome::kPassed, milliseconds(300), milliseconds(30'000)},
      {"shorter than expected", 600'000, 100, Outcome::kPassed, milliseconds(100), milliseconds(30'000)},
      {"no pause: it leaves", 600'000, std::nullopt, Outcome::kLeft, milliseconds(0), milliseconds(30'000)},
  };
  int key = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterruptibleSleeper sleeper;
    const Clock::time_point handedOver = Clock::now();
    AwaitOnAThread wait(sleeper, &key, StepSleeper::Pause{c.expectedMs, handedOver});
    sleeper.StepTaken(&key, c.givenMs ? std::optional(StepSleeper::Pause{*c.givenMs, handedOver})
                                      : std::nullopt);
    const auto [outcome, end] = wait.End();
    EXPECT_EQ(outcome.what, c.what);
    if (c.givenMs) {
      EXPECT_EQ(outcome.ms, *c.givenMs);
    }
    EXPECT_GE(end - handedOver, c.earliest);
    EXPECT_LT(end - handedOver, c.latest);
  }

  // The owner thread comes late: the expected end passes, and the wait goes on
  // until the answer arrives, whose pause has passed by then.
  InterruptibleSleeper sleeper;
  const Clock::time_point handedOver = Clock::now();
  AwaitOnAThread wait(sleeper, &key, StepSleeper::Pause{1, handedOver});
  const Clock::time_point late = handedOver + milliseconds(50);
  while (Clock::now() < late) {
  }
  const Clock::time_point answered = Clock::now();
  sleeper.StepTaken(&key, StepSleeper::Pause{1, handedOver});
  const auto [outcome, end] = wait.End();
  EXPECT_EQ(outcome.what, Outcome::kPassed);
  EXPECT_GE(end, answered);
}

// Two scrollers may wait at once (one showing the settings dialog, one that a
// remote message started): each wait ends with its own step's answer only.
TEST(InterruptibleSleeper, EachScrollerWaitsForItsOwnStep) {
  using Outcome = StepSleeper::Outcome;
  InterruptibleSleeper sleeper;
  int first = 0;
  int second = 0;
  AwaitOnAThread firstWait(sleeper, &first, std::nullopt);
  AwaitOnAThread secondWait(sleeper, &second, std::nullopt);
  sleeper.StepTaken(&second, std::nullopt);  // the second leaves
  EXPECT_EQ(secondWait.End().first.what, Outcome::kLeft);
  const Clock::time_point past = Clock::now() - milliseconds(10);
  sleeper.StepTaken(&first, StepSleeper::Pause{7, past});  // the first steps on
  const Outcome outcome = firstWait.End().first;
  EXPECT_EQ(outcome.what, Outcome::kPassed);
  EXPECT_EQ(outcome.ms, 7u);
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
