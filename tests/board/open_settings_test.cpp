// Filling the settings dialog from the board and applying what it confirmed.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "settings/profile_entries.h"
#include "tests/support/board_fixture.h"
#include "tests/support/board_peer.h"

namespace {

// Collects the names of the entries written to the data section, in the order they were written
// and with repeats kept, so a test can compare the whole sequence. Font entries are left out here
// and counted by FontWrites.
std::vector<std::string> DataWrites(const MemoryProfile& profile) {
  std::vector<std::string> entries;
  for (const auto& w : profile.writes()) {
    if (w.section == profile_entry::kDataSection) entries.push_back(w.entry);
  }
  return entries;
}

// Each comparison adds 0 or 1. A saved font writes 14 entries, so the cases below expect either 0
// or 14, and a number in between would mean a font saved only in part.
size_t FontWrites(const MemoryProfile& profile) {
  size_t n = 0;
  for (const auto& w : profile.writes()) n += w.section == profile_entry::kFontSection;
  return n;
}

// Gives each test a board on the fake profile, glyph source and dialog. Run returns the values the
// dialog opened with, as they were before edit changed them, so a test can check what was shown
// apart from what was applied.
class OpenSettings : public testing::Test {
 protected:
  // Runs the dialog on the board's values; edit changes them as the operator
  // would and returns whether the operator pressed OK.
  SettingsValues Run(const std::function<bool(SettingsValues&)>& edit) {
    f.requests.settingsDialog = edit;
    board.OpenSettings();
    return f.requests.settingsOpenedWith.back();
  }

  // Must be declared before board, whose initializer calls f.Build().
  BoardFixture f;
  CBoard& board = f.Build();
};

// Each case gets a fresh board, and the operator always presses OK. What counts as a change is the
// difference from the values the dialog opened with, not from the values the board holds by the
// time it closes.
TEST_F(OpenSettings, OkAppliesAndWritesOnlyWhatTheOperatorChanged) {
  // 999 + 2 + 499 = 1500 bytes. The double-byte character takes bytes 1000 and 1001, so a cut
  // after 1000 bytes splits it.
  const std::string long1500 = std::string(999, 'a') + "\x82\xA0" + std::string(499, 'b');
  // Ends on a lead byte with no trail byte. An unedited message must keep even such bytes exactly.
  const std::string necAndLoneLead = "\x87\x90\xED\x40z\x82";
  struct Case {
    const char* name;
    std::string comment;                          // the board's message when the dialog opens
    std::function<void(SettingsValues&)> edit;    // what the operator changes
    std::function<void(CBoard&)> remote;          // what a datagram changes while it is open
    std::string commentAfter;
    std::vector<std::string> dataWrites;
    size_t fontWrites;
    int speedAfter, colourAfter;
  };
  // A generic lambda, because it has to convert both to the edit function, which takes
  // SettingsValues, and to the remote function, which takes a CBoard.
  const auto none = [](auto&) {};
  // In the case of the cut, the dialog holds only the first 1000 of 1500 bytes. Adding "!" makes
  // the 1001 bytes shown the whole new message, and the last 500 are gone. Without an edit all
  // 1500 stay.
  const Case cases[] = {
      {"nothing, one line", "one line", none, none, "one line", {}, 0, 50, 0},
      {"nothing, line breaks", "a\nb", none, none, "a\nb", {}, 0, 50, 0},
      {"nothing, CR LF pairs", "x\r\ny", none, none, "x\r\ny", {}, 0, 50, 0},
      {"nothing, 1500 bytes", long1500, none, none, long1500, {}, 0, 50, 0},
      {"nothing, NEC codes and a lone lead byte", necAndLoneLead, none, none, necAndLoneLead,
       {}, 0, 50, 0},
      {"nothing, remote values meanwhile", "old", none,
       [](CBoard& b) {
         // The dialog still holds speed 50 and "old" from when it opened. Compared with the
         // board's new values these would look like edits, and OK would undo what came from afar.
         BoardPeer::speed(b) = 7;
         BoardPeer::colorIndex(b) = 3;
         BoardPeer::comment(b) = "remote";
       },
       "remote", {}, 0, 7, 3},
      {"a value put back as it was", "old", [](SettingsValues& v) { v.m_nSpeed = 50; }, none,
       "old", {}, 0, 50, 0},
      {"the message", "a\nb", [](SettingsValues& v) { v.m_strComment += "!"; }, none, "a\nb!",
       {"comment"}, 0, 50, 0},
      {"the message after a cut", long1500, [](SettingsValues& v) { v.m_strComment += "!"; },
       none, long1500.substr(0, 1000) + "!", {"comment"}, 0, 50, 0},
      {"the speed, while a remote colour came", "old",
       [](SettingsValues& v) { v.m_nSpeed = 9; }, [](CBoard& b) { BoardPeer::colorIndex(b) = 3; }, "old",
       {"commentspeed"}, 0, 9, 3},
      {"the font", "old", [](SettingsValues& v) { v.m_chosenFont.lfHeight = -24; }, none, "old",
       {}, 14, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardFixture g;
    CBoard& b = g.Build();
    g.SetMessage(c.comment);
    // SetMessage has already laid the text out once, so only requests beyond this count come from
    // the dialog.
    const size_t asked = g.glyphs.state.requests.size();
    g.requests.settingsDialog = [&](SettingsValues& v) {
      c.remote(b);
      c.edit(v);
      return true;
    };
    b.OpenSettings();
    EXPECT_EQ(b.comment(), c.commentAfter);
    EXPECT_EQ(DataWrites(g.profile), c.dataWrites);
    EXPECT_EQ(FontWrites(g.profile), c.fontWrites);
    EXPECT_EQ(b.speed(), c.speedAfter);
    EXPECT_EQ(b.colorIndex(), c.colourAfter);
    // Laid out again only for an edited message.
    const bool edited = c.dataWrites == std::vector<std::string>{"comment"};
    // A new speed or font alone asks for no glyphs here. The edited messages all contain letters,
    // so laying them out again must raise the count.
    EXPECT_EQ(g.glyphs.state.requests.size() > asked, edited);
  }
}

TEST_F(OpenSettings, TheDialogShowsTheFirst1000BytesWithCrLf) {
  BoardPeer::comment(board) = std::string(999, 'a') + "\x82\xA0" + "\n" + std::string(499, 'b');
  // Returning false cancels the dialog, so the board keeps its full message.
  const SettingsValues shown = Run([](SettingsValues&) { return false; });
  ASSERT_EQ(shown.m_strComment.size(), 1000u);
  EXPECT_EQ(shown.m_strComment.back(), '\x82');  // the cut falls inside the double-byte character
  BoardPeer::comment(board) = "x\r\ny";
  // A CR is put before the LF even where one already stands, so the four bytes of x CR LF y become
  // five.
  EXPECT_EQ(Run([](SettingsValues&) { return false; }).m_strComment, "x\r\r\ny");
}

TEST_F(OpenSettings, ChangedValuesAreWrittenInOrderThenKept) {
  BoardPeer::colorIndex(board) = 9;  // set by a datagram: no radio button stands for it
  const SettingsValues shown = Run([](SettingsValues& v) {
    v.m_nSpeed = 7;
    v.m_strComment = "new";
    // Differs from the 9 the dialog opened with, so it counts as a change and is stored as -1.
    v.m_nColor = -1;  // the dialog reports no checked button
    // Above 65535, the highest port number, yet kept and written as entered.
    v.m_nPort = 70000;
    return true;
  });
  EXPECT_EQ(shown.m_nColor, 9);
  EXPECT_EQ(DataWrites(f.profile),
            (std::vector<std::string>{"commentspeed", "comment", "color", "port"}));
  EXPECT_EQ(board.speed(), 7);
  EXPECT_EQ(board.comment(), "new");
  EXPECT_EQ(board.colorIndex(), -1);
  EXPECT_EQ(board.port(), 70000);
  // The default 0 differs from both expected values, so an entry that was never written fails the
  // check.
  EXPECT_EQ(f.profile.GetProfileInt("Data", "color", 0), -1);
  EXPECT_EQ(f.profile.GetProfileInt("Data", "port", 0), 70000);
}

TEST_F(OpenSettings, CancelChangesNothingEvenAFontPickedInTheChooser) {
  // A copy, so the comparison after the dialog is with the font as it was before.
  const LOGFONT before = board.logFont();
  Run([](SettingsValues& v) {
    v.m_chosenFont.lfHeight = -20;
    v.m_nSpeed = 1;
    return false;
  });
  EXPECT_EQ(board.logFont(), before);
  EXPECT_EQ(board.speed(), 50);
  EXPECT_TRUE(f.profile.writes().empty());
}

TEST_F(OpenSettings, AChosenFontIsKeptAndSaved) {
  Run([](SettingsValues& v) {
    v.m_chosenFont.lfHeight = -24;
    v.m_chosenFont.lfWeight = 700;
    return true;
  });
  EXPECT_EQ(board.logFont().lfHeight, -24);
  EXPECT_EQ(f.profile.GetProfileInt("Font32", "lfWeight", 0), 700);
  // The last font created must come from the chosen description, so that the font drawn with and
  // the one reported agree.
  EXPECT_EQ(f.glyphs.created.back(), board.logFont());
}

// The two conversions are not inverses: in these cases the way back drops every CR, including
// those the board's text had itself. "x\r\ny" returns as "x\ny", which is why an unedited message
// must not be written back from the dialog.
TEST(EditText, ConvertsLineBreaksBothWays) {
  struct Case {
    std::string board, edit, back;
  };
  const Case cases[] = {
      {"", "", ""},
      {"a\nb\n", "a\r\nb\r\n", "a\nb\n"},
      {"\n\n", "\r\n\r\n", "\n\n"},
      {"cr\ronly", "cr\ronly", "cronly"},
      {"x\r\ny", "x\r\r\ny", "x\ny"},
      {"\x82\xA0\n", "\x82\xA0\r\n", "\x82\xA0\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CBoard::ToEditText(c.board), c.edit);
    EXPECT_EQ(CBoard::FromEditText(CBoard::ToEditText(c.board)), c.back);
  }
}

}  // namespace
