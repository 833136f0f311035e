// The scroller's steps, wraps, pauses and quits, with a sleeper the test drives.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <atomic>
#include <barrier>
#include <string>
#include <thread>

#include "board/remote_command.h"
#include "tests/support/board_fixture.h"
#include "tests/support/board_peer.h"

namespace {

// The fake glyph advances 13 columns: "A" is 26 words wide.
constexpr uint32_t kWidthOfA = 26;

class Scroller : public testing::Test {
 protected:
  BoardFixture f;  // first: the board below is built from it
  CBoard& board = f.Build();
  void SetUp() override { f.SetMessage("A"); }

  bool WaitForEnd() {
    return PumpUntil([&] { return !f.ScrollerRecorded(); });
  }
};

TEST_F(Scroller, StepsOneColumnSleepsSpeedPlusOneAndWrapsWithANewLayout) {
  BoardPeer::speed(board) = 10;
  board.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return f.sleeper.sleepsStarted() == 1; }));
  EXPECT_EQ(board.scrollPos(), 2u);
  EXPECT_EQ(f.requests.repaints, 1);

  BoardPeer::speed(board) = 0;  // takes effect at the next step
  const size_t layoutsBefore = f.glyphs.state.requests.size();
  const int stepsToWrap = static_cast<int>((kWidthOfA + 96) / 2) - 1;
  f.Steps(stepsToWrap - 1);
  EXPECT_EQ(board.scrollPos(), kWidthOfA + 94);  // the last column in the leftmost LED
  EXPECT_EQ(f.glyphs.state.requests.size(), layoutsBefore);
  f.Steps(1);
  EXPECT_EQ(board.scrollPos(), 0u);  // wrapped, and laid out again
  EXPECT_EQ(f.glyphs.state.requests.size(), layoutsBefore + 1);

  const auto durations = f.sleeper.durations();
  EXPECT_EQ(durations.front(), 11u);
  EXPECT_EQ(durations.back(), 1u);
  EXPECT_EQ(f.requests.repaints, stepsToWrap + 1);
}

TEST_F(Scroller, ThePauseCountsFromTheHandOverSoALateOwnerDoesNotLengthenIt) {
  BoardPeer::speed(board) = 0;
  board.StartScroller();
  // The owner thread gets to the first step late, as when it is painting.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(PumpUntil([&] { return f.sleeper.sleepsStarted() == 1; }));
  EXPECT_EQ(f.sleeper.durations().front(), 1u);
  EXPECT_GE(f.sleeper.alreadyPassed().front(), std::chrono::milliseconds(50));
}

// The steps fall due on a grid of deadlines from the pass's start. A step that
// a stall of the process holds up takes every step the grid says has come (the
// view stands where a board with no stall stands), and the pause after it ends
// on the grid again, not a whole step from now.
TEST_F(Scroller, AStallOfTwoAndAHalfStepsPutsTheNextStepsBackOnTheGrid) {
  using std::chrono::milliseconds;
  BoardPeer::speed(board) = 9;  // 10 ms a step
  f.SetMessage("AAAA");         // 100 steps a pass: no wrap here
  const auto start = f.clock.StepNow();
  const auto deadline = [&](size_t k) {  // the end of step k's pause, from the start
    const StepSleeper::Pause pause = f.sleeper.pauses().at(k);
    return std::chrono::duration_cast<milliseconds>(pause.from + milliseconds(pause.ms) - start);
  };
  board.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return f.sleeper.sleepsStarted() == 1; }));
  EXPECT_EQ(deadline(0), milliseconds(10));
  f.clock.MoveSteps(milliseconds(10));  // on time
  f.Steps(1);
  EXPECT_EQ(deadline(1), milliseconds(20));
  EXPECT_EQ(board.scrollPos(), 4u);

  f.clock.MoveSteps(milliseconds(35));  // the step due at 20 ms comes at 45 ms
  f.Steps(1);
  EXPECT_EQ(deadline(2), milliseconds(50));
  EXPECT_EQ(board.scrollPos(), 10u);  // the steps due at 20, 30 and 40 ms
  f.clock.MoveSteps(milliseconds(5));
  f.Steps(1);
  EXPECT_EQ(deadline(3), milliseconds(60));
  EXPECT_EQ(board.scrollPos(), 12u);

  // A new speed starts a grid of its own at the last step: 50 ms, then 20 ms apart.
  board.SetSpeed(19);
  f.clock.MoveSteps(milliseconds(20));  // the step due at 70 ms, on time
  f.Steps(1);
  EXPECT_EQ(deadline(4), milliseconds(90));
  EXPECT_EQ(board.scrollPos(), 14u);
}

// A stall over a wrap: the step ends the pass where it ended on the grid, and
// the next one, due at once, takes the new pass's steps that have come.
TEST_F(Scroller, AStallOverAWrapEndsThePassAndTakesUpTheNewPassAtOnce) {
  using std::chrono::milliseconds;
  BoardPeer::speed(board) = 9;  // 10 ms a step
  f.SetMessage("");             // 48 steps a pass
  const auto start = f.clock.StepNow();
  const auto deadline = [&](size_t k) {  // the end of step k's pause, from the start
    const StepSleeper::Pause pause = f.sleeper.pauses().at(k);
    return std::chrono::duration_cast<milliseconds>(pause.from + milliseconds(pause.ms) - start);
  };
  int passes = 0;
  board.AddPassObserver([&](const PassDone&) { ++passes; });
  board.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return f.sleeper.sleepsStarted() == 1; }));
  for (int k = 1; k <= 45; ++k) {
    f.clock.MoveSteps(milliseconds(10));
    f.Steps(1);
  }
  ASSERT_EQ(board.scrollPos(), 92u);
  ASSERT_EQ(deadline(45), milliseconds(460));
  ASSERT_EQ(passes, 0);

  f.clock.MoveSteps(milliseconds(55));  // the step due at 460 ms comes at 505 ms
  f.Steps(1);
  EXPECT_EQ(board.scrollPos(), 0u);  // the steps due at 460 and 470 ms: the wrap
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(deadline(46), milliseconds(480));  // past: at once
  f.Steps(1);
  EXPECT_EQ(board.scrollPos(), 6u);  // the steps due at 480, 490 and 500 ms
  EXPECT_EQ(deadline(47), milliseconds(510));
  EXPECT_EQ(passes, 1);
}

// A stall longer than a pass: the step ends the pass, the next one, due at
// once, ends the pass after it too, and the grid starts anew there instead of
// running through passes that nobody saw.
TEST_F(Scroller, AStallLongerThanAPassStartsANewGridAfterTwoWraps) {
  using std::chrono::milliseconds;
  BoardPeer::speed(board) = 9;  // 10 ms a step
  f.SetMessage("");             // 48 steps a pass
  const auto start = f.clock.StepNow();
  const auto deadline = [&](size_t k) {  // the end of step k's pause, from the start
    const StepSleeper::Pause pause = f.sleeper.pauses().at(k);
    return std::chrono::duration_cast<milliseconds>(pause.from + milliseconds(pause.ms) - start);
  };
  int passes = 0;
  board.AddPassObserver([&](const PassDone&) { ++passes; });
  board.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return f.sleeper.sleepsStarted() == 1; }));
  for (int k = 1; k <= 45; ++k) {
    f.clock.MoveSteps(milliseconds(10));
    f.Steps(1);
  }
  ASSERT_EQ(board.scrollPos(), 92u);

  f.clock.MoveSteps(milliseconds(1005));  // the step due at 460 ms comes at 1,455 ms
  f.Steps(1);
  EXPECT_EQ(board.scrollPos(), 0u);
  EXPECT_EQ(deadline(46), milliseconds(480));  // past: at once
  f.Steps(1);
  EXPECT_EQ(board.scrollPos(), 0u);  // the whole next pass: a wrap again
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(deadline(47), milliseconds(1465));  // a new grid from this step
  f.clock.MoveSteps(milliseconds(10));
  f.Steps(1);
  EXPECT_EQ(board.scrollPos(), 2u);
  EXPECT_EQ(deadline(48), milliseconds(1475));
}

TEST_F(Scroller, AnEmptyMessageWrapsEvery48Steps) {
  f.SetMessage("");
  board.StartScroller();
  f.Steps(47);
  EXPECT_EQ(board.scrollPos(), 0u);
  f.Steps(48);
  EXPECT_EQ(board.scrollPos(), 0u);
  f.Steps(1);
  EXPECT_EQ(board.scrollPos(), 2u);
}

TEST_F(Scroller, APauseClearsTheRecordOpensTheSettingsAndLaysOutAgain) {
  board.StartScroller();
  f.Steps(3);
  const uint32_t position = board.scrollPos();
  const size_t asked = f.glyphs.state.requests.size();
  bool recordedWhileOpen = true;
  f.requests.settingsDialog = [&](SettingsValues&) {
    recordedWhileOpen = f.ScrollerRecorded();
    return false;  // cancelled
  };
  BoardPeer::paused(board) = 1;
  f.sleeper.Release(1);
  ASSERT_TRUE(WaitForEnd());
  ASSERT_TRUE(PumpUntil([&] { return f.requests.settingsOpenedWith.size() == 1; }));
  EXPECT_FALSE(recordedWhileOpen);
  EXPECT_EQ(board.scrollPos(), position);                       // paused where it was
  EXPECT_EQ(f.glyphs.state.requests.size(), asked + 1);         // laid out again after Cancel
  EXPECT_TRUE(f.profile.writes().empty());                      // Cancel changes nothing
}

TEST_F(Scroller, StartedWhileClosingItDoesNoStepRepaintsOnceAndEnds) {
  BoardPeer::closing(board) = 1;
  board.StartScroller();
  ASSERT_TRUE(WaitForEnd());
  ASSERT_TRUE(PumpUntil([&] { return f.requests.repaints == 1; }));
  EXPECT_EQ(board.scrollPos(), 0u);
  EXPECT_EQ(f.sleeper.sleepsStarted(), 0u);
  EXPECT_TRUE(f.requests.settingsOpenedWith.empty());
}

TEST_F(Scroller, StartedWhilePausedItDoesNoStepAndOpensTheSettings) {
  BoardPeer::paused(board) = 1;
  board.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return f.requests.settingsOpenedWith.size() == 1; }));
  EXPECT_EQ(board.scrollPos(), 0u);
  EXPECT_EQ(f.sleeper.sleepsStarted(), 0u);
}

TEST_F(Scroller, APauseLiftedBeforeTheNextCheckIsNeverSeen) {
  board.StartScroller();
  f.Steps(1);
  BoardPeer::paused(board) = 1;  // two left clicks within one step
  BoardPeer::paused(board) = 0;
  board.StartScroller();  // the resuming click finds the scroller still recorded
  f.Steps(2);
  EXPECT_EQ(board.scrollPos(), 8u);  // the first step and three more: never paused
  EXPECT_TRUE(f.requests.settingsOpenedWith.empty());
}

TEST_F(Scroller, MessagesWhileTheSettingsDialogIsOpenAreTakenAndOpenNoSecondOne) {
  BoardPeer::paused(board) = 1;
  std::atomic<bool> received{false};
  f.requests.settingsDialog = [&](SettingsValues&) {
    if (f.requests.settingsOpenedWith.size() > 1) return false;  // a second dialog: the fault
    // While the dialog waits, remote messages arrive, each starting a scroller.
    std::thread receiver([&] {
      for (int i = 0; i < 20; ++i) {
        board.ApplyRemoteCommand(MessageCommand{"m" + std::to_string(i)});
      }
      received = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return received && !f.ScrollerRecorded(); }));
    receiver.join();
    // Each of those scrollers ended at once, with no step and no dialog of its own.
    PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(f.requests.settingsOpenedWith.size(), 1u);
    EXPECT_EQ(f.sleeper.sleepsStarted(), 0u);
    // The messages were applied to the board and the profile all the same.
    EXPECT_EQ(board.comment(), "m19");
    EXPECT_EQ(f.profile.GetProfileString("Data", "comment", ""), "m19");
    return false;
  };
  board.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return received && !f.ScrollerRecorded(); }));
  PumpUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_EQ(f.requests.settingsOpenedWith.size(), 1u);
  EXPECT_EQ(board.scrollPos(), 0u);

  // Once it is closed, the board stays paused until the resume starts a scroller.
  // The messages woke the scroller while none slept, so the resumed one may take
  // one early step; either way one scroller moves two columns a step.
  BoardPeer::paused(board) = 0;
  board.StartScroller();
  const auto sleepingUnreleased = [&] {
    return f.sleeper.sleepsStarted() == f.released + f.sleeper.sleepsWoken() + 1;
  };
  ASSERT_TRUE(PumpUntil(sleepingUnreleased));
  EXPECT_LE(f.sleeper.sleepsWoken(), 1u);
  f.sleeper.Release(1);
  f.released = 1;
  ASSERT_TRUE(PumpUntil(sleepingUnreleased));
  EXPECT_EQ(board.scrollPos(), 2 * (f.sleeper.sleepsStarted()));
}

TEST_F(Scroller, ARemoteSpeedRetimesTheStepUnderWayAndTakesNoStepOfItsOwn) {
  BoardPeer::speed(board) = 65535;
  board.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return f.sleeper.sleepsStarted() == 1; }));
  EXPECT_EQ(board.scrollPos(), 2u);
  // However often a speed comes, the sleep under way goes on, with a new length
  // each time; the sleeper counts it from the last step.
  for (uint16_t speed : {0, 7, 65535, 20}) {
    board.ApplyRemoteCommand(SpeedCommand{speed});
  }
  EXPECT_EQ(f.sleeper.newLengths(), (std::vector<uint32_t>{1, 8, 65536, 21}));
  PumpUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_EQ(f.sleeper.sleepsStarted(), 1u);
  EXPECT_EQ(f.sleeper.sleepsWoken(), 0u);
  EXPECT_EQ(board.scrollPos(), 2u);

  f.Steps(1);  // the next step's own sleep is at the new speed
  EXPECT_EQ(f.sleeper.durations().back(), 21u);
  EXPECT_EQ(board.scrollPos(), 4u);
}

TEST_F(Scroller, ARemoteMessageEndsALongStepAtOnceAndAColourRepaintsAtOnce) {
  BoardPeer::speed(board) = 65535;
  board.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return f.sleeper.sleepsStarted() == 1; }));
  EXPECT_EQ(f.sleeper.durations().back(), 65536u);
  // No sleep is released: each step would last 65.5 s.
  board.ApplyRemoteCommand(MessageCommand{"B"});
  ASSERT_TRUE(PumpUntil([&] { return f.sleeper.sleepsStarted() == 2; }));
  EXPECT_EQ(f.sleeper.sleepsWoken(), 1u);
  EXPECT_EQ(board.scrollPos(), 2u);  // the new message moves from its start

  const int repaints = f.requests.repaints;
  board.ApplyRemoteCommand(ColorCommand{4});
  EXPECT_EQ(f.requests.repaints, repaints + 1);
  PumpUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_EQ(f.sleeper.sleepsStarted(), 2u);  // a repaint, not a step
}

TEST_F(Scroller, TwoThreadsStartingAtOnceStartOneScroller) {
  for (int round = 0; round < 20; ++round) {
    BoardFixture g;
    CBoard& b = g.Build();
    g.SetMessage("A");
    std::barrier start(2);
    auto starter = [&] {
      start.arrive_and_wait();
      b.StartScroller();
    };
    std::thread one(starter), two(starter);
    one.join();
    two.join();
    ASSERT_TRUE(PumpUntil([&] { return g.sleeper.sleepsStarted() >= 1; }));
    // Give a second scroller, if one had started, time to make its first step.
    PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(g.sleeper.sleepsStarted(), 1u) << "round " << round;
    EXPECT_EQ(b.scrollPos(), 2u);
  }
}

TEST_F(Scroller, QuitEndsAWorkerWaitingOnAHandOffOrASleep) {
  board.StartScroller();  // its first step waits: this thread does not pump
  board.StopWorkers();    // must return: the hand-off is abandoned and the thread joined
  EXPECT_EQ(board.scrollPos(), 0u);

  BoardFixture g;
  CBoard& b = g.Build();
  g.SetMessage("A");
  b.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return g.sleeper.sleepsStarted() == 1; }));
  b.StopWorkers();  // wakes the sleep and joins
  b.StartScroller();  // no new scroller once stopping
  EXPECT_FALSE(g.ScrollerRecorded());
}

}  // namespace
