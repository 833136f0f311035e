// The board state right after construction, from an empty profile. What a
// filled profile gives is tests/settings/settings_store_test.cpp's.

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

}  // namespace
