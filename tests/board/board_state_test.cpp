// The board state right after construction, from an empty and a filled profile.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/profile_entries.h"
#include "tests/support/board_fixture.h"

namespace {

TEST(BoardState, AFirstStartRunsOnTheDefaultsAndWritesNothing) {
  BoardFixture f;
  CBoard& b = f.Build();
  EXPECT_EQ(b.scrollPos(), 0u);
  EXPECT_EQ(b.penX(), 0);
  EXPECT_EQ(b.textWidth(), 0);
  EXPECT_EQ(b.rotation(), 0);
  EXPECT_FALSE(b.closing());
  EXPECT_FALSE(b.paused());
  EXPECT_FALSE(b.scrollerRecorded());
  EXPECT_EQ(b.comment(), "Thank you for downloading.");
  EXPECT_EQ(b.speed(), 50);
  EXPECT_EQ(b.colorIndex(), 0);
  EXPECT_EQ(b.port(), 8500);
  EXPECT_EQ(b.logFont().lfHeight, -32);
  EXPECT_EQ(b.logFont().lfWeight, 400);
  EXPECT_EQ(b.logFont().lfCharSet, 128);
  EXPECT_EQ(b.logFont().lfPitchAndFamily, 49);
  EXPECT_STREQ(b.logFont().lfFaceName, profile_entry::kDefaultFaceName);
  EXPECT_EQ(std::strlen(b.logFont().lfFaceName), 13u);
  ASSERT_EQ(f.glyphs.created.size(), 1u);  // the display font, made from the profile's font
  EXPECT_EQ(f.glyphs.created[0], b.logFont());
  EXPECT_NE(b.font(), nullptr);
  EXPECT_TRUE(f.profile.writes().empty());
}

TEST(BoardState, StoredValuesAreNarrowedToTheirFields) {
  struct Case {
    const char* section;
    const char* entry;
    int32_t stored;
  };
  BoardFixture f;
  for (const Case& c : {Case{"Data", "commentspeed", 70000}, Case{"Font32", "lfItalic", 256},
                        Case{"Font32", "lfCharSet", 384}, Case{"Data", "port", 74036},
                        Case{"Data", "color", 9}, Case{"Font32", "lfHeight", -7}}) {
    f.profile.Set(c.section, c.entry, c.stored);
  }
  f.profile.Set("Font32", "lfFaceName", std::string(40, 'F'));
  CBoard& b = f.Build();
  EXPECT_EQ(b.speed(), 4464);  // low 16 bits: a 4,465 ms step
  EXPECT_EQ(b.logFont().lfItalic, 0);
  EXPECT_EQ(b.logFont().lfCharSet, 128);
  EXPECT_EQ(b.port(), 74036);  // kept whole; the receiver uses its low 16 bits
  EXPECT_EQ(b.colorIndex(), 9);
  EXPECT_EQ(b.logFont().lfHeight, -7);
  EXPECT_EQ(std::string(b.logFont().lfFaceName), std::string(31, 'F'));
}

TEST(BoardState, ANegativeSpeedKeepsItsLow16Bits) {
  BoardFixture f;
  f.profile.Set("Data", "commentspeed", -1);
  EXPECT_EQ(f.Build().speed(), 65535);
}

}  // namespace
