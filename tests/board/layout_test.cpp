// Laying the display text out: spacing rules, the double-byte test, and the
// warnings and font chooser of a glyph failure, on the fake font.

#include <gtest/gtest.h>

#include <ostream>
#include <cstring>
#include <string>
#include <vector>

#include "settings/profile_entries.h"
#include "tests/support/board_fixture.h"
#include "tests/support/board_peer.h"

namespace {

// The fake's default glyph: 10 wide, origin x 1, so it advances 13 columns = 26 words.
constexpr int32_t kGlyphAdvance = 26;

LOGFONT FontNamed(const char* face, int32_t height = -32) {
  LOGFONT lf;
  lf.lfHeight = height;
  SetFaceName(lf, face, std::strlen(face));
  return lf;
}

struct SpacingCase {
  const char* name;
  std::string text;
  int32_t width;
  std::vector<uint32_t> asked;  // codes the glyph source is asked for, in order
};

// Named cases print as their name in test listings.
void PrintTo(const SpacingCase& c, std::ostream* os) { *os << c.name; }

class Spacing : public testing::TestWithParam<SpacingCase> {};

TEST_P(Spacing, GivesTheWidthAndAsksForTheGlyphs) {
  const SpacingCase& c = GetParam();
  BoardFixture f;
  CBoard& board = f.Build();
  f.SetMessage(c.text);
  EXPECT_EQ(board.textWidth(), c.width);
  EXPECT_EQ(board.penX(), 0);
  EXPECT_EQ(f.glyphs.state.requests, c.asked);
  EXPECT_TRUE(f.requests.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Spacing,
    testing::Values(
        SpacingCase{"Empty", "", 0, {}},
        SpacingCase{"Space", " ", 32, {}},
        SpacingCase{"IdeographicSpace", "\x81\x40", 64, {}},
        SpacingCase{"CarriageReturn", "\r", 64, {}},
        SpacingCase{"LineFeed", "\n", 64, {}},
        SpacingCase{"Tab", "\t", 64, {}},
        SpacingCase{"CrLf", "\r\n", 128, {}},
        SpacingCase{"Letter", "A", kGlyphAdvance, {'A'}},
        SpacingCase{"LetterSpaceLetter", "A B", 2 * kGlyphAdvance + 32, {'A', 'B'}},
        SpacingCase{"DoubleByte", "\x82\xA0", kGlyphAdvance, {0x82A0}},
        SpacingCase{"F0PairIsTwoSingleBytes", "\xF0\x40", 2 * kGlyphAdvance, {0xF0, 0x40}},
        SpacingCase{"F9PairIsTwoSingleBytes", "\xF9\xFC", 2 * kGlyphAdvance, {0xF9, 0xFC}},
        // The IBM extension rows 0xFA to 0xFC are characters of code page 932.
        SpacingCase{"FAPairIsOneCharacter", "\xFA\x40", kGlyphAdvance, {0xFA40}},
        SpacingCase{"FATrailAbove9FIsOneCharacter", "\xFA\xB1", kGlyphAdvance, {0xFAB1}},
        SpacingCase{"FBPairIsOneCharacter", "\xFB\xFC\x8B\xB4", 2 * kGlyphAdvance,
                    {0xFBFC, 0x8BB4}},
        SpacingCase{"FCPairIsOneCharacter", "\xFC\x4B", kGlyphAdvance, {0xFC4B}},
        SpacingCase{"FCBeforeNonTrailIsASingleByte", "\xFC\x7F", 2 * kGlyphAdvance, {0xFC, 0x7F}},
        SpacingCase{"FBAtTheEndIsASingleByte", "\xFB", kGlyphAdvance, {0xFB}},
        SpacingCase{"LeadByteAtTheEnd", "A\x82", 2 * kGlyphAdvance, {'A', 0x82}},
        SpacingCase{"LeadByteBeforeNonTrail", "\x82\x20", kGlyphAdvance + 32, {0x82}}),
    [](const testing::TestParamInfo<SpacingCase>& p) { return p.param.name; });

TEST(Layout, TheSecondGlyphsCellFollowsTheSpaceAndTheFirstAdvance) {
  BoardFixture f;
  CBoard& board = f.Build();
  f.SetMessage("A B");
  // A's cell starts at column 48, its ink at 49 (origin x 1). B's cell starts
  // 13 + 16 columns later, its ink one column into it.
  const int bInk = 48 + 13 + 16 + 1;
  for (int col = 48; col < 48 + 40; ++col) {
    const bool expectInk = (col >= 49 && col < 59) || (col >= bInk && col < bInk + 10);
    // Row 4 is the fake glyph's top row (ascent 28 - origin y 24).
    EXPECT_EQ(board.columns().Lit(2 * col, 0, 4), expectInk) << "column " << col;
  }
}

TEST(Layout, TheTransformIsTheIdentityAtRotationZero) {
  BoardFixture f;
  f.Build();
  f.SetMessage("A");
  ASSERT_EQ(f.glyphs.state.transforms.size(), 1u);
  EXPECT_EQ(f.glyphs.state.transforms[0], (MAT2{65536, 0, 0, 65536}));
}

struct SizeCase {
  uint16_t width;
  uint16_t height;
  bool placed;
};

TEST(Layout, GlyphsUpTo32By32ArePlacedLargerOnesAreRefused) {
  const SizeCase cases[] = {{32, 32, true}, {33, 10, false}, {10, 33, false}};
  for (const SizeCase& c : cases) {
    BoardFixture f;
    // The profile's font draws W at the case's size; the font chosen after a refusal draws small.
    f.glyphs.state.glyphByFace[profile_entry::kDefaultFaceName] = FakeGlyph{c.width, c.height, 0, 28};
    f.requests.fontAnswers.push_back(FontNamed("other"));
    CBoard& board = f.Build();
    f.SetMessage("W");
    if (c.placed) {
      EXPECT_TRUE(f.requests.warnings.empty());
      EXPECT_EQ(board.textWidth(), 2 * c.width + 4);
    } else {
      ASSERT_EQ(f.requests.warnings.size(), 1u) << c.width << "x" << c.height;
      EXPECT_EQ(f.requests.warnings[0], "電光掲示板|フォントが大きすぎます。");
      EXPECT_EQ(board.textWidth(), kGlyphAdvance);  // laid out again with the new font
    }
  }
}

TEST(Layout, AFailureAtTheFifthCharacterStartsOverWithTheChosenFont) {
  BoardFixture f;
  f.glyphs.state.missingByFace[profile_entry::kDefaultFaceName] = {'E'};
  f.glyphs.state.glyphByFace["wide"] = FakeGlyph{20, 20, 0, 24};
  const LOGFONT chosen = FontNamed("wide", -30);
  f.requests.fontAnswers.push_back(chosen);
  CBoard& board = f.Build();
  f.SetMessage("ABCDEF");

  ASSERT_EQ(f.requests.warnings.size(), 1u);
  EXPECT_EQ(f.requests.warnings[0], "電光掲示板|他のフォントを選んでください。");
  EXPECT_EQ(f.requests.cursorCounter, 1);  // the pointer was shown for the warning
  EXPECT_EQ(board.logFont(), chosen);
  EXPECT_EQ(board.textWidth(), 6 * (2 * 20 + 4));

  // The frame is exactly a fresh layout of the text in the chosen font.
  BoardFixture fresh;
  fresh.glyphs.state = f.glyphs.state;
  fresh.profile.Set(profile_entry::kFontSection, profile_entry::kFaceName, std::string("wide"));
  CBoard& reference = fresh.Build();
  fresh.SetMessage("ABCDEF");
  for (int64_t w = 0; w < 96 + board.textWidth() + 64; ++w) {
    ASSERT_EQ(board.columns().Word(w), reference.columns().Word(w)) << "word " << w;
  }

  // The chosen font was saved: all 14 font entries, the face name last.
  const auto writes = f.profile.writes();
  ASSERT_EQ(writes.size(), 14u);
  EXPECT_EQ(writes.front().entry, "lfHeight");
  EXPECT_EQ(std::get<int32_t>(writes.front().value), -30);
  EXPECT_EQ(writes.back().entry, "lfFaceName");
  EXPECT_EQ(std::get<std::string>(writes.back().value), "wide");
}

TEST(Layout, AfterACancelledChooserOnlyBlanksLayOutAndOtherCharactersWarnAgain) {
  BoardFixture f;
  f.glyphs.state.missingByFace[profile_entry::kDefaultFaceName] = {'A'};
  f.requests.fontAnswers = {std::nullopt, std::nullopt, FontNamed("good")};
  CBoard& board = f.Build();
  f.SetMessage("A");
  // Cancel, warning again (no font at all now), cancel, then a font that works.
  EXPECT_EQ(f.requests.warnings.size(), 3u);
  EXPECT_EQ(f.requests.chooserOpenedOn.size(), 3u);
  EXPECT_EQ(board.textWidth(), kGlyphAdvance);
  EXPECT_EQ(f.profile.writes().size(), 14u);  // only the confirmed font was saved

  // With no font, blanks still lay out without any warning.
  f.requests.warnings.clear();
  BoardPeer::font(board).reset();
  f.SetMessage(" \r\n\t\x81\x40");
  EXPECT_TRUE(f.requests.warnings.empty());
  EXPECT_EQ(board.textWidth(), 32 + 4 * 64);
}

TEST(Layout, AnAbsentFontAtStartBringsTheWarningAtTheFirstGlyph) {
  BoardFixture f;
  f.profile.Set(profile_entry::kFontSection, profile_entry::kFaceName,
                std::string(FakeGlyphSource::kAbsentFace));
  f.requests.fontAnswers.push_back(FontNamed("good"));
  CBoard& board = f.Build();
  EXPECT_EQ(board.font(), nullptr);
  f.SetMessage("x");
  ASSERT_EQ(f.requests.warnings.size(), 1u);
  EXPECT_EQ(f.requests.warnings[0], "電光掲示板|他のフォントを選んでください。");
  EXPECT_NE(board.font(), nullptr);
}

TEST(Layout, AQuitConfirmedDuringTheWarningOrBeforeEndsTheLayoutWithoutAskingAgain) {
  // With no usable font the warning and the chooser would come back for ever;
  // once the operator has quit, the layout ends with an empty frame.
  for (const bool beforeTheLayout : {false, true}) {
    BoardFixture f;
    f.profile.Set(profile_entry::kFontSection, profile_entry::kFaceName,
                  std::string(FakeGlyphSource::kAbsentFace));
    CBoard& board = f.Build();
    BoardPeer::quitConfirmed(board) = beforeTheLayout;
    f.requests.duringWarning = [&board] { BoardPeer::quitConfirmed(board) = true; };
    f.SetMessage("xy");
    EXPECT_EQ(f.requests.warnings.size(), beforeTheLayout ? 0u : 1u);
    EXPECT_EQ(f.requests.chooserOpenedOn.size(), beforeTheLayout ? 0u : 1u);
    EXPECT_EQ(board.textWidth(), 0);
    EXPECT_EQ(board.penX(), 0);
    EXPECT_TRUE(f.profile.writes().empty());
  }
}

TEST(Layout, TheCopyCutsTheTextTo2047BytesAndStopsAtANul) {
  BoardFixture f;
  CBoard& board = f.Build();
  BoardPeer::comment(board) = std::string(3000, ' ');
  board.RefreshText();
  EXPECT_EQ(int32_t(board.displayText().size()), 2047);
  EXPECT_EQ(board.textWidth(), 2047 * 32);
  board.CopyDisplayText(std::string("ab\0cd", 5));
  EXPECT_EQ(int32_t(board.displayText().size()), 2);
}

}  // namespace
