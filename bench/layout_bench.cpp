// Layout of the longest display text (2,047 bytes: 1,023 different kanji and one
// ASCII letter) in the default font, with the FreeType source behind the glyph
// cache:
//   BM_FirstLayout   every glyph rendered (a fresh cache each iteration);
//   BM_RepeatLayout  every glyph from the cache, as at each wrap of the scroll;
//   BM_PlotFloor     the frame clear and the plots alone, glyphs at hand.
// The repeat layout should stay within twice the floor.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/column_frame.h"
#include "board/freetype_glyph_source.h"
#include "board/glyph_cache.h"
#include "board/sjis.h"
#include "board/text_layout.h"
#include "settings/memory_profile.h"
#include "settings/settings_store.h"

namespace {

// The character codes of the text: 1,023 consecutive kanji of JIS level 1 from
// 亜 (0x889F), then "A".
std::vector<uint32_t> LongestTextCodes() {
  std::vector<uint32_t> codes;
  for (uint32_t code = 0x889F; codes.size() < 1023; ++code) {
    if (SjisToJis(static_cast<uint16_t>(code)) != 0) codes.push_back(code);
  }
  codes.push_back('A');
  return codes;
}

std::string LongestText() {
  std::string text;
  for (uint32_t code : LongestTextCodes()) {
    if (code > 0xFF) text += static_cast<char>(code >> 8);
    text += static_cast<char>(code & 0xFF);
  }
  return text;  // 2,047 bytes
}

FreeTypeGlyphSource& FreeType() {
  static FreeTypeGlyphSource source;
  return source;
}

// The default profile's font ("ＭＳ ゴシック" at -32) and the text, laid out
// as the board lays its display text out.
struct BenchLayout {
  BenchLayout()
      : cache(FreeType()),
        font(cache.CreateFont(LoadFontSettings(profile))),
        frame(std::make_unique<ColumnFrame>()),
        text(LongestText()) {
    if (DisplayTextOf(text).size() != 2047) std::abort();
  }

  TextLayout::Result Lay(DisplayFont* with) {
    return TextLayout(*frame, with, RotationTransform(0)).Lay(text);
  }

  MemoryProfile profile;
  CachingGlyphSource cache;
  std::unique_ptr<DisplayFont> font;
  std::unique_ptr<ColumnFrame> frame;  // 786,432 bytes
  std::string text;
};

bool CheckFont(benchmark::State& state, const BenchLayout& b) {
  if (b.font) return true;
  state.SkipWithError("no display font");
  return false;
}

void BM_FirstLayout(benchmark::State& state) {
  BenchLayout b;
  if (!CheckFont(state, b)) return;
  TextLayout::Result laid;
  for (auto _ : state) {
    state.PauseTiming();
    CachingGlyphSource fresh(FreeType());
    std::unique_ptr<DisplayFont> font = fresh.CreateFont(LoadFontSettings(b.profile));
    state.ResumeTiming();
    laid = b.Lay(font.get());
    benchmark::DoNotOptimize(laid);
    state.PauseTiming();
    font.reset();
    state.ResumeTiming();
  }
  state.counters["textWidth"] = laid.width;
}
BENCHMARK(BM_FirstLayout)->Unit(benchmark::kMillisecond);

void BM_RepeatLayout(benchmark::State& state) {
  BenchLayout b;
  if (!CheckFont(state, b)) return;
  TextLayout::Result laid = b.Lay(b.font.get());  // fills the cache
  for (auto _ : state) {
    laid = b.Lay(b.font.get());
    benchmark::DoNotOptimize(laid);
  }
  const auto usage = b.cache.MemoryUsage();
  state.counters["textWidth"] = laid.width;
  state.counters["cacheGlyphs"] = static_cast<double>(usage.glyphs);
  state.counters["cacheBytes"] = static_cast<double>(usage.bytes);
  state.counters["bytesPerGlyph"] =
      usage.glyphs ? static_cast<double>(usage.bytes) / static_cast<double>(usage.glyphs) : 0;
}
BENCHMARK(BM_RepeatLayout)->Unit(benchmark::kMicrosecond);

void BM_PlotFloor(benchmark::State& state) {
  BenchLayout b;
  if (!CheckFont(state, b)) return;
  // The text's glyphs in order, rendered beforehand.
  const int32_t ascent = b.font->Ascent();
  std::vector<GlyphBitmap> glyphs;
  for (uint32_t code : LongestTextCodes()) {
    glyphs.push_back(*b.font->Glyph(code, RotationTransform(0)));
  }
  int32_t width = 0;
  for (auto _ : state) {
    b.frame->Clear();
    TextLayout layout(*b.frame, b.font.get(), RotationTransform(0));
    for (const GlyphBitmap& g : glyphs) {
      layout.PlotGlyph(g.rows.empty() ? nullptr : g.rows.data(), g.blackBoxX, g.blackBoxY,
                       g.originX, ascent - g.originY, layout.Pen());
    }
    width = layout.Pen();
    benchmark::DoNotOptimize(width);
  }
  state.counters["textWidth"] = width;
}
BENCHMARK(BM_PlotFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
