// Cost of painting the board window off screen, against the floor of copying
// one prepared full-window image: a paint that copies all 1,536 LED images onto
// a cleared canvas, a whole-window paint with nothing changed, and the repaint
// after one scroll step, which covers the cells that changed: of a dense test
// pattern, and of the first-start message in the default font.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "board/absent_operator.h"
#include "board/board.h"
#include "board/freetype_glyph_source.h"
#include "board/glyph_cache.h"
#include "settings/memory_profile.h"
#include "settings/profile_entries.h"
#include "window/board_window.h"
#include "tests/support/board_peer.h"

namespace {

// No fonts: the frame is filled by hand.
class NoGlyphs : public GlyphSource {
 public:
  std::unique_ptr<DisplayFont> CreateFont(const LOGFONT&) override { return nullptr; }
};

struct Board {
  Board() {
    // Text-like ink: about a third of the LEDs lit, in strokes that move as it scrolls.
    uint8_t rows[32 * 4] = {};
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if ((x * 7 + y * 3) % 11 < 4) rows[4 * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    BoardPeer::columns(*board).Clear();
    for (int pen = 0; pen < 2000; pen += 2 * 34) BoardPeer::columns(*board).Plot(rows, 32, 32, 0, 0, pen);
    BoardPeer::scrollPos(*board) = 96;
  }
  MemoryProfile profile;
  NoGlyphs glyphs;
  AbsentOperator requests;
  CallerThreadHandOff handOff;
  InterruptibleSleeper sleeper;
  std::unique_ptr<CBoard> board = std::make_unique<CBoard>(
      CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
};

// Every cell's image copied onto a cleared canvas, and the window painted.
void BM_PaintFreshBoard(benchmark::State& state) {
  Board b;
  CBoardDlg window(*b.board);
  window.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  QImage target(window.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    window.MeasureCells();  // clears the canvas: all 1,536 images are copied again
    window.render(&target);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PaintFreshBoard)->Args({1920, 1080})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

// The whole window painted again with nothing changed, as after it was uncovered.
void BM_PaintWholeBoard(benchmark::State& state) {
  Board b;
  CBoardDlg window(*b.board);
  window.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  window.MeasureCells();
  QImage target(window.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    window.render(&target);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PaintWholeBoard)->Args({1920, 1080})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

void BM_CopyPreparedImage(benchmark::State& state) {
  Board b;
  CBoardDlg window(*b.board);
  window.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  window.MeasureCells();
  QImage prepared(window.size(), QImage::Format_RGB32);
  window.render(&prepared);
  QImage target(window.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&target);
    painter.drawImage(0, 0, prepared);
    painter.end();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyPreparedImage)->Args({1920, 1080})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

// One scroll step: the region of the changed cells, then the paint of that region.
void BM_PaintOneStep(benchmark::State& state) {
  Board b;
  CBoardDlg window(*b.board);
  window.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  window.MeasureCells();
  QImage target(window.size(), QImage::Format_RGB32);
  window.render(&target);
  BoardPicture shown = ReadPicture(b.board->columns(), b.board->scrollPos(), 0);
  int64_t cells = 0, rects = 0;
  for (auto _ : state) {
    BoardPeer::scrollPos(*b.board) = 96 + (b.board->scrollPos() + 2 - 96) % 1000;
    const BoardPicture now = ReadPicture(b.board->columns(), b.board->scrollPos(), 0);
    const QRegion changed = ChangedCellRegion(shown, now, window.Geometry());
    rects += changed.rectCount();
    window.render(&target, QPoint(), changed);
    for (size_t i = 0; i < now.size(); ++i) cells += now[i] != shown[i];
    shown = now;
  }
  state.counters["cells"] = benchmark::Counter(static_cast<double>(cells),
                                               benchmark::Counter::kAvgIterations);
  state.counters["rects"] = benchmark::Counter(static_cast<double>(rects),
                                               benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaintOneStep)->Args({1920, 1080})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

// One scroll step of the first-start message, as the board shows it at the
// default settings: the window repaints the cells that changed, step by step
// through the whole pass. "area" is the share of the window repainted.
void BM_PaintOneStepOfTheMessage(benchmark::State& state) {
  MemoryProfile profile;
  FreeTypeGlyphSource freetype;
  CachingGlyphSource glyphs(freetype);
  AbsentOperator requests;
  CallerThreadHandOff handOff;
  InterruptibleSleeper sleeper;
  CBoard board(CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
  BoardPeer::comment(board) = profile_entry::kDefaultComment;
  board.RefreshText();
  CBoardDlg window(board);
  window.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  window.MeasureCells();
  QImage target(window.size(), QImage::Format_RGB32);
  window.render(&target);
  BoardPicture shown = ReadPicture(board.columns(), board.scrollPos(), 0);
  const uint32_t pass = static_cast<uint32_t>(board.textWidth()) + 96;
  double area = 0;
  int64_t rects = 0;
  for (auto _ : state) {
    BoardPeer::scrollPos(board) = (board.scrollPos() + 2) % pass;
    const BoardPicture now = ReadPicture(board.columns(), board.scrollPos(), 0);
    const QRegion changed = ChangedCellRegion(shown, now, window.Geometry());
    window.render(&target, QPoint(), changed);
    for (const QRect& r : changed) area += static_cast<double>(r.width()) * r.height();
    rects += changed.rectCount();
    shown = now;
  }
  state.counters["rects"] = benchmark::Counter(static_cast<double>(rects),
                                               benchmark::Counter::kAvgIterations);
  state.counters["area"] = benchmark::Counter(
      area / (static_cast<double>(window.width()) * window.height()),
      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaintOneStepOfTheMessage)
    ->Args({1920, 1080})
    ->Args({1024, 768})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
