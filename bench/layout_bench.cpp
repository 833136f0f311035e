// Layout of the longest display text (2,047 bytes: 1,023 different kanji and one
// ASCII letter) in the default font, with the FreeType source behind the glyph
// cache:
//   BM_FirstLayout   every glyph rendered (a fresh cache each iteration);
//   BM_RepeatLayout  every glyph from the cache, as at each wrap of the scroll;
//   BM_PlotFloor     the frame clear and the plots alone, glyphs at hand.
// The repeat layout should stay within twice the floor.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/absent_operator.h"
#include "board/board.h"
#include "board/freetype_glyph_source.h"
#include "board/glyph_cache.h"
#include "board/sjis.h"
#include "settings/memory_profile.h"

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

// A board on the default profile (default font, "ＭＳ ゴシック" at -32) holding the text.
struct BenchBoard {
  BenchBoard() : cache(FreeType()) {
    board = std::make_unique<CBoard>(
        CBoard::Environment{profile, cache, requests, handOff, sleeper});
    board->CopyDisplayText(LongestText());
    if (board->m_textLength != 2047) std::abort();
  }

  MemoryProfile profile;
  CachingGlyphSource cache;
  AbsentOperator requests;
  CallerThreadHandOff handOff;  // this thread owns the board
  InterruptibleSleeper sleeper;
  std::unique_ptr<CBoard> board;
};

bool CheckFont(benchmark::State& state, const CBoard& board) {
  if (board.m_font) return true;
  state.SkipWithError("no display font");
  return false;
}

void BM_FirstLayout(benchmark::State& state) {
  BenchBoard b;
  if (!CheckFont(state, *b.board)) return;
  for (auto _ : state) {
    state.PauseTiming();
    CachingGlyphSource fresh(FreeType());
    b.board->m_font = fresh.CreateFont(b.board->m_logFont);
    state.ResumeTiming();
    b.board->LayoutText();
    benchmark::DoNotOptimize(b.board->m_textWidth);
    state.PauseTiming();
    b.board->m_font.reset();
    state.ResumeTiming();
  }
  state.counters["textWidth"] = b.board->m_textWidth;
}
BENCHMARK(BM_FirstLayout)->Unit(benchmark::kMillisecond);

void BM_RepeatLayout(benchmark::State& state) {
  BenchBoard b;
  if (!CheckFont(state, *b.board)) return;
  b.board->LayoutText();  // fills the cache
  for (auto _ : state) {
    b.board->LayoutText();
    benchmark::DoNotOptimize(b.board->m_textWidth);
  }
  const auto usage = b.cache.MemoryUsage();
  state.counters["textWidth"] = b.board->m_textWidth;
  state.counters["boardBytes"] = sizeof(CBoard);
  state.counters["cacheGlyphs"] = static_cast<double>(usage.glyphs);
  state.counters["cacheBytes"] = static_cast<double>(usage.bytes);
  state.counters["bytesPerGlyph"] =
      usage.glyphs ? static_cast<double>(usage.bytes) / static_cast<double>(usage.glyphs) : 0;
}
BENCHMARK(BM_RepeatLayout)->Unit(benchmark::kMicrosecond);

void BM_PlotFloor(benchmark::State& state) {
  BenchBoard b;
  CBoard& board = *b.board;
  if (!CheckFont(state, board)) return;
  // The text's glyphs in order, rendered beforehand.
  const int32_t ascent = board.m_font->Ascent();
  std::vector<GlyphBitmap> glyphs;
  for (uint32_t code : LongestTextCodes()) {
    glyphs.push_back(*board.m_font->Glyph(code, board.GlyphTransform()));
  }
  for (auto _ : state) {
    board.m_columns.Clear();
    board.m_penX = 0;
    for (const GlyphBitmap& g : glyphs) {
      board.PlotGlyph(g.rows.empty() ? nullptr : g.rows.data(), g.blackBoxX, g.blackBoxY,
                      g.originX, ascent - g.originY, board.m_penX);
    }
    benchmark::DoNotOptimize(board.m_penX);
  }
  state.counters["textWidth"] = board.m_penX;
}
BENCHMARK(BM_PlotFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
