// Notifications and the playlist on a real board (the scroller's thread, its
// real sleeps, the owner's Qt event loop), with a small in-memory fake font:
// - how long a notification takes from its publish on a real Mosquitto broker
//   on loopback to the board's first step showing it, while the standing
//   message scrolls at speed 50 (each step sleeps 51 ms, which the
//   notification cuts short); the first one after connecting is given apart
//   (first_ms), as is which run was the slowest;
// - the board's steps per second at speed 0 while a playlist of 50 entries
//   rotates (each one pass, half of them outside their hours and skipped),
//   against the standing message alone (0 entries).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/box_glyphs.h"
#include "board/absent_operator.h"
#include "board/board.h"
#include "board/qt_event_loop_poster.h"
#include "remote/mqtt_board.h"
#include "settings/memory_profile.h"
#include "tests/support/mqtt_broker.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the steps (each repaints once), and notes when a notification's first
// step came.
class StepCounter : public AbsentOperator {
 public:
  void Repaint() override {
    ++steps;
    if (board != nullptr && board->showing() == ShowingKind::kNotification && board->scrollPos() == 2 &&
        !firstStep) {
      firstStep = Clock::now();
    }
  }
  const CBoard* board = nullptr;
  uint64_t steps = 0;
  std::optional<Clock::time_point> firstStep;
};

template <typename Done>
bool WaitFor(Done done, std::chrono::seconds timeout = std::chrono::seconds(10)) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

struct Board {
  MemoryProfile profile;
  BoxGlyphs glyphs;
  StepCounter requests;
  HandOff handOff{QtEventLoopPoster()};
  InterruptibleSleeper sleeper;
  std::unique_ptr<CBoard> board;
  explicit Board(const std::string& message, int speed) {
    profile.Set("Data", "comment", message);
    profile.Set("Data", "commentspeed", speed);
    profile.Set("Data", "port", 0);
  }
  CBoard& Start() {
    board = std::make_unique<CBoard>(CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
    requests.board = board.get();
    board->RefreshText();
    board->StartScroller();
    return *board;
  }
  ~Board() {
    if (board) board->StopWorkers();
  }
};

void BM_NotificationDelay(benchmark::State& state) {
  mqtt_test::Broker broker(true);
  if (!broker.ready()) return state.SkipWithError("no broker (mosquitto, openssl)");
  mqtt_test::Client publisher(broker.plainPort, "bench-publisher");
  Board b("the standing message", 50);
  b.profile.Set("MQTT", "url", "mqtt://127.0.0.1:" + std::to_string(broker.plainPort));
  b.profile.Set("MQTT", "topic", std::string("ledboard/bench"));
  b.profile.Set("MQTT", "client_id", std::string("bench-board"));
  CBoard& board = b.Start();
  QTimer tick;  // wakes the loop now and then for the conditions no event announces
  tick.start(5);
  std::unique_ptr<MqttLink> link = MakeBoardMqtt(board, ReadMqttEntries(b.profile), "bench", [](const std::string&) {});
  link->Start();
  publisher.Subscribe("ledboard/bench/status");
  if (!WaitFor([&] { return link->Connected() && publisher.Last("ledboard/bench/status") == "online"; })) {
    return state.SkipWithError("the board did not connect");
  }
  std::vector<double> millis;
  for (auto _ : state) {
    b.requests.firstStep.reset();
    const Clock::time_point start = Clock::now();
    publisher.Publish("ledboard/bench/notify", R"({"message":"n","speed":0})");
    if (!WaitFor([&] { return b.requests.firstStep.has_value(); })) return state.SkipWithError("not shown");
    const double ms = std::chrono::duration<double, std::milli>(*b.requests.firstStep - start).count();
    millis.push_back(ms);
    state.SetIterationTime(ms / 1e3);
    // Its one pass, at speed 0, and the standing message is back for the next.
    if (!WaitFor([&] { return board.showing() == ShowingKind::kMessage; })) return state.SkipWithError("stuck");
  }
  state.counters["first_ms"] = millis.front();
  state.counters["slowest_run"] = static_cast<double>(std::max_element(millis.begin(), millis.end()) - millis.begin());
  std::sort(millis.begin(), millis.end());
  state.counters["median_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
  state.counters["max_ms"] = millis.back();
  board.StopWorkers();
  link.reset();
}
BENCHMARK(BM_NotificationDelay)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StepRateWithPlaylist(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  Board b("the standing message", 0);
  Playlist playlist;
  for (int i = 0; i < entries; ++i) {
    PlaylistEntry entry;
    entry.message = "entry " + std::to_string(i);
    entry.colorIndex = i % 7;
    // Every other one outside its hours (00:00-00:01 at most one minute a day).
    if (i % 2 == 1) {
      entry.startMinute = 0;
      entry.endMinute = 1;
    }
    playlist.entries.push_back(entry);
  }
  b.Start().SetPlaylist(playlist);
  uint64_t passes = 0;
  b.board->AddPassObserver([&](const PassDone&) { ++passes; });
  for (auto _ : state) {
    const uint64_t stepsBefore = b.requests.steps;
    const uint64_t passesBefore = passes;
    const Clock::time_point start = Clock::now();
    WaitFor([&] { return Clock::now() - start >= std::chrono::seconds(3); }, std::chrono::seconds(4));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["steps_per_s"] = static_cast<double>(b.requests.steps - stepsBefore) / seconds;
    state.counters["passes_per_s"] = static_cast<double>(passes - passesBefore) / seconds;
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_StepRateWithPlaylist)->Arg(0)->Arg(50)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
