// The scroller on the real sleeper with the owner's own timer: once a step ends
// with nothing pending, the owner thread paces the steps while the scroller
// thread waits; a wake, a new speed and a pause still reach the pause under way.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "board/remote_command.h"
#include "board/step_sleeper.h"
#include "tests/support/board_fixture.h"

namespace {

using Clock = StepSleeper::Clock;
using std::chrono::milliseconds;

class OwnerPacedScroller : public testing::Test {
 protected:
  InterruptibleSleeper sleeper;  // first: outlives the board's workers
  BoardFixture f;
  CBoard& board = f.Build(sleeper);
  std::vector<Clock::time_point> steps;

  void SetUp() override {
    f.SetMessage("A");
    board.AddStepObserver([this] { steps.push_back(Clock::now()); });
  }
  bool StepsReach(size_t n, milliseconds within = milliseconds(5000)) {
    return PumpUntil([&] { return steps.size() >= n; }, within);
  }
};

TEST_F(OwnerPacedScroller, StepsComeNoFasterThanTheSpeedAndKeepComing) {
  board.SetSpeed(20);  // 21 ms a step
  board.StartScroller();
  ASSERT_TRUE(StepsReach(20));
  // Each pause counts from when its step was due, at most 5 ms before the step came.
  for (size_t k = 2; k < steps.size(); ++k) {
    EXPECT_GE(steps[k] - steps[1], milliseconds(21) * static_cast<int>(k - 1) - milliseconds(5))
        << "step " << k;
  }
  EXPECT_EQ(board.scrollPos(), 2 * steps.size());
}

TEST_F(OwnerPacedScroller, ANewSpeedAndAPauseFromAfarReachALongPauseAtOnce) {
  board.SetSpeed(60000);  // a minute a step
  board.StartScroller();
  ASSERT_TRUE(StepsReach(1));
  ASSERT_FALSE(StepsReach(2, milliseconds(200)));
  board.SetSpeed(20);  // the minute under way ends 21 ms after it began
  ASSERT_TRUE(StepsReach(4));

  board.SetSpeed(60000);
  const size_t before = steps.size();
  ASSERT_FALSE(StepsReach(before + 2, milliseconds(200)));
  board.ApplySet(BoardSetCommand{.paused = true});
  ASSERT_TRUE(PumpUntil([&] { return !f.ScrollerRecorded(); }, milliseconds(5000)));
  const size_t whenLeft = steps.size();
  EXPECT_LE(whenLeft, before + 1);

  // Resumed, a new scroller starts, and a wake of its pause is seen too.
  board.SetSpeed(20);
  board.ApplySet(BoardSetCommand{.paused = false});
  ASSERT_TRUE(StepsReach(whenLeft + 5));
}

// The operator's pause opens the settings dialog inside the paced step; closed,
// and the board resumed, a new scroller paces its steps again.
TEST_F(OwnerPacedScroller, AfterTheSettingsDialogAResumeStepsAgain) {
  board.SetSpeed(20);
  int dialogs = 0;
  f.requests.settingsDialog = [&](SettingsValues&) {
    ++dialogs;
    return false;
  };
  board.StartScroller();
  ASSERT_TRUE(StepsReach(5));
  board.Pause();
  ASSERT_TRUE(PumpUntil([&] { return dialogs == 1 && !f.ScrollerRecorded(); }));
  const size_t whenLeft = steps.size();
  board.Resume();
  ASSERT_TRUE(StepsReach(whenLeft + 5));
}

}  // namespace
