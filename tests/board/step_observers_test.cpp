// The board's step observers hear every scroll step and nothing else, and the
// picture they read is the visible columns at the scroll position, nothing lit
// when the board is dark or its colour names none.

#include <gtest/gtest.h>

#include <string>

#include "board/signage.h"

#include "tests/support/board_fixture.h"
#include "tests/support/board_peer.h"

namespace {

class StepObservers : public testing::Test {
 protected:
  BoardFixture f;  // first: the board below is built from it
  CBoard& board = f.Build();
  void SetUp() override { f.SetMessage("AB"); }

};

TEST_F(StepObservers, EachStepIsHeardOnceAtItsNewPositionAndARemovedObserverHearsNoMore) {
  std::vector<uint32_t> positions;
  int other = 0;
  const int id = board.AddStepObserver([&] { positions.push_back(board.scrollPos()); });
  board.AddStepObserver([&] { ++other; });
  board.StartScroller();
  f.Steps(4);
  EXPECT_EQ(positions, (std::vector<uint32_t>{2, 4, 6, 8, 10}));
  EXPECT_EQ(other, 5);
  // A change of colour or speed takes no step: no step observer hears it.
  board.SetColor(3);
  board.SetSpeed(0);
  EXPECT_EQ(other, 5);
  board.RemoveStepObserver(id);
  f.Steps(2);
  EXPECT_EQ(positions.size(), 5u);
  EXPECT_EQ(other, 7);
}

TEST_F(StepObservers, ThePictureIsTheVisibleColumnsInTheBoardsColourAndBrightness) {
  BoardPeer::colorIndex(board) = 5;
  BoardPeer::brightness(board) = 40;
  int litSeen = 0;
  // Blank, partly in, the text from the left edge, the last column shown.
  for (uint32_t position : {0u, 40u, 96u, 100u, static_cast<uint32_t>(board.textWidth()) + 94u}) {
    BoardPeer::scrollPos(board) = position;
    const LedPicture picture = board.Picture();
    EXPECT_TRUE(picture.lit);
    EXPECT_EQ(picture.color, 5);
    EXPECT_EQ(picture.brightness, 40);
    for (int column = 0; column < LedPicture::kColumns; ++column) {
      for (int row = 0; row < ColumnFrame::kRows; ++row) {
        const bool lit = (picture.columns[static_cast<size_t>(column)] >> (31 - row) & 1) != 0;
        ASSERT_EQ(lit, board.columns().Lit(position, column, row))
            << "position " << position << " column " << column << " row " << row;
        litSeen += lit;
      }
    }
  }
  EXPECT_GT(litSeen, 0);  // the text was in view somewhere

  BoardPeer::scrollPos(board) = 96;
  ASSERT_NE(board.Picture().columns, LedPicture().columns);
  const struct {
    const char* name;
    bool lit;
    int32_t color;
  } dark[] = {{"dark", false, 5}, {"a colour index that names no colour", true, 7},
              {"a negative colour index", true, -1}};
  for (const auto& c : dark) {
    BoardPeer::lit(board) = c.lit;
    BoardPeer::colorIndex(board) = c.color;
    const LedPicture picture = board.Picture();
    EXPECT_EQ(picture.columns, LedPicture().columns) << c.name;
    EXPECT_EQ(picture.lit, c.lit) << c.name;
    EXPECT_EQ(picture.color, c.color) << c.name;
  }

  // A notification in a colour of its own shows in that colour.
  BoardPeer::lit(board) = true;
  BoardPeer::colorIndex(board) = 5;
  Notification note;
  note.message = "B";
  note.colorIndex = 4;
  ASSERT_TRUE(board.Notify(note));
  ASSERT_TRUE(PumpUntil([&] { return board.showing() == ShowingKind::kNotification; }));
  EXPECT_EQ(board.Picture().color, 4);
}

}  // namespace
