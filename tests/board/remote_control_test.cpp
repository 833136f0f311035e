// Several settings from afar at once: pause without a dialog, dark and lit,
// and the refused resume while the operator's settings dialog is open.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include "board/remote_command.h"
#include "tests/support/board_fixture.h"
#include "tests/support/board_peer.h"

namespace {

// Drives the board from two sides: a source thread applies the commands, while the test's own
// thread owns the board and pumps the event loop. Checks that depend on the scroller pump until it
// has left or started, since neither happens within the command itself.
class RemoteControl : public testing::Test {
 protected:
  BoardFixture f;  // first: the board below is built from it
  CBoard& board = f.Build();
  void SetUp() override { f.SetMessage("A"); }

  // Applies set as a command source does, from a thread of its own.
  void Apply(const BoardSetCommand& set) {
    // Atomic because the source thread sets it while this thread polls it.
    std::atomic<bool> done{false};
    std::thread source([&] {
      board.ApplyRemoteCommand(set);
      done = true;
    });
    // Pumping has to come before the join, which would stop the loop that handed-over work runs
    // on. EXPECT rather than ASSERT, so that a failure still reaches the join: destroying a
    // joinable std::thread ends the program.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    source.join();
  }
};

TEST_F(RemoteControl, DarkTakesNoStepKeepsThePlaceAndLitGoesOnFromIt) {
  board.StartScroller();
  f.Steps(3);
  const uint32_t position = board.scrollPos();
  Apply(BoardSetCommand{.lit = false});
  ASSERT_TRUE(PumpUntil([&] { return !f.ScrollerRecorded(); }));  // no thread while dark
  EXPECT_FALSE(board.lit());
  EXPECT_FALSE(board.View().lit);
  EXPECT_EQ(board.scrollPos(), position);
  EXPECT_EQ(board.comment(), "A");
  // The default is the opposite of the expected value, here and for the lit check below, so a
  // missing entry cannot pass.
  EXPECT_EQ(f.profile.GetProfileInt("Data", "lit", 1), 0);
  EXPECT_TRUE(f.requests.settingsOpenedWith.empty());

  // Lit again: the next step is the one after where it stopped.
  Apply(BoardSetCommand{.lit = true});
  EXPECT_TRUE(board.lit());
  EXPECT_EQ(f.profile.GetProfileInt("Data", "lit", 0), 1);
  // One step moves two words, which is one column. A place of 6 after three steps becomes 8,
  // neither starting over nor skipping ahead.
  ASSERT_TRUE(PumpUntil([&] { return board.scrollPos() == position + 2; }));
  ASSERT_TRUE(f.ScrollerRecorded());

  // A message while dark is taken, and starts nothing.
  Apply(BoardSetCommand{.lit = false});
  ASSERT_TRUE(PumpUntil([&] { return !f.ScrollerRecorded(); }));
  Apply(BoardSetCommand{.message = "B"});
  // The condition never holds, so this just pumps for 20 ms, time for a wrongly started scroller
  // to show itself.
  PumpUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_FALSE(f.ScrollerRecorded());
  EXPECT_EQ(board.comment(), "B");
}

TEST_F(RemoteControl, APauseFromAfarOpensNoDialogAndAResumeGoesOn) {
  board.StartScroller();
  f.Steps(2);
  const uint32_t position = board.scrollPos();
  Apply(BoardSetCommand{.paused = true});
  ASSERT_TRUE(PumpUntil([&] { return !f.ScrollerRecorded(); }));
  EXPECT_TRUE(board.paused());
  EXPECT_TRUE(board.View().paused);
  // Gives a dialog that opens late the chance to be noticed before the check.
  PumpUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_TRUE(f.requests.settingsOpenedWith.empty());
  EXPECT_EQ(board.scrollPos(), position);
  EXPECT_TRUE(f.profile.writes().empty());  // a pause is not kept

  Apply(BoardSetCommand{.paused = false});
  EXPECT_FALSE(board.paused());
  ASSERT_TRUE(PumpUntil([&] { return f.ScrollerRecorded(); }));
}

TEST_F(RemoteControl, AResumeWhileTheDialogIsOpenIsLeftOutAndTheRestApplied) {
  BoardPeer::paused(board) = 1;  // a left click: the scroller opens the dialog
  bool stillPaused = false;
  // Runs while the dialog counts as open. It pumps until the source thread is done, so the command
  // is applied before the dialog closes.
  f.requests.settingsDialog = [&](SettingsValues&) {
    std::atomic<bool> done{false};
    std::thread source([&] {
      board.ApplyRemoteCommand(BoardSetCommand{.colorIndex = 3, .paused = false});
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    source.join();
    // Read before the dialog closes, to show that the resume was refused and not merely followed
    // by a new pause.
    stillPaused = board.paused();
    // Cancelled, so the colour 3 checked below can only come from the remote command.
    return false;
  };
  board.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return f.requests.settingsOpenedWith.size() == 1 && !f.ScrollerRecorded(); }));
  EXPECT_TRUE(stillPaused);
  EXPECT_TRUE(board.paused());
  EXPECT_EQ(board.colorIndex(), 3);
}

// Six fields in one command must reach observers as a single call with the final view. One call
// for each field would show states nobody asked for, such as the new message in the old colour.
TEST_F(RemoteControl, ASetAppliesEverythingInOneAnnouncement) {
  std::vector<BoardView> seen;
  board.AddObserver([&](const BoardView& view, ChangeSource) { seen.push_back(view); });
  Apply(BoardSetCommand{.message = "xyz", .colorIndex = 5, .speed = 7, .paused = true, .lit = false, .brightness = 30});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (BoardView{"xyz", 5, 7, true, false, 30}));
  EXPECT_EQ(f.profile.GetProfileInt("Data", "brightness", 0), 30);
  EXPECT_EQ(f.profile.GetProfileString("Data", "comment", ""), "xyz");
  EXPECT_EQ(f.profile.GetProfileInt("Data", "color", 0), 5);
  EXPECT_EQ(f.profile.GetProfileInt("Data", "commentspeed", 0), 7);
  EXPECT_EQ(f.profile.GetProfileInt("Data", "lit", 1), 0);
}

// The range is 1 to 100, both included. 0, 101 and -5 all read as 100 and are not moved to the
// nearest limit, so -5 does not become 1.
TEST(RemoteControlAtStart, TheBrightnessIsReadFromTheProfileAndOneOutOfRangeIsTheFullOne) {
  const struct {
    std::optional<int32_t> stored;
    int32_t read;
  } cases[] = {{std::nullopt, 100}, {1, 1}, {55, 55}, {100, 100}, {0, 100}, {101, 100}, {-5, 100}};
  for (const auto& c : cases) {
    BoardFixture f;
    if (c.stored) f.profile.Set("Data", "brightness", *c.stored);
    // -999 only marks the case without an entry in a failure message.
    EXPECT_EQ(f.Build().brightness(), c.read) << c.stored.value_or(-999);
    // The replacement value is used but not written back to the profile.
    EXPECT_TRUE(f.profile.writes().empty());
  }
}

TEST(RemoteControlAtStart, AProfileWithoutTheEntryStartsLitAndOneThatSaysDarkStartsDark) {
  for (const bool dark : {false, true}) {
    BoardFixture f;
    if (dark) f.profile.Set("Data", "lit", int32_t{0});
    CBoard& board = f.Build();
    EXPECT_EQ(board.lit(), !dark);
    f.SetMessage("A");
    board.StartScroller();
    if (dark) {
      ASSERT_TRUE(PumpUntil([&] { return !f.ScrollerRecorded(); }));
      // No pause was ever begun, so the scroller of a dark board left without pacing a single
      // step.
      EXPECT_EQ(f.sleeper.sleepsStarted(), 0u);
    } else {
      ASSERT_TRUE(PumpUntil([&] { return f.sleeper.sleepsStarted() == 1; }));
    }
    EXPECT_TRUE(f.profile.writes().empty());
  }
}

}  // namespace
