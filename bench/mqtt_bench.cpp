// The MQTT client end to end through a real Mosquitto broker on loopback:
// - how long a command takes from its publish to the board state and the
//   profile holding it, with the profile in memory (first argument 0) and as
//   the real INI file (1), whose every write is synced to disk;
// - a fleet: 50 boards' clients on one broker, one message published on their
//   group topic, and the time until all 50 boards hold it.
// The last argument is the broker's set_tcp_nodelay: 0 as Mosquitto comes (small
// packets wait for the previous one's acknowledgement, up to the peer's delayed
// ACK of about 40 ms), 1 with each packet sent at once.
//
// The boards run on the benchmark's main thread (their owner), which waits in
// the Qt event loop as the program's GUI thread does; in the fleet that one
// thread serves all 50 boards, where 50 programs would each have their own, so
// the fleet's figures are an upper bound. The font is a small in-memory fake.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
#include "board/settings_values.h"
#include "remote/udp_command_source.h"
#include "remote/mqtt_board.h"
#include "settings/ini_profile.h"
#include "settings/memory_profile.h"
#include "tests/support/mqtt_broker.h"

namespace {

using Clock = std::chrono::steady_clock;

// One board with its MQTT client on the broker, base topic ledboard/bench-<n>
// and group topic ledboard/all. Boards share the owner thread's hand-off.
class MqttBenchBoard {
 public:
  MqttBenchBoard(int n, uint16_t brokerPort, HandOff& handOff, bool iniFile)
      : ini_(dir_.filePath("Tindarra/mqtt_bench.ini").toStdString()),
        profile_(iniFile ? static_cast<Profile&>(ini_) : memory_) {
    Profile& setUp = iniFile ? static_cast<Profile&>(ini_) : memory_;
    auto set = [&](const char* entry, const std::string& value) {
      if (iniFile) {
        setUp.WriteProfileString("MQTT", entry, value);
      } else {
        memory_.Set("MQTT", entry, value);
      }
    };
    set("url", "mqtt://127.0.0.1:" + std::to_string(brokerPort));
    set("topic", "ledboard/bench-" + std::to_string(n));
    set("group", "ledboard/all");
    set("client_id", "bench-board-" + std::to_string(n));
    // Port 0: the UDP receiver takes a free port.
    if (iniFile) {
      setUp.WriteProfileInt("Data", "port", 0);
    } else {
      memory_.Set("Data", "port", 0);
    }
    board_ = std::make_unique<CBoard>(
        CBoard::Environment{profile_, glyphs_, requests_, handOff, sleeper_});
    receiver_ = std::make_unique<UdpCommandSource>(board_->port(), ReadAllowEntry(profile_),
                                                   board_->RemoteCommandSink(), ReportToStandardError);
    receiver_->Start();
    link_ = MakeBoardMqtt(*board_, ReadMqttEntries(profile_), "bench " + std::to_string(n),
                          [](const std::string&) {});
    if (link_) link_->Start();
  }
  ~MqttBenchBoard() {
    board_->StopWorkers();
    receiver_.reset();
    link_.reset();
  }

  uint16_t udpPort() const { return receiver_->BoundPort(); }

  bool online() const { return link_ && link_->Connected(); }
  CBoard& board() { return *board_; }
  CountingProfile& profile() { return profile_; }

 private:
  QTemporaryDir dir_;
  MemoryProfile memory_;
  IniProfile ini_;
  CountingProfile profile_;
  BoxGlyphs glyphs_;
  AbsentOperator requests_;
  InterruptibleSleeper sleeper_;
  std::unique_ptr<CBoard> board_;
  std::unique_ptr<UdpCommandSource> receiver_;
  std::unique_ptr<MqttLink> link_;
};

// Runs the owner's event loop until done() holds; false after timeout.
template <typename Done>
bool WaitFor(Done done, std::chrono::seconds timeout = std::chrono::seconds(10)) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

void ReportLatency(benchmark::State& state, std::vector<double>& millis) {
  if (millis.empty()) return;
  std::sort(millis.begin(), millis.end());
  state.counters["median_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
  state.counters["max_ms"] = millis.back();
}

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A broker, a publisher on it and a tick that wakes the event loop now and then,
// so that a wait notices a condition that no event announces.
struct Setting {
  mqtt_test::Broker broker;
  std::unique_ptr<mqtt_test::Client> publisher;
  HandOff handOff{QtEventLoopPoster()};
  QTimer tick;
  explicit Setting(bool tcpNoDelay) : broker(tcpNoDelay) {
    if (broker.ready()) publisher = std::make_unique<mqtt_test::Client>(broker.plainPort, "bench-publisher");
    tick.start(5);
  }
  bool ready() const { return publisher && publisher->connected(); }
};

void BM_MqttColorLatency(benchmark::State& state) {
  Setting s(state.range(1) != 0);
  if (!s.ready()) return state.SkipWithError("no broker (mosquitto, openssl)");
  MqttBenchBoard b(0, s.broker.plainPort, s.handOff, state.range(0) != 0);
  if (!WaitFor([&] { return b.online(); })) return state.SkipWithError("the board did not connect");
  // Subscribed once "online" is out; a round trip of the publisher's own makes sure.
  s.publisher->Subscribe("ledboard/bench-0/status");
  if (!WaitFor([&] { return s.publisher->Last("ledboard/bench-0/status") == "online"; })) {
    return state.SkipWithError("no online status");
  }
  std::vector<double> millis;
  int32_t value = 0;
  for (auto _ : state) {
    ++value;  // a new value each time: an equal one would change nothing
    const Clock::time_point start = Clock::now();
    s.publisher->Publish("ledboard/bench-0/color", std::to_string(value));
    if (!WaitFor([&] { return b.board().colorIndex() == value; })) {
      return state.SkipWithError("a command was lost");
    }
    // The profile is written on the client's command thread right after the change.
    while (b.profile().lastColor() != value) std::this_thread::yield();
    const double ms = MillisSince(start);
    millis.push_back(ms);
    state.SetIterationTime(ms / 1e3);
  }
  ReportLatency(state, millis);
}
BENCHMARK(BM_MqttColorLatency)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(500)->UseManualTime()->Unit(benchmark::kMillisecond);

// The time from a change to the board's <topic>/state showing it, at the
// publisher: a UDP datagram (0), the settings dialog's OK (1), an MQTT command
// (2); the broker with set_tcp_nodelay off (0) or on (1).
void BM_StateAfterChange(benchmark::State& state) {
  const int source = static_cast<int>(state.range(0));
  Setting s(state.range(1) != 0);
  if (!s.ready()) return state.SkipWithError("no broker (mosquitto, openssl)");
  MqttBenchBoard b(0, s.broker.plainPort, s.handOff, false);
  if (!WaitFor([&] { return b.online() && b.udpPort() != 0; })) {
    return state.SkipWithError("the board did not connect");
  }
  // The state is watched by a client of its own: the publisher then sends no
  // acknowledgements of its own, which Nagle's algorithm would make the next
  // command wait behind.
  const std::string stateTopic = "ledboard/bench-0/state";
  mqtt_test::Client watcher(s.broker.plainPort, "bench-watcher");
  if (!WaitFor([&] { return watcher.connected(); }) || !watcher.Subscribe(stateTopic)) {
    return state.SkipWithError("the watcher did not connect");
  }
  const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(b.udpPort());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<double> millis;
  int32_t value = 0;
  for (auto _ : state) {
    value = value % 6 + 1;  // a new value each time: an equal one would change nothing
    const std::string shows = "\"color\":" + std::to_string(value) + ",";
    const Clock::time_point start = Clock::now();
    if (source == 0) {
      const std::string datagram = "<color>" + std::to_string(value);
      ::sendto(udp, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    } else if (source == 1) {
      SettingsValues shown;
      shown.m_nColor = b.board().colorIndex();
      SettingsValues chosen = shown;
      chosen.m_nColor = value;
      b.board().ApplyDialogValues(shown, chosen);
    } else {
      s.publisher->Publish("ledboard/bench-0/color", std::to_string(value));
    }
    if (!WaitFor([&] {
          const std::optional<std::string> last = watcher.Last(stateTopic);
          return last && last->find(shows) != std::string::npos;
        })) {
      ::close(udp);
      return state.SkipWithError("no state came");
    }
    const double ms = MillisSince(start);
    millis.push_back(ms);
    state.SetIterationTime(ms / 1e3);
    // Untimed: the link's budget of states has room again, so that each change
    // is measured as one alone, not as part of a storm, whose states are paced.
    const Clock::time_point rested = Clock::now() + MqttLink::kStateInterval;
    WaitFor([&] { return Clock::now() >= rested; });
  }
  ::close(udp);
  ReportLatency(state, millis);
}
BENCHMARK(BM_StateAfterChange)->ArgsProduct({{0, 1, 2}, {0, 1}})->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MqttFleetGroupMessage(benchmark::State& state) {
  const int fleet = static_cast<int>(state.range(0));
  Setting s(state.range(1) != 0);
  if (!s.ready()) return state.SkipWithError("no broker (mosquitto, openssl)");
  std::vector<std::unique_ptr<MqttBenchBoard>> boards;
  for (int n = 0; n < fleet; ++n) {
    boards.push_back(std::make_unique<MqttBenchBoard>(n, s.broker.plainPort, s.handOff, false));
  }
  s.publisher->Subscribe("ledboard/+/status");
  auto allOnline = [&] {
    for (int n = 0; n < fleet; ++n) {
      if (!boards[n]->online() ||
          s.publisher->Last("ledboard/bench-" + std::to_string(n) + "/status") != "online") {
        return false;
      }
    }
    return true;
  };
  if (!WaitFor(allOnline, std::chrono::seconds(30))) return state.SkipWithError("not every board connected");
  std::vector<double> millis;
  int turn = 0;
  for (auto _ : state) {
    const std::string message = "Fleet message " + std::to_string(++turn);
    const Clock::time_point start = Clock::now();
    s.publisher->Publish("ledboard/all/message", message);
    if (!WaitFor([&] {
          return std::all_of(boards.begin(), boards.end(),
                             [&](const auto& b) { return b->board().comment() == message; });
        })) {
      return state.SkipWithError("a board did not take the message");
    }
    const double ms = MillisSince(start);
    millis.push_back(ms);
    state.SetIterationTime(ms / 1e3);
  }
  ReportLatency(state, millis);
}
BENCHMARK(BM_MqttFleetGroupMessage)->ArgsProduct({{50}, {0, 1}})->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
