// The board announces every change of what it shows, from any source, to its
// observers on the owner thread, with the new state and where it came from.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/remote_command.h"
#include "board/settings_values.h"
#include "tests/support/board_fixture.h"

namespace {

// One announcement as the observer received it. The view is held by value, so it can be checked
// after the callback has returned.
struct Seen {
  BoardView view;
  ChangeSource source;
};

TEST(BoardObservers, EachChangeIsAnnouncedOnceWithTheNewStateAndItsSource) {
  struct Case {
    const char* name;
    std::function<void(CBoard&)> change;
    BoardView expected;
    ChangeSource source;
  };
  // Plays the part of the dialog: shown holds what the controls would be filled with, chosen is
  // the same with the edit applied, and the board gets both. The edit is captured by value because
  // the returned function runs after this call has ended.
  const auto fromDialog = [](std::function<void(SettingsValues&)> edit) {
    return [edit](CBoard& b) {
      SettingsValues shown;
      shown.m_chosenFont = b.logFont();
      shown.m_nSpeed = b.speed();
      shown.m_nColor = b.colorIndex();
      shown.m_nPort = b.port();
      shown.m_strComment = CBoard::ToEditText(b.comment());
      SettingsValues chosen = shown;
      edit(chosen);
      b.ApplyDialogValues(shown, chosen);
    };
  };
  // With colour 0, speed 50 and not paused, this is the state the cases start from; each expected
  // view differs from it only in what its change touches.
  const std::string start = "Thank you for downloading.";
  const Case cases[] = {
      {"a colour", [](CBoard& b) { b.SetColor(4); }, {start, 4, 50, false}, ChangeSource::kRemote},
      {"a speed", [](CBoard& b) { b.SetSpeed(7); }, {start, 0, 7, false}, ChangeSource::kRemote},
      {"a message", [](CBoard& b) { b.SetMessage("new"); }, {"new", 0, 50, false},
       ChangeSource::kRemote},
      {"a command through the sink",
       [](CBoard& b) { b.RemoteCommandSink()(SpeedCommand{9}); },
       {start, 0, 9, false}, ChangeSource::kRemote},
      {"the dialog's OK",
       fromDialog([](SettingsValues& v) {
         // Three fields change in one OK, yet a single announcement must follow. The message's
         // "\r\n" is expected back as "\n".
         v.m_nSpeed = 3;
         v.m_nColor = 2;
         v.m_strComment = "a\r\nb";
       }),
       {"a\nb", 2, 3, false}, ChangeSource::kDialog},
      {"a pause", [](CBoard& b) { b.Pause(); }, {start, 0, 50, true}, ChangeSource::kOperator},
  };
  for (const Case& c : cases) {
    // A new board for each case keeps one change from showing up in the next expected view.
    BoardFixture f;
    CBoard& board = f.Build();
    std::vector<Seen> seen;
    board.AddObserver([&](const BoardView& view, ChangeSource source) {
      seen.push_back({view, source});
    });
    c.change(board);
    // A command source's hand-off runs on the owner thread's event loop.
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); })) << c.name;
    // Catches a change announced twice, and guards the seen[0] used below.
    ASSERT_EQ(seen.size(), 1u) << c.name;
    EXPECT_EQ(seen[0].view, c.expected) << c.name;
    // The announced view must also match what the board reports about itself afterwards.
    EXPECT_EQ(seen[0].view, board.View()) << c.name;
    EXPECT_EQ(seen[0].source, c.source) << c.name;
  }
}

TEST(BoardObservers, AResumeIsAnnouncedAndARemovedObserverHearsNothingMore) {
  BoardFixture f;
  CBoard& board = f.Build();
  std::vector<BoardView> first;
  std::vector<BoardView> second;
  const int id = board.AddObserver([&](const BoardView& v, ChangeSource) { first.push_back(v); });
  board.AddObserver([&](const BoardView& v, ChangeSource) { second.push_back(v); });
  board.Pause();
  // Removed between the two changes: the first observer sees the pause alone, the second sees the
  // pause and then the resume, at index 1.
  board.RemoveObserver(id);
  board.Resume();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0].paused);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_FALSE(second[1].paused);
}

}  // namespace
