// The UDP receiver end to end on loopback: how long a command takes from the
// datagram's send to the board state and the profile holding it, and how many
// "<color>" datagrams per second the receiver applies before it drops any.
//
// The board runs on the benchmark's main thread (its owner), which waits in the
// Qt event loop as the program's GUI thread does. The font is a small in-memory
// fake, so a layout costs the frame's clearing and plotting, not rasterising.
// Each benchmark runs with the profile in memory (/0) and as the real INI file
// (/1), whose every write is synced to disk.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/absent_operator.h"
#include "bench/box_glyphs.h"
#include "bench/color_counting_profile.h"
#include "board/board.h"
#include "board/qt_event_loop_poster.h"
#include "remote/udp_command_source.h"
#include "settings/ini_profile.h"
#include "settings/memory_profile.h"
#include "settings/profile_entries.h"

namespace {

namespace pe = profile_entry;
using Clock = std::chrono::steady_clock;

// A board with its receiver on a free port, and a socket that sends to it.
class RemoteBoard {
 public:
  explicit RemoteBoard(bool iniFile)
      : ini_(dir_.filePath("Tindarra/remote_bench.ini").toStdString()),
        profile_(iniFile ? static_cast<Profile&>(ini_) : memory_),
        handOff_(QtEventLoopPoster()) {
    // Port 0: a free port; before the board reads it.
    memory_.Set(pe::kDataSection, pe::kPort, 0);
    ini_.WriteProfileInt(pe::kDataSection, pe::kPort, 0);
    board_ = std::make_unique<CBoard>(
        CBoard::Environment{profile_, glyphs_, requests_, handOff_, sleeper_});
    receiver_ = std::make_unique<UdpCommandSource>(board_->port(), ReadAllowEntry(profile_),
                                                   board_->RemoteCommandSink(), ReportToStandardError);
    receiver_->Start();
    to_.sin_family = AF_INET;
    to_.sin_port = htons(receiver_->BoundPort());
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Wakes the event loop now and then, so that a wait can notice a condition
    // that no event announces.
    tick_.start(5);
  }
  ~RemoteBoard() {
    board_->StopWorkers();
    receiver_.reset();
    ::close(fd_);
  }

  bool ready() const { return receiver_->BoundPort() != 0 && fd_ >= 0; }

  void Send(const std::string& datagram) {
    ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
             sizeof to_);
  }

  // Runs the owner's event loop until done() holds.
  template <typename Done>
  void WaitFor(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  CBoard& board() { return *board_; }
  CountingProfile& profile() { return profile_; }

 private:
  QTemporaryDir dir_;
  MemoryProfile memory_;
  IniProfile ini_;
  CountingProfile profile_;
  BoxGlyphs glyphs_;
  AbsentOperator requests_;
  HandOff handOff_;
  InterruptibleSleeper sleeper_;
  std::unique_ptr<CBoard> board_;
  std::unique_ptr<UdpCommandSource> receiver_;
  sockaddr_in to_{};
  int fd_ = -1;
  QTimer tick_;
};

void ReportLatency(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

double MicrosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_ColorLatency(benchmark::State& state) {
  RemoteBoard r(state.range(0) != 0);
  if (!r.ready()) return state.SkipWithError("no receiver");
  std::vector<double> micros;
  int32_t value = 0;
  for (auto _ : state) {
    ++value;  // a new value each time: a repeat would be ignored
    const std::string datagram = "<color>" + std::to_string(value);
    const Clock::time_point start = Clock::now();
    r.Send(datagram);
    r.WaitFor([&] { return r.board().colorIndex() == value; });
    // The profile is written on the receiver thread right after the board change.
    while (r.profile().lastColor() != value) std::this_thread::yield();
    const double us = MicrosSince(start);
    micros.push_back(us);
    state.SetIterationTime(us / 1e6);
  }
  ReportLatency(state, micros);
}
BENCHMARK(BM_ColorLatency)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CommentLatency2040Bytes(benchmark::State& state) {
  RemoteBoard r(state.range(0) != 0);
  if (!r.ready()) return state.SkipWithError("no receiver");
  // "電光掲示板 LED " in Shift-JIS, over and over: 2,040 bytes of double-byte
  // characters, ASCII and spaces. Two messages that differ in their first byte.
  const std::string unit = "\x93\x64\x8c\xf5\x8c\x66\x8e\xa6\x94\xc2 LED ";
  std::string text;
  while (text.size() + unit.size() <= 2039) text += unit;
  text.resize(2039, 'x');
  const std::string messages[2] = {"A" + text, "B" + text};
  std::vector<double> micros;
  int turn = 0;
  for (auto _ : state) {
    const std::string& message = messages[turn++ % 2];
    const Clock::time_point start = Clock::now();
    r.Send("<comme>" + message);
    // The display text is copied and laid out in the last hand-off, after the
    // profile write.
    r.WaitFor([&] { return !r.board().displayText().empty() && r.board().displayText()[0] == message[0]; });
    const double us = MicrosSince(start);
    micros.push_back(us);
    state.SetIterationTime(us / 1e6);
  }
  ReportLatency(state, micros);
}
BENCHMARK(BM_CommentLatency2040Bytes)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Sends half a second's worth of "<color>" datagrams at range(1) per second
// (each value new, so none is a repeat) and counts how many the receiver applies.
void BM_ColorRate(benchmark::State& state) {
  RemoteBoard r(state.range(0) != 0);
  if (!r.ready()) return state.SkipWithError("no receiver");
  const int64_t rate = state.range(1);
  const int64_t count = std::max<int64_t>(rate / 2, 500);
  int64_t sent = 0;
  int64_t applied = 0;
  for (auto _ : state) {
    const int64_t before = r.profile().colorWrites();
    std::atomic<bool> done{false};
    std::thread sender([&] {
      const auto interval = std::chrono::nanoseconds(1'000'000'000 / rate);
      Clock::time_point next = Clock::now();
      for (int64_t i = 0; i < count; ++i) {
        while (Clock::now() < next) {
        }
        r.Send("<color>" + std::to_string(sent + i + 1));
        next += interval;
      }
      done = true;
    });
    // Until everything sent is applied, or nothing more has come for 300 ms.
    int64_t last = -1;
    Clock::time_point lastChange = Clock::now();
    r.WaitFor([&] {
      const int64_t now = r.profile().colorWrites() - before;
      if (now != last) last = now, lastChange = Clock::now();
      return done && (now == count || Clock::now() - lastChange > std::chrono::milliseconds(300));
    });
    sender.join();
    sent += count;
    applied += r.profile().colorWrites() - before;
  }
  state.counters["sent"] = static_cast<double>(sent);
  state.counters["applied"] = static_cast<double>(applied);
  state.counters["dropped"] = static_cast<double>(sent - applied);
}
BENCHMARK(BM_ColorRate)
    ->ArgsProduct({{0, 1}, {1000, 2000, 5000, 10000, 20000, 30000, 40000, 50000, 100000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
