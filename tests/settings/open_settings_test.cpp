// Filling the settings dialog from the board and applying what it confirmed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/profile_entries.h"
#include "tests/support/board_fixture.h"

namespace {

// Keeps the order of the writes and any repeats, so comparing with a list also checks that no
// entry is written twice.
std::vector<std::string> DataWrites(const MemoryProfile& profile) {
  std::vector<std::string> entries;
  for (const auto& w : profile.writes()) {
    if (w.section == profile_entry::kDataSection) entries.push_back(w.entry);
  }
  return entries;
}

// The comparison adds 1 for a match and 0 otherwise.
size_t FontWrites(const MemoryProfile& profile) {
  size_t n = 0;
  for (const auto& w : profile.writes()) n += w.section == profile_entry::kFontSection;
  return n;
}

class OpenSettings : public testing::Test {
 protected:
  // Runs the dialog on the board's values; edit changes them as the operator
  // would and returns whether the operator pressed OK.
  SettingsValues Run(const std::function<bool(SettingsValues&)>& edit) {
    // The callback must be in place before OpenSettings runs, since the dialog is answered inside
    // that call. The returned values are those the dialog opened with, before edit changed them.
    f.requests.settingsDialog = edit;
    board.OpenSettings();
    return f.requests.settingsOpenedWith.back();
  }

  // Must stay above board: members are initialised in declaration order, and board is bound to
  // what f builds.
  BoardFixture f;
  CBoard& board = f.Build();
};

TEST_F(OpenSettings, OkWithNothingChangedRewritesTheFontOnly) {
  f.SetMessage("one line");
  // Counted after SetMessage, so that fonts made during setup do not matter.
  const size_t fontsBefore = f.glyphs.created.size();
  const SettingsValues shown = Run([](SettingsValues&) { return true; });
  EXPECT_EQ(shown.m_nSpeed, 50);
  EXPECT_EQ(shown.m_nColor, 0);
  EXPECT_EQ(shown.m_nPort, 8500);
  EXPECT_EQ(shown.m_strComment, "one line");
  EXPECT_EQ(f.glyphs.created.size(), fontsBefore + 1);  // the font is made again
  // One write for each of the 14 fields of LOGFONT.
  EXPECT_EQ(FontWrites(f.profile), 14u);
  EXPECT_TRUE(DataWrites(f.profile).empty());
}

// The edit text has "\r\n" where the board has "\n", so the two differ even if the operator typed
// nothing. The entry is written and the text laid out again, though the message ends up the same.
TEST_F(OpenSettings, AMessageWithLineBreaksAlwaysCountsAsChanged) {
  f.SetMessage("a\nb");
  const size_t asked = f.glyphs.state.requests.size();
  const SettingsValues shown = Run([](SettingsValues&) { return true; });
  EXPECT_EQ(shown.m_strComment, "a\r\nb");
  EXPECT_EQ(board.m_comment, "a\nb");
  EXPECT_EQ(DataWrites(f.profile), std::vector<std::string>{"comment"});
  EXPECT_GT(f.glyphs.state.requests.size(), asked);  // laid out again
}

// A CR is put before each LF, which turns "\r\n" into "\r\r\n"; on the way back each CR is
// dropped, leaving a plain "\n".
TEST_F(OpenSettings, CrLfPairsFromADatagramLoseEveryCr) {
  board.m_comment = "x\r\ny";
  const SettingsValues shown = Run([](SettingsValues&) { return true; });
  EXPECT_EQ(shown.m_strComment, "x\r\r\ny");
  EXPECT_EQ(board.m_comment, "x\ny");
}

TEST_F(OpenSettings, ALongMessageIsShownCutAndOkKeepsTheCut) {
  // 999 + 2 + 499 bytes. A cut at 1000 keeps the 999 letters and the first byte of the pair.
  board.m_comment = std::string(999, 'a') + "\x82\xA0" + std::string(499, 'b');  // 1,500 bytes
  const SettingsValues shown = Run([](SettingsValues&) { return true; });
  ASSERT_EQ(shown.m_strComment.size(), 1000u);
  EXPECT_EQ(shown.m_strComment.back(), '\x82');  // the cut falls inside the double-byte character
  EXPECT_EQ(board.m_comment, shown.m_strComment);
  EXPECT_EQ(board.m_textLength, 1000);
}

// Neither -1 nor 70000 is clamped or narrowed: both reach the board and the profile as they are.
TEST_F(OpenSettings, ChangedValuesAreWrittenInOrderThenKept) {
  board.m_colorIndex = 9;  // set by a datagram: no radio button stands for it
  const SettingsValues shown = Run([](SettingsValues& v) {
    v.m_nSpeed = 7;
    v.m_strComment = "new";
    v.m_nColor = -1;  // the dialog reports no checked button
    v.m_nPort = 70000;
    return true;
  });
  // Still 9, although edit set -1: the values shown were recorded first.
  EXPECT_EQ(shown.m_nColor, 9);
  EXPECT_EQ(DataWrites(f.profile),
            (std::vector<std::string>{"commentspeed", "comment", "color", "port"}));
  EXPECT_EQ(board.m_speed, 7);
  EXPECT_EQ(board.m_comment, "new");
  EXPECT_EQ(board.m_colorIndex, -1);
  EXPECT_EQ(board.m_port, 70000);
  // The default of 0 matches neither stored value, so a missing entry would fail here.
  EXPECT_EQ(f.profile.GetProfileInt("Data", "color", 0), -1);
  EXPECT_EQ(f.profile.GetProfileInt("Data", "port", 0), 70000);
}

TEST_F(OpenSettings, CancelChangesNothingEvenAFontPickedInTheChooser) {
  const LOGFONT before = board.m_logFont;
  Run([](SettingsValues& v) {
    v.m_chosenFont.lfHeight = -20;
    v.m_nSpeed = 1;
    return false;
  });
  EXPECT_EQ(board.m_logFont, before);
  EXPECT_EQ(board.m_speed, 50);
  // Not even the font is written, unlike after OK.
  EXPECT_TRUE(f.profile.writes().empty());
}

TEST_F(OpenSettings, AChosenFontIsKeptAndSaved) {
  Run([](SettingsValues& v) {
    v.m_chosenFont.lfHeight = -24;
    v.m_chosenFont.lfWeight = 700;
    return true;
  });
  EXPECT_EQ(board.m_logFont.lfHeight, -24);
  EXPECT_EQ(f.profile.GetProfileInt("Font32", "lfWeight", 0), 700);
  // Comparing the whole LOGFONT shows that the last font was made from the new values, not from
  // those before the dialog.
  EXPECT_EQ(f.glyphs.created.back(), board.m_logFont);
}

// The two conversions are not exact inverses: a CR that was in the board's text does not survive
// the round trip. "cr\ronly" has no LF, so it reaches the edit unchanged and comes back as
// "cronly".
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
