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
  EXPECT_EQ(b.m_scrollPos, 0u);
  EXPECT_EQ(b.m_penX, 0);
  EXPECT_EQ(b.m_textWidth, 0);
  EXPECT_EQ(b.m_rotation, 0);
  EXPECT_EQ(b.m_closing, 0);
  EXPECT_EQ(b.m_paused, 0);
  EXPECT_EQ(b.m_pScrollThread, nullptr);
  EXPECT_EQ(b.m_pReceiveThread, nullptr);
  EXPECT_EQ(b.m_comment, "Thank you for downloading.");
  EXPECT_EQ(b.m_speed, 50);
  EXPECT_EQ(b.m_colorIndex, 0);
  EXPECT_EQ(b.m_port, 8500);
  EXPECT_EQ(b.m_logFont.lfHeight, -32);
  EXPECT_EQ(b.m_logFont.lfWeight, 400);
  EXPECT_EQ(b.m_logFont.lfCharSet, 128);
  EXPECT_EQ(b.m_logFont.lfPitchAndFamily, 49);
  EXPECT_STREQ(b.m_logFont.lfFaceName, profile_entry::kDefaultFaceName);
  EXPECT_EQ(std::strlen(b.m_logFont.lfFaceName), 13u);
  ASSERT_EQ(f.glyphs.created.size(), 1u);  // the display font, made from the profile's font
  EXPECT_EQ(f.glyphs.created[0], b.m_logFont);
  EXPECT_NE(b.m_font, nullptr);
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
  EXPECT_EQ(b.m_speed, 4464);  // low 16 bits: a 4,465 ms step
  EXPECT_EQ(b.m_logFont.lfItalic, 0);
  EXPECT_EQ(b.m_logFont.lfCharSet, 128);
  EXPECT_EQ(b.m_port, 74036);  // kept whole; the receiver uses its low 16 bits
  EXPECT_EQ(b.m_colorIndex, 9);
  EXPECT_EQ(b.m_logFont.lfHeight, -7);
  EXPECT_EQ(std::string(b.m_logFont.lfFaceName), std::string(31, 'F'));
}

TEST(BoardState, ANegativeSpeedKeepsItsLow16Bits) {
  BoardFixture f;
  f.profile.Set("Data", "commentspeed", -1);
  EXPECT_EQ(f.Build().m_speed, 65535);
}

}  // namespace
