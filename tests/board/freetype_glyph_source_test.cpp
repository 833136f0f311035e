// The FreeType glyph source on the IPA fonts that the program installs.

#include "board/freetype_glyph_source.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/codepage.h"
#include "board/font_aliases.h"
#include "board/sjis.h"
#include "settings/profile_entries.h"

namespace {

// Builds the description that the tests start from; fields not set here keep LOGFONT's own
// defaults, and a test then changes just the one it is about. The face name is taken as code page
// 932 bytes, not UTF-8. A negative height asks for the em size, so -32 is an em of 32 pixels.
LOGFONT Font(const std::string& faceName = profile_entry::kDefaultFaceName, int32_t height = -32) {
  LOGFONT lf;
  lf.lfHeight = height;
  SetFaceName(lf, faceName.data(), faceName.size());
  return lf;
}

// Counts set bits over whole rows, padding included, so the number equals the lit pixels only
// while the padding bits are zero. A glyph without rows counts as 0.
int Ink(const GlyphBitmap& g) {
  int n = 0;
  for (uint8_t b : g.rows) n += std::popcount(b);
  return n;
}

struct Box {
  uint16_t x, y;
  int32_t originX, originY;
  friend bool operator==(const Box&, const Box&) = default;
};
Box BoxOf(const GlyphBitmap& g) { return {g.blackBoxX, g.blackBoxY, g.originX, g.originY}; }

// Compares the row bytes too, since two different characters can share a box and an origin.
bool SameGlyph(const GlyphBitmap& a, const GlyphBitmap& b) {
  return BoxOf(a) == BoxOf(b) && a.rows == b.rows;
}

// Every double-byte code of code page 932 that has a character.
std::vector<uint32_t> DoubleByteCharacters() {
  std::vector<uint32_t> codes;
  for (uint32_t lead = 0x81; lead <= 0xEF; ++lead) {
    for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
      const uint32_t code = lead << 8 | trail;
      // Two filters: the code must have a JIS equivalent and also a character, so an unassigned
      // pair such as 0x8540 is left out. The codes come out in ascending order, which keeps any
      // prefix of the list the same from run to run.
      if (SjisToJis(static_cast<uint16_t>(code)) != 0 && Cp932CodeToUnicode(code) != 0) {
        codes.push_back(code);
      }
    }
  }
  return codes;
}

constexpr uint32_t kA = 0x41;
constexpr uint32_t kKanjiA = 0x889F;  // 亜
constexpr MAT2 kIdentity{};

class FreeTypeGlyphSourceTest : public testing::Test {
 protected:
  // One source serves the whole suite, so fonts made in one test can meet state left by an earlier
  // one. Expectations must not depend on the source being fresh.
  static void SetUpTestSuite() { source_ = new FreeTypeGlyphSource; }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }

  static std::unique_ptr<DisplayFont> Create(const LOGFONT& lf) {
    auto font = source_->CreateFont(lf);
    // A function that returns a value cannot use the ASSERT macros, so a failure is recorded here
    // and the caller still gets the null pointer.
    EXPECT_NE(font, nullptr);
    return font;
  }
  // A copy, since a result lives only until the font's next call.
  static GlyphBitmap GlyphOf(DisplayFont& font, uint32_t code, const MAT2& t = kIdentity) {
    const GlyphBitmap* g = font.Glyph(code, t);
    EXPECT_NE(g, nullptr) << std::hex << code;
    return g ? *g : GlyphBitmap{};
  }

  static FreeTypeGlyphSource* source_;
};
FreeTypeGlyphSource* FreeTypeGlyphSourceTest::source_ = nullptr;

TEST_F(FreeTypeGlyphSourceTest, FaceNamesResolveToTheirFonts) {
  struct Case {
    std::string utf8Name;
    uint8_t charSet;
    std::string family;
  };
  std::vector<Case> cases = {
      {"ＭＳ ゴシック", kShiftJisCharSet, "IPAGothic"},
      {"NoSuchFace", kShiftJisCharSet, "IPAGothic"},
      {"NoSuchFace", 0, "IPAGothic"},  // unknown names fall back to the Japanese font
      {"", kShiftJisCharSet, "IPAGothic"},
      {"IPAPGothic", kShiftJisCharSet, "IPAPGothic"},  // an installed font is taken as asked for
      {"IPAMincho", 0, "IPAMincho"},
  };
  // Each alias must give the same family under the Shift-JIS character set and under character set
  // 0: the name decides, not the character set.
  for (const FontAlias& alias : WindowsFontAliases()) {
    cases.push_back({std::string(alias.windowsName), kShiftJisCharSet, std::string(alias.family)});
    cases.push_back({std::string(alias.windowsName), 0, std::string(alias.family)});
  }
  for (const Case& c : cases) {
    // The table is written in UTF-8 for reading, while a LOGFONT carries code page 932 bytes, so
    // each name is converted before it is matched.
    const auto name = Utf8ToCp932(c.utf8Name);
    ASSERT_TRUE(name) << c.utf8Name;
    LOGFONT lf = Font(*name);
    lf.lfCharSet = c.charSet;
    const auto match = source_->Match(lf);
    ASSERT_TRUE(match) << c.utf8Name;
    EXPECT_EQ(match->family, c.family) << c.utf8Name << " charset " << int{c.charSet};
  }
  const auto invalid = source_->Match(Font("\x80\xa0 Gothic"));  // not Shift-JIS
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->family, "IPAGothic");
}

// A bracket counts only if it ends the name, has a blank before it, is not empty and leaves a
// family in front. With several brackets the last one is split off, so "A [b] [c]" gives "A [b]"
// and "c".
TEST(SplitFoundry, TakesTheFoundryOnlyFromATrailingBracket) {
  const struct {
    const char* name;
    const char* family;
    const char* foundry;
  } cases[] = {
      {"Nimbus Sans [urw]", "Nimbus Sans", "urw"},
      {"Nimbus Sans [URW ]", "Nimbus Sans", "URW "},  // foundries may end in a blank
      {"A [b] [c]", "A [b]", "c"},
      {"IPAGothic", "IPAGothic", ""},
      {"Nimbus Sans []", "Nimbus Sans []", ""},
      {"[urw]", "[urw]", ""},
      {"Sans [urw] x", "Sans [urw] x", ""},
      {"Sans[urw]", "Sans[urw]", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const FaceName face = SplitFoundry(c.name);
    EXPECT_EQ(face.family, c.family) << c.name;
    EXPECT_EQ(face.foundry, c.foundry) << c.name;
  }
}

TEST_F(FreeTypeGlyphSourceTest, DefaultFontHasTheBoardsMetrics) {
  auto font = Create(Font());
  EXPECT_EQ(font->Ascent(), 28);
  // Box order is width, height, originX, originY. A glyph's top row in the cell is ascent minus
  // originY: here 28 - 24 = 4, so the 22 rows of the letter fill rows 4 to 25.
  EXPECT_EQ(BoxOf(GlyphOf(*font, kA)), (Box{14, 22, 1, 24}));
  EXPECT_EQ(BoxOf(GlyphOf(*font, kKanjiA)), (Box{28, 25, 2, 24}));
  // Exact pixel counts catch changes in rasterising that leave the box as it was; another font
  // file or rendering mode can move them.
  EXPECT_EQ(Ink(GlyphOf(*font, kA)), 124);
  EXPECT_EQ(Ink(GlyphOf(*font, kKanjiA)), 308);
}

TEST_F(FreeTypeGlyphSourceTest, RowsAreFourBytesWithCleanPadding) {
  auto font = Create(Font());
  for (uint32_t code : {kA, kKanjiA, 0x8740u /* ① */}) {
    const GlyphBitmap g = GlyphOf(*font, code);
    ASSERT_EQ(g.rows.size(), 4u * g.blackBoxY) << std::hex << code;
    for (uint16_t y = 0; y < g.blackBoxY; ++y) {
      // The first byte goes to the top, so pixel column 0 is bit 31. For a 14 wide glyph the mask
      // below is 0x0003FFFF, the 18 columns right of the box. The shift needs a width under 32, so
      // a full-width glyph cannot be added to this list as it stands.
      const uint32_t row = uint32_t{g.rows[4 * y]} << 24 | uint32_t{g.rows[4 * y + 1]} << 16 |
                           uint32_t{g.rows[4 * y + 2]} << 8 | g.rows[4 * y + 3];
      EXPECT_EQ(row & (0xFFFFFFFFu >> g.blackBoxX), 0u) << std::hex << code << " row " << y;
    }
    // The box is tight: ink reaches its first and last column.
    uint32_t columns = 0;
    for (uint16_t y = 0; y < g.blackBoxY; ++y) {
      columns |= uint32_t{g.rows[4 * y]} << 24 | uint32_t{g.rows[4 * y + 1]} << 16 |
                 uint32_t{g.rows[4 * y + 2]} << 8 | g.rows[4 * y + 3];
    }
    EXPECT_TRUE(columns & 0x80000000u) << std::hex << code;
    // The last column of the box: for width 14 this tests bit 31 - 13 = 18.
    EXPECT_TRUE(columns & (0x80000000u >> (g.blackBoxX - 1))) << std::hex << code;
  }
}

TEST_F(FreeTypeGlyphSourceTest, CellHeightAndDefaultHeight) {
  // A positive height is ascent + descent, as on Windows: em 30 for IPAGothic.
  auto cell = Create(Font(profile_entry::kDefaultFaceName, 32));
  EXPECT_EQ(cell->Ascent(), 26);
  EXPECT_EQ(BoxOf(GlyphOf(*cell, kKanjiA)), (Box{26, 24, 2, 23}));
  // Height 0 is the board's em of 32 pixels.
  auto byDefault = Create(Font(profile_entry::kDefaultFaceName, 0));
  auto em32 = Create(Font());
  EXPECT_EQ(byDefault->Ascent(), 28);
  EXPECT_TRUE(SameGlyph(GlyphOf(*byDefault, kKanjiA), GlyphOf(*em32, kKanjiA)));
}

TEST_F(FreeTypeGlyphSourceTest, WidthSetsTheAverageCharacterWidth) {
  LOGFONT narrow = Font();
  narrow.lfWidth = 8;  // half the natural average width of 16
  LOGFONT natural = Font();
  natural.lfWidth = 16;
  auto narrowFont = Create(narrow);
  auto naturalFont = Create(natural);
  auto defaultFont = Create(Font());
  const GlyphBitmap n = GlyphOf(*narrowFont, kKanjiA);
  // Only the horizontal scale follows lfWidth: the height stays at 25 while the width of 28 halves
  // to about 14, with one pixel left for rounding.
  EXPECT_EQ(n.blackBoxY, 25);
  EXPECT_LE(n.blackBoxX, 15);
  EXPECT_TRUE(SameGlyph(GlyphOf(*naturalFont, kKanjiA), GlyphOf(*defaultFont, kKanjiA)));
}

TEST_F(FreeTypeGlyphSourceTest, CodesWithoutAGlyphGiveTheMissingGlyph) {
  auto font = Create(Font());
  const GlyphBitmap missing = GlyphOf(*font, 0x8540);  // an unassigned pair
  EXPECT_EQ(BoxOf(missing), (Box{26, 31, 3, 28}));
  EXPECT_GT(Ink(missing), 0);
  // Guards the comparisons below: if every code gave one and the same glyph, they would all pass
  // without showing anything.
  EXPECT_FALSE(SameGlyph(missing, GlyphOf(*font, kKanjiA)));
  for (uint32_t code : {0x80u, 0xA0u, 0xFDu, 0xFEu, 0xFFu, 0x7Fu /* no glyph */,
                        0x8794u /* ∑, absent from IPAGothic */, 0x82u /* lone lead byte */}) {
    EXPECT_TRUE(SameGlyph(GlyphOf(*font, code), missing)) << std::hex << code;
  }
}

TEST_F(FreeTypeGlyphSourceTest, BlankGlyphsHaveAOneByOneBoxAndNoRows) {
  auto font = Create(Font());
  for (uint32_t code : {0x20u, 0x8140u}) {
    const GlyphBitmap g = GlyphOf(*font, code);
    EXPECT_EQ(g.blackBoxX, 1) << std::hex << code;
    EXPECT_EQ(g.blackBoxY, 1) << std::hex << code;
    // The row count does not follow the box here: blackBoxY is 1 but there are no bytes, so code
    // that reads rows has to check for an empty vector first.
    EXPECT_TRUE(g.rows.empty()) << std::hex << code;
  }
}

// With the ascent of 28 every glyph of the default font lies inside the board's
// 32 x 32 cell: nothing is cut at the top or the bottom.
TEST_F(FreeTypeGlyphSourceTest, EveryDoubleByteGlyphFitsTheCell) {
  auto font = Create(Font());
  const int32_t ascent = font->Ascent();
  const auto codes = DoubleByteCharacters();
  // Without this an empty list would skip the loop and the test would pass having checked nothing.
  ASSERT_GT(codes.size(), 7000u);
  for (uint32_t code : codes) {
    // Read in place instead of through GlyphOf, which would copy thousands of bitmaps; the pointer
    // is used only before the next call on this font.
    const GlyphBitmap* g = font->Glyph(code, kIdentity);
    ASSERT_NE(g, nullptr) << std::hex << code;
    const int32_t top = ascent - g->originY;
    EXPECT_TRUE(g->blackBoxX <= 32 && g->blackBoxY <= 32 && top >= 0 && top + g->blackBoxY <= 32)
        << std::hex << code << ": " << g->blackBoxX << "x" << g->blackBoxY << " top " << top;
  }
}

TEST_F(FreeTypeGlyphSourceTest, BoldIsSynthesisedHeavierAndItalicSlanted) {
  LOGFONT bold = Font();
  bold.lfWeight = 700;
  LOGFONT italic = Font();
  italic.lfItalic = 1;
  const auto boldMatch = source_->Match(bold);
  const auto italicMatch = source_->Match(italic);
  ASSERT_TRUE(boldMatch && italicMatch);
  // The two styles are reached in different ways: bold by thickening the outline, italic by a
  // transform, and asking for one must not switch on the other.
  EXPECT_TRUE(boldMatch->embolden);
  EXPECT_FALSE(boldMatch->transformed);
  EXPECT_TRUE(italicMatch->transformed);
  EXPECT_FALSE(italicMatch->embolden);

  auto regularFont = Create(Font());
  auto boldFont = Create(bold);
  auto italicFont = Create(italic);
  for (uint32_t code : {kA, kKanjiA}) {
    const GlyphBitmap r = GlyphOf(*regularFont, code);
    const GlyphBitmap b = GlyphOf(*boldFont, code);
    const GlyphBitmap i = GlyphOf(*italicFont, code);
    EXPECT_GT(b.blackBoxX, r.blackBoxX) << std::hex << code;
    // At least a quarter more ink, in whole numbers: the kanji's 308 pixels put the bar at 385,
    // the letter's 124 at 155.
    EXPECT_GT(Ink(b), Ink(r) * 5 / 4) << std::hex << code;
    EXPECT_GT(i.blackBoxX, r.blackBoxX) << std::hex << code;  // the top leans right
    // A slant moves pixels sideways only, so the height has to stay.
    EXPECT_EQ(i.blackBoxY, r.blackBoxY) << std::hex << code;
  }
}

TEST_F(FreeTypeGlyphSourceTest, TheTransformTurnsTheGlyph) {
  auto font = Create(Font());
  const GlyphBitmap upright = GlyphOf(*font, kA);
  // Entries are 16.16 fixed point, so 65536 is 1.0. A quarter turn maps the pixel grid onto
  // itself, which is why the sides swap exactly, 14 x 22 to 22 x 14, and no ink is gained or lost.
  const MAT2 quarterTurn{0, 65536, -65536, 0};  // 90 degrees counter-clockwise
  const GlyphBitmap turned = GlyphOf(*font, kA, quarterTurn);
  EXPECT_EQ(turned.blackBoxX, upright.blackBoxY);
  EXPECT_EQ(turned.blackBoxY, upright.blackBoxX);
  EXPECT_EQ(Ink(turned), Ink(upright));
}

TEST_F(FreeTypeGlyphSourceTest, LargeGlyphsReportTheirBoxWithoutRows) {
  for (int32_t height : {-100, -20000}) {
    auto font = Create(Font(profile_entry::kDefaultFaceName, height));
    const GlyphBitmap g = GlyphOf(*font, kKanjiA);
    EXPECT_GT(g.blackBoxX, 32) << height;
    EXPECT_GT(g.blackBoxY, 32) << height;
    // Scaled from 25 rows at em 32: height -100 expects 78 within 5, and -20000 expects 15625
    // within 1000.
    EXPECT_NEAR(g.blackBoxY, -height * 25 / 32, -height / 20) << height;
    // Missing rows therefore do not mean a blank glyph; the box tells the two apart, 1 x 1 for a
    // blank and over 32 here.
    EXPECT_TRUE(g.rows.empty()) << height;
  }
}

// Fonts of the same file at different sizes share a face; each keeps its size.
TEST_F(FreeTypeGlyphSourceTest, FontsOfOneFileKeepTheirOwnSize) {
  auto small = Create(Font(profile_entry::kDefaultFaceName, -16));
  auto large = Create(Font());
  const GlyphBitmap smallBefore = GlyphOf(*small, kKanjiA);
  const GlyphBitmap largeGlyph = GlyphOf(*large, kKanjiA);
  EXPECT_EQ(BoxOf(largeGlyph), (Box{28, 25, 2, 24}));
  // The small font is asked again after the large one has used the shared face. If the size were
  // not set again for each call, this would come back at the large font's 28 columns.
  EXPECT_TRUE(SameGlyph(GlyphOf(*small, kKanjiA), smallBefore));
  EXPECT_LT(smallBefore.blackBoxX, 16);
  EXPECT_EQ(small->Ascent(), 14);
}

TEST_F(FreeTypeGlyphSourceTest, ThreadsGetTheSameGlyphs) {
  const auto all = DoubleByteCharacters();
  const std::vector<uint32_t> codes(all.begin(), all.begin() + 400);
  auto reference = Create(Font());
  std::vector<GlyphBitmap> expected;
  // The expected glyphs are complete before any thread starts, so the threads only read this
  // vector.
  for (uint32_t code : codes) expected.push_back(GlyphOf(*reference, code));

  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      LOGFONT lf = Font();
      lf.lfWeight = t % 2 ? 700 : 400;  // a second font on the same face, other glyphs
      auto mine = source_->CreateFont(Font());
      auto other = source_->CreateFont(lf);
      for (size_t i = 0; i < codes.size(); ++i) {
        // Its result is ignored; the call makes the shared face switch between fonts before each
        // glyph that is compared. It cannot overwrite the compared result, as that belongs to
        // another font object.
        other->Glyph(codes[i], kIdentity);
        const GlyphBitmap* g = mine->Glyph(codes[i], kIdentity);
        // Each thread counts in its own element, so no lock is needed, and the totals are read
        // only after the joins.
        if (g == nullptr || !SameGlyph(*g, expected[i])) ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
