#include "board/glyph_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "board/freetype_glyph_source.h"
#include "settings/profile_entries.h"
#include "tests/support/fake_glyph_source.h"

namespace {

LOGFONT Font(const char* faceName, int32_t height = -32) {
  LOGFONT lf;
  lf.lfHeight = height;
  SetFaceName(lf, faceName, std::strlen(faceName));
  return lf;
}

bool SameGlyph(const GlyphBitmap& a, const GlyphBitmap& b) {
  return a.blackBoxX == b.blackBoxX && a.blackBoxY == b.blackBoxY && a.originX == b.originX &&
         a.originY == b.originY && a.rows == b.rows;
}

long Requests(const FakeFontState& state, uint32_t code) {
  return std::count(state.requests.begin(), state.requests.end(), code);
}

constexpr MAT2 kIdentity{};

TEST(CachingGlyphSource, GivesTheInnerSourcesGlyphsByteForByte) {
  FreeTypeGlyphSource freetype;
  CachingGlyphSource cache(freetype);
  LOGFONT bold = Font(profile_entry::kDefaultFaceName);
  bold.lfWeight = 700;
  for (const LOGFONT& lf : {Font(profile_entry::kDefaultFaceName), bold}) {
    auto direct = freetype.CreateFont(lf);
    auto cached = cache.CreateFont(lf);
    ASSERT_TRUE(direct && cached);
    EXPECT_EQ(cached->Ascent(), direct->Ascent());
    // ASCII, katakana, kana, kanji, a missing code, a blank; each asked twice.
    for (int pass = 0; pass < 2; ++pass) {
      for (uint32_t code : {0x41u, 0xB1u, 0x82A0u, 0x889Fu, 0x80u, 0x8140u, 0x41u}) {
        const GlyphBitmap* d = direct->Glyph(code, kIdentity);
        const GlyphBitmap* c = cached->Glyph(code, kIdentity);
        ASSERT_TRUE(d && c) << std::hex << code;
        EXPECT_TRUE(SameGlyph(*c, *d)) << std::hex << code << " pass " << pass;
      }
    }
  }
}

TEST(CachingGlyphSource, AsksTheInnerSourceOncePerCodeAndTransform) {
  FakeGlyphSource fake;
  fake.state.glyphs[0x889F] = FakeGlyph{28, 25, 2, 24};
  CachingGlyphSource cache(fake);
  auto font = cache.CreateFont(Font("face"));
  ASSERT_NE(font, nullptr);
  const GlyphBitmap* first = font->Glyph(0x889F, kIdentity);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->blackBoxX, 28);
  EXPECT_EQ(font->Glyph(0x889F, kIdentity), first);  // kept: the same record again
  EXPECT_EQ(Requests(fake.state, 0x889F), 1);

  const MAT2 turned{0, 65536, -65536, 0};
  ASSERT_NE(font->Glyph(0x889F, turned), nullptr);
  EXPECT_EQ(Requests(fake.state, 0x889F), 2);
  ASSERT_EQ(fake.state.transforms.back(), turned);
  font->Glyph(0x889F, turned);
  EXPECT_EQ(Requests(fake.state, 0x889F), 2);
  // A kept glyph stays valid while other glyphs come and go.
  font->Glyph(0x41, kIdentity);
  EXPECT_EQ(first->blackBoxX, 28);

  EXPECT_EQ(font->Ascent(), fake.state.ascent);
  const auto usage = cache.MemoryUsage();
  EXPECT_EQ(usage.fonts, 1u);
  EXPECT_EQ(usage.glyphs, 3u);
  EXPECT_GE(usage.bytes, 3 * 4u * 25);
}

TEST(CachingGlyphSource, PassesFailuresOnWithoutKeepingThem) {
  FakeGlyphSource fake;
  fake.state.missing.insert(0x41);
  CachingGlyphSource cache(fake);
  auto font = cache.CreateFont(Font("face"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Glyph(0x41, kIdentity), nullptr);
  EXPECT_EQ(font->Glyph(0x41, kIdentity), nullptr);
  EXPECT_EQ(Requests(fake.state, 0x41), 2);
  fake.state.missing.clear();
  EXPECT_NE(font->Glyph(0x41, kIdentity), nullptr);

  EXPECT_EQ(cache.CreateFont(Font(FakeGlyphSource::kAbsentFace)), nullptr);
  EXPECT_EQ(cache.CreateFont(Font(FakeGlyphSource::kAbsentFace)), nullptr);
  EXPECT_EQ(fake.created.size(), 3u);  // each failing creation asked the inner source
  EXPECT_EQ(cache.MemoryUsage().fonts, 1u);
}

// Re-creating a font with the same description finds its glyphs again, for the
// last few descriptions; the oldest beyond that is dropped.
TEST(CachingGlyphSource, KeepsTheMostRecentFonts) {
  FakeGlyphSource fake;
  CachingGlyphSource cache(fake, 2);
  const LOGFONT a = Font("a"), b = Font("b"), c = Font("c");

  cache.CreateFont(a)->Glyph(0x41, kIdentity);
  cache.CreateFont(b);
  cache.CreateFont(a)->Glyph(0x41, kIdentity);  // a again: its glyph is still there
  EXPECT_EQ(fake.created.size(), 2u);
  EXPECT_EQ(Requests(fake.state, 0x41), 1);

  LOGFONT aBold = a;
  aBold.lfWeight = 700;
  cache.CreateFont(aBold);  // another description: b, the least recent, goes
  EXPECT_EQ(fake.created.size(), 3u);
  cache.CreateFont(a)->Glyph(0x41, kIdentity);
  EXPECT_EQ(fake.created.size(), 3u);
  cache.CreateFont(b);
  EXPECT_EQ(fake.created.size(), 4u);

  // A font in use keeps its glyphs even after its description was dropped.
  auto held = cache.CreateFont(c);
  held->Glyph(0x42, kIdentity);
  cache.CreateFont(a);
  cache.CreateFont(b);
  held->Glyph(0x42, kIdentity);
  EXPECT_EQ(Requests(fake.state, 0x42), 1);
}

}  // namespace
