// Step pacing of the scroller: how much longer than its sleep (speed + 1 ms)
// each step period is, wraps with a full layout of a 2,047-byte text included;
// and how many steps a second it takes at speed 0, with the owner thread idle
// between steps or busy with a paint after each.
//
// The scroller runs as in the program: its thread sleeps, and every step is
// handed to this (the owner) thread's Qt event loop. Every 50 steps the view is
// moved to just before the wrap point, so that 200 steps hold four wraps.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "board/absent_operator.h"
#include "board/board.h"
#include "board/freetype_glyph_source.h"
#include "board/glyph_cache.h"
#include "board/qt_event_loop_poster.h"
#include "settings/memory_profile.h"
#include "settings/profile_entries.h"
#include "tests/support/board_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Really sleeps, and notes when each pause began (as its step ended).
class TimingSleeper : public StepSleeper {
 public:
  void StepTaken(const void* scroller, std::optional<Pause> pause) override {
    if (pause) {
      std::lock_guard lock(mutex_);
      starts_.push_back(Clock::now());
    }
    inner_.StepTaken(scroller, pause);
  }
  Outcome AwaitPause(const void* scroller, std::optional<Pause> expected) override {
    return inner_.AwaitPause(scroller, expected);
  }
  void Wake() override { inner_.Wake(); }
  void Retime(uint32_t ms) override { inner_.Retime(ms); }
  void WakeForShutdown() override { inner_.WakeForShutdown(); }
  size_t count() {
    std::lock_guard lock(mutex_);
    return starts_.size();
  }
  std::vector<Clock::time_point> starts() {
    std::lock_guard lock(mutex_);
    return starts_;
  }

 private:
  InterruptibleSleeper inner_;
  std::mutex mutex_;
  std::vector<Clock::time_point> starts_;
};

// 1,023 different double-byte characters and one ASCII byte: 2,047 bytes.
std::string LongestText() {
  std::string text;
  for (int lead = 0x88; text.size() < 2046; ++lead) {
    for (int trail = 0x9F; trail <= 0xFC && text.size() < 2046; ++trail) {
      text.push_back(static_cast<char>(lead));
      text.push_back(static_cast<char>(trail));
    }
  }
  return text + "!";
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_StepPacing(benchmark::State& state) {
  constexpr int kSteps = 200;
  constexpr uint16_t kSpeed = 10;
  FreeTypeGlyphSource freetype;
  CachingGlyphSource glyphs(freetype);
  MemoryProfile profile;
  AbsentOperator requests;
  std::vector<double> excessMs;
  size_t wraps = 0;
  for (auto _ : state) {
    HandOff handOff(QtEventLoopPoster());
    TimingSleeper sleeper;
    auto board = std::make_unique<CBoard>(
        CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
    BoardPeer::comment(*board) = LongestText();
    BoardPeer::speed(*board) = kSpeed;
    board->RefreshText();
    board->StartScroller();
    size_t jumpedAt = 0;
    while (sleeper.count() < kSteps + 1) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      const size_t n = sleeper.count();
      if (n % 50 == 25 && n != jumpedAt) {
        // Between steps, on the owner thread: the next step wraps.
        jumpedAt = n;
        BoardPeer::scrollPos(*board) = static_cast<uint32_t>(board->textWidth()) + 94;
        ++wraps;
      }
    }
    board->StopWorkers();
    const auto starts = sleeper.starts();
    for (size_t i = 1; i < starts.size(); ++i) {
      const double ms = std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count();
      excessMs.push_back(ms - (kSpeed + 1));
    }
  }
  state.counters["median_excess_ms"] = Percentile(excessMs, 0.5);
  state.counters["p99_excess_ms"] = Percentile(excessMs, 0.99);
  state.counters["max_excess_ms"] = Percentile(excessMs, 1.0);
  state.counters["wraps"] = static_cast<double>(wraps);
  state.counters["periods"] = static_cast<double>(excessMs.size());
}
BENCHMARK(BM_StepPacing)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each repaint request keeps the owner thread busy for a while after the step,
// as the window's paint does.
class PaintingOperator : public AbsentOperator {
 public:
  explicit PaintingOperator(std::chrono::microseconds paint) : paint_(paint) {}
  void Repaint() override {
    QTimer::singleShot(0, [paint = paint_] {
      const auto end = Clock::now() + paint;
      while (Clock::now() < end) {
      }
    });
  }

 private:
  std::chrono::microseconds paint_;
};

// Steps taken at speed 0 (a 1 ms sleep each) in 2 s of the owner's event loop,
// the first-start message scrolling; the argument is the paint's length in us.
void BM_StepRateAtSpeedZero(benchmark::State& state) {
  constexpr auto kSpan = std::chrono::seconds(2);
  FreeTypeGlyphSource freetype;
  CachingGlyphSource glyphs(freetype);
  MemoryProfile profile;
  PaintingOperator requests{std::chrono::microseconds(state.range(0))};
  double steps = 0, seconds = 0;
  for (auto _ : state) {
    HandOff handOff(QtEventLoopPoster());
    TimingSleeper sleeper;
    auto board = std::make_unique<CBoard>(
        CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
    BoardPeer::comment(*board) = profile_entry::kDefaultComment;
    BoardPeer::speed(*board) = 0;
    board->RefreshText();
    board->StartScroller();
    while (sleeper.count() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const size_t first = sleeper.count();
    const auto start = Clock::now();
    while (Clock::now() - start < kSpan) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    steps += static_cast<double>(sleeper.count() - first);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    board->StopWorkers();
  }
  state.counters["steps_per_second"] = steps / seconds;
}
BENCHMARK(BM_StepRateAtSpeedZero)->Arg(0)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
