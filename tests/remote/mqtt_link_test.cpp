// The board's MQTT client against a real Mosquitto broker on loopback: commands
// under the base and the group topic, retained commands at start, the state
// after changes from every source, availability and the last will, discovery,
// and a broker that is down, silent, restarted or refusing the login, none of
// which may hold up the board or its UDP receiver.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "remote/mqtt_board.h"
#include "settings/ini_profile.h"
#include "settings/profile_entries.h"
#include "tests/remote/receiving_board.h"
#include "tests/support/board_fixture.h"
#include "tests/support/mqtt_broker.h"
#include "tests/tools/run_program.h"

namespace {

namespace pe = profile_entry;
using namespace std::chrono_literals;
using mqtt_test::Broker;
using mqtt_test::Client;

constexpr char kTopic[] = "ledboard/test-board";
constexpr char kGroup[] = "ledboard/all";

std::string Sub(const std::string& base, const std::string& level) { return base + "/" + level; }

QJsonObject Json(const std::optional<std::string>& text) {
  if (!text) return {};
  return QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
}

// The report lines of a link, from whatever thread writes them.
class Reports {
 public:
  ReportSink sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  size_t count() const { return lines().size(); }
  std::string all() const {
    std::string text;
    for (const std::string& line : lines()) text += line + "\n";
    return text;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A loopback TCP port that takes connections and never says a word: a broker
// that hangs. With closeAtOnce, each connection is accepted and closed, and the
// times of the attempts are kept.
class SilentListener {
 public:
  explicit SilentListener(bool closeAtOnce = false) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = LoopbackSocket::Loopback(0);
    socklen_t size = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
    if (closeAtOnce) thread_ = std::thread([this] { AcceptAndClose(); });
  }
  ~SilentListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  std::vector<std::chrono::steady_clock::time_point> attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
  }

  uint16_t port = 0;

 private:
  void AcceptAndClose() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      {
        std::lock_guard lock(mutex_);
        attempts_.push_back(std::chrono::steady_clock::now());
      }
      ::close(c);
    }
  }

  int fd_ = -1;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> attempts_;  // guarded by mutex_
  std::thread thread_;
};

class MqttBoard : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker.ready()) << "mosquitto, mosquitto_passwd and openssl are needed\n" << broker.Log();
    ASSERT_TRUE(observer) << "the test's own client did not connect and subscribe\n" << broker.Log();
  }

  void TearDown() override {
    // The link's command thread may wait on a hand-off: free it, then stop the link.
    if (receiving.board != nullptr) receiving.board->StopWorkers();
    link.reset();
  }

  // The [MQTT] section of a board on the broker's plain listener.
  void Section(const std::string& url, const std::string& group = kGroup) {
    MemoryProfile& p = receiving.fixture.profile;
    p.Set("MQTT", "url", url);
    p.Set("MQTT", "topic", std::string(kTopic));
    p.Set("MQTT", "group", group);
    p.Set("MQTT", "client_id", std::string("board-under-test"));
  }
  std::string PlainUrl() const { return "mqtt://127.0.0.1:" + std::to_string(broker.plainPort); }

  // Stops the link while the board runs on: the link's command thread may be
  // waiting for a hand-off, which this thread's event loop must run meanwhile.
  void StopLink() {
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
      link.reset();
      stopped = true;
    });
    PumpUntil([&] { return stopped.load(); });
    stopper.join();
  }

  // Starts the link from the profile's section.
  void StartLink(ReportSink sink = ReportSink()) {
    link = MakeBoardMqtt(board(), ReadMqttEntries(profile()), "test profile", sink ? sink : reports.sink(),
                         std::make_shared<ProfileTakenCommands>(profile()));
    if (link) link->Start();
  }

  // Runs the board's event loop until the board's client has said "online",
  // which it does after subscribing: a command published after that reaches it.
  bool WaitOnline(std::chrono::milliseconds timeout = 10s) {
    return PumpUntil([&] { return link && link->Connected(); }, timeout) &&
           PumpFor(Sub(kTopic, "status"), "online", timeout);
  }
  // Runs the board's event loop until observer's last payload on topic is payload.
  bool PumpFor(const std::string& topic, const std::string& payload,
               std::chrono::milliseconds timeout = 10s) {
    return PumpUntil([&] { return observer->Last(topic) == payload; }, timeout);
  }
  // Runs the board's event loop until the state that the observer holds passes check.
  bool PumpForState(const std::function<bool(const QJsonObject&)>& check,
                    std::chrono::milliseconds timeout = 10s) {
    return PumpUntil([&] { return check(Json(observer->Last(Sub(kTopic, "state")))); }, timeout);
  }

  CBoard& board() { return *receiving.board; }
  MemoryProfile& profile() { return receiving.fixture.profile; }
  std::vector<MemoryProfile::Value> Writes(const char* entry) { return WritesOf(profile(), entry); }

  Broker broker;
  ReceivingBoard receiving;
  Reports reports;
  // Only on a broker of this test's own: without one, its port may be another's.
  std::unique_ptr<Client> observer = [this]() -> std::unique_ptr<Client> {
    if (!broker.ready()) return nullptr;
    auto c = std::make_unique<Client>(broker.plainPort, "observer");
    if (!c->connected() || !c->Subscribe(std::string(kTopic) + "/#") ||
        !c->Subscribe("homeassistant/#")) {
      return nullptr;
    }
    return c;
  }();
  std::unique_ptr<MqttLink> link;
};

TEST_F(MqttBoard, EachCommandAppliesOnTheBaseAndTheGroupTopic) {
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();

  struct Case {
    const char* level;
    std::string payload;
    int32_t color;
    uint16_t speed;
    std::string message;  // as the board holds it, code page 932
  };
  // Each case on the base topic, then a changed value on the group topic.
  const std::vector<Case> cases = {
      {"color", "3", 3, 50, pe::kDefaultComment},
      {"color", "magenta", 4, 50, pe::kDefaultComment},
      {"speed", " 12\n", 4, 12, pe::kDefaultComment},
      {"speed", "65535", 4, 65535, pe::kDefaultComment},
      {"message", "\xE9\x9B\xBB\xE5\x85\x89 board", 4, 65535, "\x93\x64\x8C\xF5 board"},
      {"command", "<color>6", 6, 65535, "\x93\x64\x8C\xF5 board"},
      {"command", "<comme>line 1\nline 2", 6, 65535, "line 1\nline 2"},
      {"command", "<speed>70000", 6, 4464, "line 1\nline 2"},
  };
  int published = 0;
  for (const std::string& base : {std::string(kTopic), std::string(kGroup)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(base + "/" + c.level + " " + c.payload);
      // The group round starts from other values, so that every command changes something.
      if (base == kGroup && published == static_cast<int>(cases.size())) {
        ASSERT_TRUE(observer->Publish(Sub(kTopic, "command"), "<color>0"));
        ASSERT_TRUE(observer->Publish(Sub(kTopic, "speed"), "50"));
        ASSERT_TRUE(observer->Publish(Sub(kTopic, "message"), pe::kDefaultComment));
        ASSERT_TRUE(PumpUntil([&] {
          return board().colorIndex() == 0 && board().speed() == 50 &&
                 board().comment() == pe::kDefaultComment;
        }));
      }
      ASSERT_TRUE(observer->Publish(Sub(base, c.level), c.payload));
      ++published;
      EXPECT_TRUE(PumpUntil([&] {
        return board().colorIndex() == c.color && board().speed() == c.speed &&
               board().comment() == c.message;
      })) << board().colorIndex() << " " << board().speed() << " " << board().comment();
      // The profile comes to hold what the board holds, as after a datagram (an
      // entry not written yet reads as the default the board started with).
      EXPECT_TRUE(PumpUntil([&] {
        return profile().GetProfileInt(pe::kDataSection, pe::kColor, pe::kDefaultColor) == c.color &&
               profile().GetProfileInt(pe::kDataSection, pe::kSpeed, pe::kDefaultSpeed) == c.speed &&
               profile().GetProfileString(pe::kDataSection, pe::kComment, pe::kDefaultComment) == c.message;
      }));
      EXPECT_TRUE(PumpForState([&](const QJsonObject& s) {
        return s["color"].toInt() == c.color && s["speed"].toInt() == c.speed &&
               s["message"].toString().toStdString() == MessageAsUtf8(c.message);
      })) << observer->Last(Sub(kTopic, "state")).value_or("no state");
    }
  }
}

TEST_F(MqttBoard, CommandsAreTakenWhileAFontWarningIsOpen) {
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();
  // The display font lacks "W"; should the warning stay, a font that has it is picked.
  receiving.fixture.glyphs.state.missingByFace[board().logFont().lfFaceName] = {'W'};
  LOGFONT other = board().logFont();
  SetFaceName(other, "other", 5);
  receiving.fixture.requests.fontAnswers.push_back(other);
  bool asked = false, colourTaken = false;
  receiving.fixture.requests.duringWarning = [&] {
    if (std::exchange(asked, true)) return;
    EXPECT_TRUE(observer->Publish(Sub(kTopic, "color"), "5"));
    colourTaken = PumpUntil([&] { return board().colorIndex() == 5; }, 5s);
    // A message that the font draws ends the warning.
    EXPECT_TRUE(observer->Publish(Sub(kTopic, "message"), "fits"));
    PumpUntil([&] { return receiving.fixture.requests.fontRequestsEnded == 1; }, 5s);
  };
  receiving.fixture.SetMessage("W");
  EXPECT_TRUE(asked);
  EXPECT_TRUE(colourTaken);
  EXPECT_EQ(board().comment(), "fits");
  EXPECT_EQ(receiving.fixture.requests.warnings.size(), 1u);
}

TEST_F(MqttBoard, RetainedCommandsAreTakenAtStartAndEqualValuesWriteNothing) {
  // Retained before the board starts: a message, and a colour equal to the board's.
  ASSERT_TRUE(observer->Publish(Sub(kGroup, "message"), "retained \xE2\x98\x85", true));
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "color"), "0", true));
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "speed"), "50", true));
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(PumpUntil([&] {
    return board().comment() == "retained \x81\x9A" && !Writes(pe::kComment).empty();
  })) << reports.all();
  EXPECT_EQ(Writes(pe::kComment), std::vector<MemoryProfile::Value>{std::string("retained \x81\x9A")});
  EXPECT_TRUE(Writes(pe::kColor).empty());
  EXPECT_TRUE(Writes(pe::kSpeed).empty());
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) { return s["message"] == "retained \u2605"; }));

  // A reconnect brings the retained commands again; they change nothing now.
  StopLink();
  StartLink();
  ASSERT_TRUE(WaitOnline());
  PumpUntil([] { return false; }, 500ms);
  EXPECT_EQ(Writes(pe::kComment).size(), 1u);
  EXPECT_TRUE(Writes(pe::kColor).empty());
}

// A retained command changes the board once: what the broker hands over again
// at a reconnect or a restart is not taken again, unless it is new; the board's
// own topic wins over the group; the state follows once, after them.
TEST_F(MqttBoard, ARetainedCommandChangesTheBoardOnce) {
  const std::string state = Sub(kTopic, "state");
  ASSERT_TRUE(observer->Publish(Sub(kGroup, "message"), "group at 09:00", true));
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "message"), "own at 10:00", true));
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "color"), "3", true));
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) { return s["message"] == "own at 10:00" && s["color"] == 3; }))
      << observer->Last(state).value_or("no state") << reports.all();
  EXPECT_EQ(observer->Received(state), 1);  // not before the retained commands as well
  EXPECT_EQ(board().comment(), "own at 10:00");

  // Newer changes: a message by UDP, a colour published without retain (as Node-RED does).
  ASSERT_TRUE(receiving.WaitBound());
  ASSERT_TRUE(receiving.Send("<comme>by udp"));
  ASSERT_TRUE(PumpUntil([&] { return board().comment() == "by udp"; }));
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "color"), "5"));
  ASSERT_TRUE(PumpUntil([&] { return board().colorIndex() == 5; }));

  // A new link (as after a restart: it knows only what the profile holds) gets
  // the old retained commands again, and they change nothing.
  auto restart = [&] {
    StopLink();
    const int before = observer->Received(state);
    StartLink();
    return PumpUntil([&] { return observer->Received(state) > before; });
  };
  ASSERT_TRUE(restart()) << reports.all();
  EXPECT_EQ(board().comment(), "by udp");
  EXPECT_EQ(board().colorIndex(), 5);

  // Published while the board was away: new, so taken.
  StopLink();
  ASSERT_TRUE(observer->Publish(Sub(kGroup, "message"), "group while away", true));
  const int before = observer->Received(state);
  StartLink();
  ASSERT_TRUE(PumpUntil([&] { return observer->Received(state) > before; }));
  EXPECT_EQ(board().comment(), "group while away");
  EXPECT_EQ(board().colorIndex(), 5);
  ASSERT_TRUE(restart());
  EXPECT_EQ(board().comment(), "group while away");

  // Each retained command was written once, the group's 09:00 never.
  EXPECT_EQ(Writes(pe::kComment), (std::vector<MemoryProfile::Value>{std::string("own at 10:00"), std::string("by udp"),
                                                                      std::string("group while away")}));
  EXPECT_EQ(Writes(pe::kColor), (std::vector<MemoryProfile::Value>{int32_t{3}, int32_t{5}}));
  EXPECT_FALSE(profile().GetProfileString("MQTTTaken", "message", "").empty());
  EXPECT_FALSE(profile().GetProfileString("MQTTTaken", "group_message", "").empty());
}

// A burst of commands faster than the board takes them: only the newest
// waiting one of each topic is applied, a datagram that came after them is not
// undone by them, and the drop is said once.
TEST_F(MqttBoard, ABurstKeepsOnlyTheNewestCommandOfEachTopic) {
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();
  ASSERT_TRUE(receiving.WaitBound());
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) { return s.contains("message"); }));
  // Without this thread's event loop the board takes nothing meanwhile: the
  // burst waits in the link until another subscriber has all of it.
  Client echo(broker.plainPort, "echo");
  ASSERT_TRUE(echo.Subscribe(Sub(kTopic, "speed")));
  constexpr int kBurst = 500;  // within what the broker queues for one client (1000)
  for (int i = 1; i <= kBurst; ++i) {
    ASSERT_TRUE(observer->Publish(Sub(kTopic, "message"), "burst " + std::to_string(i)));
  }
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "speed"), "7"));
  ASSERT_TRUE(echo.WaitFor(Sub(kTopic, "speed"), "7", 10s));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (link->MessagesReceived() < kBurst + 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(link->MessagesReceived(), kBurst + 1u);
  // A datagram after all of them: newer than every waiting MQTT message.
  ASSERT_TRUE(receiving.Send("<comme>by udp"));
  ASSERT_TRUE(PumpUntil([&] { return reports.count() == 1; })) << reports.all();
  ASSERT_TRUE(PumpUntil([&] { return board().comment() == "by udp" && board().speed() == 7; }))
      << board().comment() << " " << board().speed();
  // The one taken before the board stalled, and the datagram's: the waiting
  // newest message was older than the datagram. (Should the link have handed
  // it over just before the datagram came, the datagram's message is put back
  // after it: two writes more.)
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) { return s["speed"] == 7 && s["message"] == "by udp"; }));
  const std::vector<MemoryProfile::Value> writes = Writes(pe::kComment);
  ASSERT_GE(writes.size(), 2u);
  EXPECT_LE(writes.size(), 4u);
  EXPECT_EQ(std::get<std::string>(writes[0]).rfind("burst ", 0), 0u);
  EXPECT_EQ(writes.back(), MemoryProfile::Value(std::string("by udp")));
  EXPECT_NE(reports.lines()[0].find("newest"), std::string::npos) << reports.all();
  // A payload far above what a command needs is refused, and not kept whole.
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "color"), std::string(16 << 20, '1')));
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) { return s["rejected"].toString().contains("longer than 64 bytes"); }));
}

// Bursts of different settings, published at QoS 1 without waiting for the
// acknowledgements while the board takes nothing: every setting named in a
// burst ends with its last value, whichever topic or key of set named it, and
// in the profile too. (Home Assistant turns a light on as the first burst does.)
TEST_F(MqttBoard, ABurstOfDifferentSettingsEndsWithTheLastValueOfEach) {
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) { return s.contains("message"); }));
  struct Ending {
    int32_t color;
    uint16_t speed;
    std::string message;
    bool paused, lit;
    int32_t brightness;
  };
  struct Burst {
    const char* what;
    std::vector<std::pair<const char*, std::string>> commands;  // level and payload
    Ending ending;
  };
  const Burst bursts[] = {
      {"dark, then Home Assistant's light on at a brightness",
       {{"set", R"({"on":false})"}, {"set", R"({"brightness":37})"}, {"set", R"({"on":true})"}},
       {0, 50, pe::kDefaultComment, false, true, 37}},
      {"keys of set and tags of command between other topics",
       {{"set", R"({"brightness":20})"},
        {"command", "<color>4"},
        {"set", R"({"on":false})"},
        {"command", "<speed>20"},
        {"speed", "30"},
        {"set", R"({"paused":true})"},
        {"command", "<comme>by datagram"},
        {"set", R"({"color":"cyan","brightness":64})"},
        {"message", "last message"},
        {"set", R"({"speed":"x"})"}},  // refused: changes nothing
       {5, 30, "last message", true, false, 64}},
      {"one topic's values over another's, in both orders",
       {{"color", "1"}, {"set", R"({"color":2,"on":true})"}, {"command", "<color>3"}, {"set", R"({"paused":false})"},
        {"set", R"({"speed":5})"}, {"command", "<speed>6"}, {"set", R"({"message":"from set"})"}},
       {3, 6, "from set", false, true, 64}},
  };
  for (const Burst& burst : bursts) {
    SCOPED_TRACE(burst.what);
    const uint64_t before = link->MessagesReceived();
    // This thread's event loop does not run meanwhile: the board takes at most
    // the first command, and the rest wait in the link.
    for (const auto& [level, payload] : burst.commands) ASSERT_TRUE(observer->Publish(Sub(kTopic, level), payload));
    ASSERT_TRUE(WaitWithoutPumping([&] { return link->MessagesReceived() == before + burst.commands.size(); }, 10s))
        << link->MessagesReceived() - before;
    const Ending& e = burst.ending;
    EXPECT_TRUE(PumpForState([&](const QJsonObject& s) {
      return s["color"] == e.color && s["speed"] == e.speed && s["message"].toString().toStdString() == e.message &&
             s["paused"] == e.paused && s["on"] == e.lit && s["brightness"] == e.brightness;
    })) << observer->Last(Sub(kTopic, "state")).value_or("no state");
    EXPECT_EQ(board().colorIndex(), e.color);
    EXPECT_EQ(board().speed(), e.speed);
    EXPECT_EQ(board().comment(), e.message);
    EXPECT_EQ(board().paused(), e.paused);
    EXPECT_EQ(board().lit(), e.lit);
    EXPECT_EQ(board().brightness(), e.brightness);
    EXPECT_TRUE(PumpUntil([&] {
      return profile().GetProfileInt(pe::kDataSection, pe::kColor, pe::kDefaultColor) == e.color &&
             profile().GetProfileInt(pe::kDataSection, pe::kSpeed, pe::kDefaultSpeed) == e.speed &&
             profile().GetProfileString(pe::kDataSection, pe::kComment, pe::kDefaultComment) == e.message &&
             profile().GetProfileInt(pe::kDataSection, pe::kLit, 1) == (e.lit ? 1 : 0) &&
             profile().GetProfileInt(pe::kDataSection, pe::kBrightness, 100) == e.brightness;
    }));
  }
}

// A storm of commands, each applied as it comes: the states go out within the
// link's budget (a burst, then one an interval), and the last one always.
TEST_F(MqttBoard, AStormOfChangesPublishesStatesWithinTheBudgetAndTheLastOne) {
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();
  const std::string state = Sub(kTopic, "state");
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) { return s.contains("message"); }));
  const int before = observer->Received(state);
  constexpr int kStorm = 300;
  const auto start = std::chrono::steady_clock::now();
  for (int speed = 1; speed <= kStorm; ++speed) {
    ASSERT_TRUE(observer->Publish(Sub(kTopic, "speed"), std::to_string(speed)));
    ASSERT_TRUE(PumpUntil([&] { return board().speed() == speed; })) << speed;
  }
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) { return s["speed"] == kStorm; }))
      << observer->Last(state).value_or("no state");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const int states = observer->Received(state) - before;
  EXPECT_LE(states, MqttLink::kStateBurst + elapsed / MqttLink::kStateInterval + 1)
      << states << " states in " << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";
  EXPECT_EQ(Writes(pe::kSpeed).back(), MemoryProfile::Value(int32_t{kStorm}));
  // A change after the storm, once the budget has room again, goes at once: no state is left behind.
  PumpUntil([] { return false; }, MqttLink::kStateInterval * (MqttLink::kStateBurst + 1));
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "color"), "2"));
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) { return s["color"] == 2 && s["speed"] == kStorm; }));
}

// Command topics whose one SUBSCRIBE would pass the broker's packet limit
// (which the library then does not send) are subscribed to one by one.
TEST_F(MqttBoard, CommandTopicsLongerTogetherThanThePacketLimitAreSubscribedToOneByOne) {
  Broker limited(false, "max_packet_size 300\n");
  ASSERT_TRUE(limited.ready()) << limited.Log();
  const std::string topic = "ledboard/" + std::string(60, 'b');
  Client watcher(limited.plainPort, "watcher");
  ASSERT_TRUE(watcher.Subscribe(topic + "/status"));
  Section("mqtt://127.0.0.1:" + std::to_string(limited.plainPort));
  profile().Set("MQTT", "topic", topic);
  StartLink();
  ASSERT_TRUE(PumpUntil([&] { return watcher.Last(Sub(topic, "status")) == "online"; })) << reports.all();
  int32_t color = 0;
  for (const std::string& base : {topic, std::string(kGroup)}) {
    ++color;
    ASSERT_TRUE(watcher.Publish(Sub(base, "color"), std::to_string(color)));
    EXPECT_TRUE(PumpUntil([&] { return board().colorIndex() == color; })) << base << "\n" << reports.all();
  }
  for (const std::string& line : reports.lines()) EXPECT_EQ(line.find("subscription"), std::string::npos) << line;
}

// A broker with limits of its own: the link keeps its connection, says once
// what the broker would not take, keeps the state within the broker's limit,
// and uses the keep-alive time that the profile gives.
TEST_F(MqttBoard, ABrokerWithLimitsKeepsTheLinkAndTheStateWithinThem) {
  struct Case {
    const char* what;
    std::string settings;
    bool discoveryFits;
    const char* stateReason;  // part of the report on the state
  };
  const Case cases[] = {
      // The broker tells its packet limit (MQTT 5); each configuration is larger.
      {"a packet limit", "max_packet_size 500\nmax_keepalive 10\n", false, "packet limit"},
      // The broker refuses the publish in its acknowledgement.
      {"a message size limit", "message_size_limit 1000\nmax_keepalive 10\n", true, "Packet too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Broker limited(false, c.settings);
    ASSERT_TRUE(limited.ready()) << limited.Log();
    Client watcher(limited.plainPort, "watcher");
    ASSERT_TRUE(watcher.Subscribe(std::string(kTopic) + "/#"));
    Reports caseReports;
    Section("mqtt://127.0.0.1:" + std::to_string(limited.plainPort));
    profile().Set("MQTT", "keepalive", std::string("10"));
    StartLink(caseReports.sink());
    ASSERT_TRUE(PumpUntil([&] { return watcher.Last(Sub(kTopic, "state")).has_value(); })) << caseReports.all();
    const size_t discoveryReports = c.discoveryFits ? 0 : DiscoveryConfigs(link->settings()).size();
    ASSERT_TRUE(PumpUntil([&] { return caseReports.count() >= discoveryReports; })) << caseReports.all();
    for (const std::string& line : caseReports.lines()) {
      EXPECT_NE(line.find("homeassistant/"), std::string::npos) << line;
      EXPECT_NE(line.find("packet limit"), std::string::npos) << line;
    }
    // A message of 1,200 bytes: on the board, and in the state cut to 255 characters.
    ASSERT_TRUE(receiving.WaitBound());
    const std::string long1200(1200, 'x');
    ASSERT_TRUE(receiving.Send("<comme>" + long1200));
    ASSERT_TRUE(PumpUntil([&] { return board().comment() == long1200; }));
    EXPECT_TRUE(PumpUntil([&] {
      const QJsonObject s = Json(watcher.Last(Sub(kTopic, "state")));
      return s["message"].toString() == QString(255, 'x') && s["message_cut"] == true;
    })) << watcher.Last(Sub(kTopic, "state")).value_or("no state") << caseReports.all();
    // Said once, for the state; the connection held all along.
    ASSERT_TRUE(PumpUntil([&] { return caseReports.count() == discoveryReports + 1; })) << caseReports.all();
    const std::string stateLine = caseReports.lines().back();
    EXPECT_NE(stateLine.find(Sub(kTopic, "state")), std::string::npos) << stateLine;
    EXPECT_NE(stateLine.find(c.stateReason), std::string::npos) << stateLine;
    ASSERT_TRUE(receiving.Send("<comme>" + std::string(1300, 'y')));
    EXPECT_TRUE(PumpUntil([&] {
      return Json(watcher.Last(Sub(kTopic, "state")))["message"].toString() == QString(255, 'y');
    }));
    ASSERT_TRUE(watcher.Publish(Sub(kTopic, "color"), "4"));
    EXPECT_TRUE(PumpUntil([&] { return board().colorIndex() == 4; }));
    EXPECT_EQ(caseReports.count(), discoveryReports + 1) << caseReports.all();
    EXPECT_EQ(watcher.Received(Sub(kTopic, "status")), 1) << limited.Log();
    // The profile's keep-alive, which the broker's 10 s limit takes.
    EXPECT_NE(limited.Log().find("as board-under-test (p5, c1, k10)"), std::string::npos) << limited.Log();
    StopLink();
    ASSERT_TRUE(receiving.Send("<comme>short again"));
    ASSERT_TRUE(PumpUntil([&] { return board().comment() == "short again"; }));
  }
}

// A broker whose limit even the state cut to 255 characters passes (a small
// packet limit, a small message limit, a message of characters that take three
// bytes each): the message is cut further until the state fits, so that the
// broker keeps no stale state.
TEST_F(MqttBoard, AStateTooLargeEvenCutIsCutFurtherUntilItFits) {
  const struct {
    const char* what;
    const char* settings;
  } cases[] = {
      {"a packet limit", "max_packet_size 420\n"},
      {"a message size limit", "message_size_limit 330\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Broker limited(false, c.settings);
    ASSERT_TRUE(limited.ready()) << limited.Log();
    Client watcher(limited.plainPort, "watcher");
    ASSERT_TRUE(watcher.Subscribe(Sub(kTopic, "state")));
    Reports caseReports;
    Section("mqtt://127.0.0.1:" + std::to_string(limited.plainPort));
    profile().Set("MQTT", "discovery", std::string("false"));
    StartLink(caseReports.sink());
    ASSERT_TRUE(PumpUntil([&] { return watcher.Last(Sub(kTopic, "state")).has_value(); })) << caseReports.all();
    ASSERT_TRUE(receiving.WaitBound());
    auto shown = [&] { return Json(watcher.Last(Sub(kTopic, "state")))["message"].toString(); };
    // Each message too long for the limit in 255 characters: its beginning, shorter.
    std::string kanji;
    for (int i = 0; i < 600; ++i) kanji += "\x8a\xbf";
    const struct {
      std::string datagram;
      QChar shows;  // each character of the message in the state
    } messages[] = {{std::string(1200, 'x'), u'x'}, {std::string(1000, 'y'), u'y'}, {kanji, u'\u6F22'}};
    for (const auto& message : messages) {
      ASSERT_TRUE(receiving.Send("<comme>" + message.datagram));
      EXPECT_TRUE(PumpUntil([&] {
        const QString m = shown();
        return !m.isEmpty() && m == QString(m.size(), message.shows);
      })) << watcher.Last(Sub(kTopic, "state")).value_or("no state") << caseReports.all();
      EXPECT_LT(shown().size(), 255);
      EXPECT_EQ(Json(watcher.Last(Sub(kTopic, "state")))["message_cut"], true);
    }
    // Said once.
    EXPECT_EQ(caseReports.count(), 1u) << caseReports.all();
    StopLink();
  }
}

// A broker that allows no QoS above 0 refuses a will at QoS 1 (MQTT 5 says
// so in the CONNACK): the board connects again at once at QoS 0, and works.
TEST_F(MqttBoard, ABrokerLimitedToQos0IsUsedAtQos0) {
  Broker limited(false, {}, "max_qos 0\n");
  ASSERT_TRUE(limited.ready()) << limited.Log();
  Client watcher(limited.plainPort, "watcher", 0);
  ASSERT_TRUE(watcher.Subscribe(std::string(kTopic) + "/#")) << limited.Log();
  Section("mqtt://127.0.0.1:" + std::to_string(limited.plainPort));
  StartLink();
  ASSERT_TRUE(PumpUntil([&] { return watcher.Last(Sub(kTopic, "status")) == "online"; })) << reports.all();
  ASSERT_TRUE(PumpUntil([&] { return watcher.Last(Sub(kTopic, "state")).has_value(); })) << reports.all();
  ASSERT_TRUE(watcher.Publish(Sub(kTopic, "color"), "4"));
  EXPECT_TRUE(PumpUntil([&] { return board().colorIndex() == 4; })) << limited.Log();
  EXPECT_TRUE(PumpUntil([&] { return Json(watcher.Last(Sub(kTopic, "state")))["color"] == 4; }));
  // One connection, held: no publish above the broker's QoS ended it.
  EXPECT_EQ(watcher.Received(Sub(kTopic, "status")), 1) << limited.Log();
  EXPECT_EQ(reports.count(), 0u) << reports.all();
  // A clean stop says "offline" at QoS 0 too.
  StopLink();
  EXPECT_TRUE(PumpUntil([&] { return watcher.Last(Sub(kTopic, "status")) == "offline"; }));
}

// Two links with one client id push each other off the broker right after it
// takes them (Mosquitto 2.0.11 closes the older connection without a reason):
// each says once that the connection was lost and that another client may use
// its id, and tries again ever more slowly instead of every second.
TEST_F(MqttBoard, ALinkDroppedRightAfterItConnectsBacksOffAndSaysSoOnce) {
  MqttSettings s;
  s.host = "127.0.0.1";
  s.port = broker.plainPort;
  s.topic = kTopic;
  s.clientId = "one-id-for-two";
  Reports first, second;
  MqttLink a(s, [](const RemoteCommand&) {}, BoardView{}, first.sink());
  MqttLink b(s, [](const RemoteCommand&) {}, BoardView{}, second.sink());
  auto connections = [&] {
    const std::string log = broker.Log();
    size_t count = 0;
    for (size_t at = log.find("as one-id-for-two"); at != std::string::npos; at = log.find("as one-id-for-two", at + 1)) {
      ++count;
    }
    return count;
  };
  const auto start = std::chrono::steady_clock::now();
  a.Start();
  b.Start();
  // Each link's connections after the first come after 1 s, 2 s, 4 s ...:
  // seven of them take at least 3 s; at a fixed 1 s they would take under 3.
  ASSERT_TRUE(PumpUntil([&] { return connections() >= 7; }, 20s)) << broker.Log();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);
  for (const Reports* r : {&first, &second}) {
    ASSERT_EQ(r->count(), 2u) << r->all();
    const std::string all = r->all();
    EXPECT_NE(all.find("connection lost"), std::string::npos) << all;
    EXPECT_NE(all.find("another client may use this id (one-id-for-two)"), std::string::npos) << all;
  }
}

// A broker that speaks only MQTT 3.1.1 (aedes): the link falls back to it at
// once, takes commands, keeps a retained command to one change, reports the
// state, and says once which subscriptions the broker refused.
TEST_F(MqttBoard, ASecondBrokerThatSpeaksOnly311) {
  mqtt_test::AedesBroker aedes;
  if (!aedes.ready()) GTEST_SKIP() << "Node.js and aedes are needed (scripts/install-deps)";
  Client watcher(aedes.port, "watcher");
  ASSERT_TRUE(watcher.connected());
  ASSERT_TRUE(watcher.Subscribe(std::string(kTopic) + "/#"));
  ASSERT_TRUE(watcher.Publish(Sub(kTopic, "message"), "retained on aedes", true));
  // The group lies where the broker refuses subscriptions.
  Section("mqtt://127.0.0.1:" + std::to_string(aedes.port), std::string(mqtt_test::AedesBroker::kDeniedTopic) + "/all");
  StartLink();
  ASSERT_TRUE(PumpUntil([&] { return link->Connected(); })) << reports.all();
  ASSERT_TRUE(PumpUntil([&] { return board().comment() == "retained on aedes"; })) << reports.all();
  ASSERT_TRUE(PumpUntil([&] {
    return Json(watcher.Last(Sub(kTopic, "state")))["message"] == "retained on aedes";
  })) << watcher.Last(Sub(kTopic, "state")).value_or("no state");
  ASSERT_TRUE(watcher.Publish(Sub(kTopic, "color"), "cyan"));
  EXPECT_TRUE(PumpUntil([&] { return board().colorIndex() == 5; }));
  EXPECT_TRUE(PumpUntil([&] { return Json(watcher.Last(Sub(kTopic, "state")))["color"] == 5; }));
  ASSERT_TRUE(PumpUntil([&] { return reports.count() >= 1; })) << reports.all();
  EXPECT_NE(reports.lines()[0].find("refused the subscription to " + std::string(mqtt_test::AedesBroker::kDeniedTopic) +
                                    "/all/color"),
            std::string::npos)
      << reports.all();
  // A restart: the retained message comes again and changes nothing.
  ASSERT_TRUE(receiving.WaitBound());
  ASSERT_TRUE(receiving.Send("<comme>by udp"));
  ASSERT_TRUE(PumpUntil([&] { return board().comment() == "by udp"; }));
  StopLink();
  const int before = watcher.Received(Sub(kTopic, "state"));
  StartLink();
  ASSERT_TRUE(PumpUntil([&] { return watcher.Received(Sub(kTopic, "state")) > before; }));
  EXPECT_EQ(board().comment(), "by udp");
  // The refused subscription, once for each link.
  EXPECT_TRUE(PumpUntil([&] { return reports.count() == 2; })) << reports.all();
}

// Drops the connection of the client with id on the broker at port, as a
// second client with its id does: the broker closes the first one's.
bool TakeOverClientId(uint16_t port, const std::string& id) {
  mosquitto* intruder = mosquitto_new(id.c_str(), true, nullptr);
  if (intruder == nullptr) return false;
  bool connected = false;
  mosquitto_connect_callback_set(intruder, [](mosquitto* m, void*, int rc) {
    if (rc == 0) mosquitto_disconnect(m);
  });
  if (mosquitto_connect(intruder, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS) {
    // Until the broker has taken the connection and this side has closed it again.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline && mosquitto_loop(intruder, 100, 1) == MOSQ_ERR_SUCCESS) {
    }
    connected = true;
  }
  mosquitto_destroy(intruder);
  return connected;
}

// No reconnect or restart puts an older retained command back over a newer
// change, on a broker of either protocol: under 3.1.1 a retained command
// published while the board is connected comes without the retain flag, and a
// command sent without retain after it (as Home Assistant's select sends it)
// must not make the board forget that the retained one was taken.
TEST_F(MqttBoard, NoReconnectOrRestartUndoesANewerChange) {
  mqtt_test::AedesBroker aedes;
  struct Case {
    const char* what;
    uint16_t port;
  };
  std::vector<Case> cases = {{"MQTT 5 (mosquitto)", broker.plainPort}};
  if (aedes.ready()) cases.push_back({"MQTT 3.1.1 (aedes)", aedes.port});
  ASSERT_TRUE(receiving.WaitBound());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client sender(c.port, "sender");
    ASSERT_TRUE(sender.connected());
    ASSERT_TRUE(sender.Subscribe(std::string(kTopic) + "/#"));
    const std::string state = Sub(kTopic, "state");
    Section("mqtt://127.0.0.1:" + std::to_string(c.port));
    StartLink();
    ASSERT_TRUE(PumpUntil([&] { return link->Connected() && sender.Last(Sub(kTopic, "status")) == "online"; }))
        << reports.all();
    // Once the state that follows a new session's retained commands is out,
    // what the broker handed over has been taken or left.
    auto afterwards = [&](const std::function<void()>& reconnect) {
      const int before = sender.Received(state);
      reconnect();
      return PumpUntil([&] { return sender.Received(state) > before; }, 15s);
    };
    auto dropped = [&] { ASSERT_TRUE(TakeOverClientId(c.port, "board-under-test")); };
    auto restarted = [&] {
      StopLink();
      StartLink();
    };

    ASSERT_TRUE(sender.Publish(Sub(kTopic, "color"), "1", true));
    ASSERT_TRUE(PumpUntil([&] { return board().colorIndex() == 1; }));
    ASSERT_TRUE(sender.Publish(Sub(kTopic, "color"), "3"));
    ASSERT_TRUE(PumpUntil([&] { return board().colorIndex() == 3; }));
    ASSERT_TRUE(afterwards(dropped)) << reports.all();
    EXPECT_EQ(board().colorIndex(), 3);
    ASSERT_TRUE(afterwards(restarted)) << reports.all();
    EXPECT_EQ(board().colorIndex(), 3);

    // A change by UDP, after both.
    ASSERT_TRUE(receiving.Send("<color>4"));
    ASSERT_TRUE(PumpUntil([&] { return board().colorIndex() == 4; }));
    ASSERT_TRUE(afterwards(dropped)) << reports.all();
    EXPECT_EQ(board().colorIndex(), 4);
    ASSERT_TRUE(afterwards(restarted)) << reports.all();
    EXPECT_EQ(board().colorIndex(), 4);

    // One published while the board was away is new, and taken.
    StopLink();
    ASSERT_TRUE(sender.Publish(Sub(kTopic, "color"), "2", true));
    ASSERT_TRUE(afterwards([&] { StartLink(); })) << reports.all();
    EXPECT_EQ(board().colorIndex(), 2);
    StopLink();
    ASSERT_TRUE(sender.Clear(Sub(kTopic, "color")));
    ASSERT_TRUE(receiving.Send("<color>0"));
    ASSERT_TRUE(PumpUntil([&] { return board().colorIndex() == 0; }));
  }
}

// A board whose node id changes (a new client id) removes its old Home
// Assistant configurations, so that no second device drives it; with discovery
// off, it removes its own.
TEST_F(MqttBoard, AChangedNodeIdOrDiscoveryOffRemovesTheOldConfigurations) {
  auto topicsOf = [](const std::string& clientId) {
    return DiscoveryTopics("homeassistant", DiscoveryNodeId(clientId));
  };
  auto restartWith = [&](const std::string& clientId, const std::string& discovery) {
    StopLink();
    Section(PlainUrl());
    profile().Set("MQTT", "client_id", clientId);
    profile().Set("MQTT", "discovery", discovery);
    StartLink();
    return WaitOnline();
  };
  ASSERT_TRUE(restartWith("shop 1", ""));
  for (const std::string& topic : topicsOf("shop 1")) {
    EXPECT_TRUE(PumpUntil([&] { return observer->Last(topic).value_or("").size() > 0; })) << topic;
  }
  ASSERT_TRUE(restartWith("shop-1-new", ""));
  for (const std::string& topic : topicsOf("shop 1")) {
    EXPECT_TRUE(PumpFor(topic, "")) << topic;  // an empty retained message: removed
  }
  for (const std::string& topic : topicsOf("shop-1-new")) {
    EXPECT_TRUE(PumpUntil([&] { return observer->Last(topic).value_or("").size() > 0; })) << topic;
  }
  ASSERT_TRUE(restartWith("shop-1-new", "false"));
  for (const std::string& topic : topicsOf("shop-1-new")) EXPECT_TRUE(PumpFor(topic, "")) << topic;
  // A client that comes later finds none of them.
  Client late(broker.plainPort, "late");
  ASSERT_TRUE(late.Subscribe("homeassistant/#"));
  for (const std::string& id : {std::string("shop 1"), std::string("shop-1-new")}) {
    for (const std::string& topic : topicsOf(id)) EXPECT_EQ(late.Last(topic), std::nullopt) << topic;
  }
}

// A refused value and an empty payload (the deletion of a retained message)
// change nothing and write nothing; a refusal says why on the state topic, and a
// command equal to what the board holds still answers there.
TEST_F(MqttBoard, RefusedValuesAndEmptyPayloadsChangeNothing) {
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "message"), "keep me", true));
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();
  ASSERT_TRUE(PumpUntil([&] { return board().comment() == "keep me"; }));

  const struct {
    const char* level;
    const char* payload;
    const char* reason;
  } refused[] = {
      {"color", "7", "0 to 6"},   {"color", "-1", "0 to 6"},   {"color", "yellow", "0 to 6"},
      {"speed", "fast", "0 to 65535"}, {"speed", "-1", "0 to 65535"}, {"speed", "70000", "0 to 65535"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.level) + " " + c.payload);
    ASSERT_TRUE(observer->Publish(Sub(kGroup, c.level), c.payload));
    EXPECT_TRUE(PumpForState([&](const QJsonObject& s) {
      const QString rejected = s["rejected"].toString();
      return rejected.contains(c.payload) && rejected.contains(c.reason);
    })) << observer->Last(Sub(kTopic, "state")).value_or("no state");
  }
  // Each deletion of a retained command, then a command that shows they were all handled.
  for (const char* level : {"color", "speed", "message"}) {
    ASSERT_TRUE(observer->Clear(Sub(kTopic, level)));
    ASSERT_TRUE(observer->Clear(Sub(kGroup, level)));
  }
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "command"), "<color>2"));
  ASSERT_TRUE(PumpUntil([&] { return board().colorIndex() == 2; }));
  EXPECT_EQ(board().comment(), "keep me");
  EXPECT_EQ(board().speed(), 50);
  EXPECT_EQ(Writes(pe::kComment), std::vector<MemoryProfile::Value>{std::string("keep me")});
  EXPECT_TRUE(Writes(pe::kSpeed).empty());
  EXPECT_EQ(Writes(pe::kColor).size(), 1u);

  // The same colour again: nothing written, and the state answers all the same.
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) { return s["color"] == 2 && !s.contains("rejected"); }));
  const int before = observer->Received(Sub(kTopic, "state"));
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "color"), "orange"));
  EXPECT_TRUE(PumpUntil([&] { return observer->Received(Sub(kTopic, "state")) > before; }));
  EXPECT_EQ(Writes(pe::kColor).size(), 1u);
}

// A command refused before the session's retained commands are all in (here a
// retained one, taken with them) is said by the state that follows them, not
// overwritten by it unseen.
TEST_F(MqttBoard, ARefusalAtStartIsKeptByTheStateThatFollows) {
  const std::string state = Sub(kTopic, "state");
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "color"), "yellow", true));
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "message"), "kept", true));
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) {
    return s["message"] == "kept" && s["rejected"].toString().contains("yellow");
  })) << observer->Last(state).value_or("no state") << reports.all();
  // A change after it: its state is the next one, without the refusal.
  ASSERT_TRUE(receiving.WaitBound());
  ASSERT_TRUE(receiving.Send("<speed>33"));
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) { return s["speed"] == 33 && !s.contains("rejected"); }));
  EXPECT_EQ(observer->Received(state), 2);
}

TEST_F(MqttBoard, StateFollowsUdpTheDialogAndRejectedMessages) {
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline());
  ASSERT_TRUE(receiving.WaitBound());
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) {
    return s["color"] == 0 && s["speed"] == 50 && s["paused"] == false &&
           s["message"] == pe::kDefaultComment;
  })) << observer->Last(Sub(kTopic, "state")).value_or("no state");

  ASSERT_TRUE(receiving.Send("<color>5"));
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) { return s["color"] == 5 && s["color_name"] == "cyan"; }));
  ASSERT_TRUE(receiving.Send("<comme>\x83\x65\x83\x58\x83\x67"));  // テスト
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) { return s["message"] == "\u30C6\u30B9\u30C8"; }));

  // The operator confirms new values in the settings dialog, and the board is paused meanwhile.
  receiving.fixture.requests.settingsDialog = [&](SettingsValues& v) {
    v.m_nSpeed = 7;
    v.m_nColor = 2;
    v.m_strComment = "from the dialog";
    EXPECT_TRUE(PumpForState([](const QJsonObject& s) { return s["paused"] == true; }));
    return true;
  };
  board().Pause();
  board().OpenSettings();
  board().Resume();
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) {
    return s["color"] == 2 && s["speed"] == 7 && s["message"] == "from the dialog" && s["paused"] == false;
  })) << observer->Last(Sub(kTopic, "state")).value_or("no state");

  // A message with no code page 932 form changes nothing and says why on the state topic.
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "message"), "emoji \xF0\x9F\x98\x80"));
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) {
    return s["rejected"].toString().contains("U+1F600") && s["message"] == "from the dialog";
  })) << observer->Last(Sub(kTopic, "state")).value_or("no state");
  EXPECT_EQ(board().comment(), "from the dialog");
}

TEST_F(MqttBoard, AvailabilityAndDiscoveryAreRetained) {
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(PumpFor(Sub(kTopic, "status"), "online")) << reports.all();
  for (const RetainedPublish& config : DiscoveryConfigs(link->settings())) {
    EXPECT_TRUE(PumpFor(config.topic, config.payload)) << config.topic;
    const QJsonObject c = Json(config.payload);
    EXPECT_EQ(c["availability_topic"], QString(kTopic) + "/status");
    // The passes' ends come as events of their own.
    const bool event = config.topic.find("/event/") != std::string::npos;
    EXPECT_EQ(c["state_topic"], QString(kTopic) + (event ? "/event" : "/state"));
  }
  // The state comes from the command thread, once the board has answered.
  ASSERT_TRUE(PumpUntil([&] { return observer->Last(Sub(kTopic, "state")).has_value(); }));
  // A client that comes later gets all of it from the broker.
  Client late(broker.plainPort, "late");
  ASSERT_TRUE(late.Subscribe("#"));
  EXPECT_EQ(late.Last(Sub(kTopic, "status")), "online");
  EXPECT_TRUE(late.Last(Sub(kTopic, "state")).has_value());
  EXPECT_TRUE(late.Last("homeassistant/select/board-under-test/color/config").has_value());

  // Home Assistant's select sends the option's name to the command topic.
  ASSERT_TRUE(late.Publish(Sub(kTopic, "color"), "blue"));
  EXPECT_TRUE(PumpUntil([&] { return board().colorIndex() == 3; }));

  // Quitting says "offline" and is done at once: it waits for no keep-alive
  // time-out (half a minute); the bound leaves a loaded machine room.
  const auto before = std::chrono::steady_clock::now();
  receiving.board->StopWorkers();
  link.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
  EXPECT_TRUE(late.WaitFor(Sub(kTopic, "status"), "offline"));
}

// No room for a thread (a memory limit): the link and the receiver each say
// once that they are off, and the process runs on instead of aborting.
TEST_F(MqttBoard, AThreadThatCannotStartTurnsItsSourceOffAndTheProcessRunsOn) {
  const test_ports::Reservation udp(1);
  const ProgramRun run = RunProgram(THREAD_LIMIT_CHILD, {{std::to_string(broker.plainPort), std::to_string(udp[0])}, "", {}, false});
  if (run.exitCode == 77) GTEST_SKIP() << "a sanitizer build";
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("ledboard: MQTT: a thread cannot be started"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("MQTT is off"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the receiver's thread cannot be started"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("still running\n"), std::string::npos) << run.err;
}

// A name server that never answers: the stop does not wait for the lookup
// (which the child's resolver gives up only after a minute), and the process
// ends at once after it.
TEST(MqttLinkStop, DoesNotWaitForANameLookup) {
  const auto before = std::chrono::steady_clock::now();
  const ProgramRun run = RunProgram(STALLED_LOOKUP_CHILD, {{"mqtt-broker.ledboard-test"}, "", {}, false});
  const auto took = std::chrono::steady_clock::now() - before;
  if (run.exitCode == 77) {
    GTEST_SKIP() << "needs root, for a name server on port 53 and a root folder of its own: " << run.err;
  }
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int stopMs = -1;
  ASSERT_EQ(std::sscanf(run.out.c_str(), "stopped in %d ms", &stopMs), 1) << run.out;
  EXPECT_LT(stopMs, 10000) << run.err;
  EXPECT_LT(took, 30s) << run.err;
}

TEST_F(MqttBoard, AKilledBoardGoesOfflineThroughTheLastWill) {
  std::string program = MQTT_LINK_CHILD;
  std::string port = std::to_string(broker.plainPort);
  std::string topic = kTopic;
  char* argv[] = {program.data(), port.data(), topic.data(), nullptr};
  pid_t child = -1;
  ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
  const bool online = observer->WaitFor(Sub(kTopic, "status"), "online", 10s);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(online);
  EXPECT_TRUE(observer->WaitFor(Sub(kTopic, "status"), "offline", 5s));
}

TEST_F(MqttBoard, ReconnectsAfterTheBrokerRestartsAndResubscribes) {
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline());
  ASSERT_TRUE(receiving.WaitBound());
  observer.reset();
  broker.Stop();
  ASSERT_TRUE(PumpUntil([&] { return !link->Connected() && reports.count() == 1; }));
  EXPECT_NE(reports.lines()[0].find("connection lost"), std::string::npos) << reports.all();

  // The UDP receiver works on while the broker is away.
  ASSERT_TRUE(receiving.Send("<speed>33"));
  EXPECT_TRUE(PumpUntil([&] { return board().speed() == 33; }, 2s));

  ASSERT_TRUE(broker.Start()) << broker.Log();
  observer = std::make_unique<Client>(broker.plainPort, "observer-again");
  ASSERT_TRUE(observer->Subscribe(std::string(kTopic) + "/#"));
  ASSERT_TRUE(PumpFor(Sub(kTopic, "status"), "online", 15s)) << reports.all();
  // The state is published again to the fresh broker, with what UDP set meanwhile.
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) { return s["speed"] == 33; }));
  ASSERT_TRUE(observer->Publish(Sub(kGroup, "color"), "1"));
  EXPECT_TRUE(PumpUntil([&] { return board().colorIndex() == 1; }));
  // One line for each cause of the outage: the lost connection, and the refused
  // one should a try have come while the broker was away.
  const std::vector<std::string> lines = reports.lines();
  EXPECT_LE(lines.size(), 2u) << reports.all();
  if (lines.size() == 2) {
    EXPECT_NE(lines[1].find("cannot connect"), std::string::npos) << reports.all();
  }
}

// An outage that begins as a lost connection and goes on as a refused login
// says the refusal too, once, however often it is tried again.
TEST_F(MqttBoard, EachNewCauseOfAnOutageIsSaidOnce) {
  const std::string passwordFile = broker.Folder() + "/board-password";
  std::ofstream(passwordFile) << Broker::kPassword << "\n";
  Section("mqtt://127.0.0.1:" + std::to_string(broker.passwordPort));
  profile().Set("MQTT", "username", std::string(Broker::kUser));
  profile().Set("MQTT", "password_file", passwordFile);
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all() << broker.Log();
  // The broker comes back with another password for the board's user.
  observer.reset();
  broker.Stop();
  ASSERT_TRUE(mqtt_test::Shell("mosquitto_passwd -b '" + broker.Folder() + "/passwd' '" + Broker::kUser +
                               "' 'another password' 2>/dev/null"));
  ASSERT_TRUE(broker.Start()) << broker.Log();
  auto refusals = [&] {
    const std::string log = broker.Log();
    size_t count = 0;
    for (size_t at = log.find("disconnected, not authorised"); at != std::string::npos;
         at = log.find("disconnected, not authorised", at + 1)) {
      ++count;
    }
    return count;
  };
  // Three refusals: the first, and two more tries after it.
  ASSERT_TRUE(PumpUntil([&] { return refusals() >= 3; }, 20s)) << reports.all() << broker.Log();
  const std::vector<std::string> lines = reports.lines();
  ASSERT_GE(lines.size(), 2u) << reports.all();
  EXPECT_NE(lines.front().find("connection lost"), std::string::npos) << reports.all();
  EXPECT_NE(lines.back().find("Not authorized"), std::string::npos) << reports.all();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Not authorized") != std::string::npos; }),
            1)
      << reports.all();
  EXPECT_LE(lines.size(), 3u) << reports.all();  // perhaps "Connection refused" while the broker was away
}

TEST_F(MqttBoard, ABrokerThatIsAwayOrSilentHoldsUpNothing) {
  struct Case {
    const char* what;
    bool silent;  // takes the connection and never answers; else nothing listens
  };
  for (const Case c : {Case{"nothing listens", false}, Case{"a silent broker", true}}) {
    SCOPED_TRACE(c.what);
    SilentListener silent;
    const test_ports::Reservation nobody(1);  // a port nothing listens on
    const uint16_t port = c.silent ? silent.port : nobody[0];
    Section("mqtt://127.0.0.1:" + std::to_string(port));
    // A silent broker never answers: whatever waited for its answer would wait
    // for ever (or for the keep-alive's half minute), which the bounds, with room for
    // a loaded machine, tell from not waiting.
    const auto before = std::chrono::steady_clock::now();
    StartLink();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    ASSERT_TRUE(link);
    ASSERT_TRUE(receiving.WaitBound());
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(receiving.Send(c.silent ? "<color>2" : "<color>4"));
    EXPECT_TRUE(PumpUntil([&] { return board().colorIndex() == (c.silent ? 2 : 4); }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 10s);
    EXPECT_FALSE(link->Connected());
    if (!c.silent) {
      EXPECT_TRUE(PumpUntil([&] { return reports.count() >= 1; }, 10s));
    }
    const auto stopping = std::chrono::steady_clock::now();
    StopLink();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 10s);
  }
  // Nothing listening is a failed connection, reported; a silent broker has not failed yet.
  ASSERT_GE(reports.count(), 1u);
  EXPECT_NE(reports.lines()[0].find("cannot connect"), std::string::npos) << reports.all();
}

// The process's processor time so far.
std::chrono::nanoseconds ProcessorTime() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

TEST_F(MqttBoard, ARefusedTlsConnectionIsReportedAtOnceAndCostsNoProcessorTime) {
  const test_ports::Reservation nobody(1);  // a port nothing listens on
  Section("mqtts://127.0.0.1:" + std::to_string(nobody[0]));
  StartLink();
  ASSERT_TRUE(link);
  // Without running the event loop, so that this thread costs nothing meanwhile.
  // Far sooner than a connect time-out would say it.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (reports.count() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(reports.count(), 1u);
  EXPECT_NE(reports.lines()[0].find("cannot connect"), std::string::npos) << reports.all();
  // The first attempt (TLS set-up, the system's certificates) is paid; what is
  // measured is the wait for the next one, a second after it: a link that
  // polled or spun would spend most of those 700 ms, a waiting one next to none.
  // Processor time, not the clock: a loaded machine lengthens neither; the
  // bound leaves a sanitizer build room.
  const auto before = ProcessorTime();
  std::this_thread::sleep_for(700ms);
  EXPECT_LT(ProcessorTime() - before, 250ms);
  EXPECT_EQ(reports.count(), 1u) << reports.all();
}

TEST_F(MqttBoard, TriesAgainAfterOneSecondThenLongerAndSaysSoOnce) {
  SilentListener refusing(/*closeAtOnce=*/true);
  Section("mqtt://127.0.0.1:" + std::to_string(refusing.port));
  StartLink();
  ASSERT_TRUE(PumpUntil([&] { return refusing.attempts().size() >= 3; }, 8s));
  const auto a = refusing.attempts();
  const auto first = a[1] - a[0];
  const auto second = a[2] - a[1];
  EXPECT_GE(first, 900ms);
  EXPECT_GE(second, 1800ms);
  EXPECT_GT(second, first);
  EXPECT_EQ(reports.count(), 1u) << reports.all();
}

TEST_F(MqttBoard, LoginAndTls) {
  const std::string passwordFile = broker.Folder() + "/board-password";
  std::ofstream(passwordFile) << Broker::kPassword << "\n";
  const std::string wrongPasswordFile = broker.Folder() + "/wrong-password";
  std::ofstream(wrongPasswordFile) << "not the password\n";
  const std::string login = "mqtt://127.0.0.1:" + std::to_string(broker.passwordPort);
  const std::string tls = "mqtts://127.0.0.1:" + std::to_string(broker.tlsPort);
  // A broker whose certificate, of the right CA and name, expired in 2020.
  const std::string d = "cd '" + broker.Folder() + "' && ";
  ASSERT_TRUE(mqtt_test::Shell(
      d + "mkdir -p expired-db && : > expired-db/index.txt && echo 01 > expired-db/serial && " +
      "printf '[ca]\\ndefault_ca=c\\n[c]\\ndatabase=expired-db/index.txt\\nnew_certs_dir=expired-db\\n"
      "default_md=sha256\\npolicy=p\\nserial=expired-db/serial\\n[p]\\ncommonName=supplied\\n' > expired-ca.cnf && " +
      "openssl ca -batch -config expired-ca.cnf -cert ca.crt -keyfile ca.key -in server.csr -out expired.crt "
      "-startdate 20200101000000Z -enddate 20200102000000Z -extfile server.ext -notext 2>/dev/null"));
  Broker expired(false, {},
                 "cafile " + broker.CaFile() + "\ncertfile " + broker.Folder() + "/expired.crt\nkeyfile " +
                     broker.Folder() + "/server.key\n");
  ASSERT_TRUE(expired.ready()) << expired.Log();

  struct Case {
    const char* what;
    std::string url;
    std::string passwordFile;
    std::string cafile;
    bool connects;
    const char* reported;  // part of the one report line when refused
  };
  const std::vector<Case> cases = {
      {"password file", login, passwordFile, "", true, ""},
      {"wrong password", login, wrongPasswordFile, "", false, "refused the connection: Not authorized"},
      {"no login", login, "", "", false, "refused the connection: Not authorized"},
      {"TLS with the broker's CA", tls, "", broker.CaFile(), true, ""},
      // The handshake's own check names the one cause.
      {"TLS with another CA", tls, "", broker.OtherCaFile(), false,
       "the broker's certificate is not signed by the CA of"},
      // libmosquitto says nothing of it: the report names the cause with the others.
      {"TLS with a certificate for another name", "mqtts://127.0.0.1:" + std::to_string(broker.otherNameTlsPort), "",
       broker.CaFile(), false, "must name 127.0.0.1"},
      {"TLS with an expired certificate", "mqtts://127.0.0.1:" + std::to_string(expired.plainPort), "",
       broker.CaFile(), false, "the broker's certificate has expired"},
  };
  int32_t color = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reports caseReports;
    Section(c.url);
    profile().Set("MQTT", "username", c.passwordFile.empty() ? std::string() : std::string(Broker::kUser));
    profile().Set("MQTT", "password_file", c.passwordFile);
    profile().Set("MQTT", "cafile", c.cafile);
    link = MakeBoardMqtt(board(), ReadMqttEntries(profile()), "test profile", caseReports.sink());
    if (link) link->Start();
    ASSERT_TRUE(link);
    if (c.connects) {
      ASSERT_TRUE(WaitOnline()) << caseReports.all();
      color = (color + 1) % 7;
      ASSERT_TRUE(observer->Publish(Sub(kTopic, "color"), std::to_string(color)));
      EXPECT_TRUE(PumpUntil([&] { return board().colorIndex() == color; }));
      EXPECT_EQ(caseReports.count(), 0u) << caseReports.all();
    } else {
      ASSERT_TRUE(PumpUntil([&] { return caseReports.count() == 1; })) << caseReports.all();
      EXPECT_NE(caseReports.lines()[0].find(c.reported), std::string::npos) << caseReports.all();
      EXPECT_FALSE(link->Connected());
      // The board runs on: a datagram still applies at once.
      ASSERT_TRUE(receiving.WaitBound());
      color = (color + 1) % 7;
      ASSERT_TRUE(receiving.Send("<color>" + std::to_string(color)));
      EXPECT_TRUE(PumpUntil([&] { return board().colorIndex() == color; }, 1s));
    }
    StopLink();
  }
}

// A profile as an editor saves it, whose [MQTT] entries are not ASCII: a topic
// with a letter code page 932 lacks, a client id with a snowman, and a user
// name, password and password file path that are not ASCII. The board logs in
// with them and listens where they say.
TEST_F(MqttBoard, EntriesThatAreNotAsciiAreUsedAsWritten) {
  const std::string folder = broker.Folder() + "/profile ☃";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string passwordFile = folder + "/pässwörd.txt";
  std::ofstream(passwordFile) << Broker::kUtf8Password << "\n";
  const std::string topic = "ledboard/café";
  std::ofstream(folder + "/app.ini") << "[MQTT]\n"
                                     << "url=mqtt://127.0.0.1:" << broker.passwordPort << "\n"
                                     << "topic=" << topic << "\n"
                                     << "client_id=board ☃\n"
                                     << "username=" << Broker::kUtf8User << "\n"
                                     << "password_file=" << passwordFile << "\n";
  ASSERT_TRUE(observer->Subscribe(topic + "/#"));
  IniProfile ini(folder + "/app.ini");
  link = MakeBoardMqtt(board(), ReadMqttEntries(ini), "test profile", reports.sink());
  ASSERT_TRUE(link) << reports.all();
  EXPECT_EQ(link->settings().clientId, "board ☃");
  link->Start();
  ASSERT_TRUE(PumpUntil([&] { return observer->Last(Sub(topic, "status")) == "online"; })) << reports.all();
  ASSERT_TRUE(observer->Publish(Sub(topic, "color"), "2"));
  EXPECT_TRUE(PumpUntil([&] { return board().colorIndex() == 2; }));
  EXPECT_TRUE(PumpUntil([&] { return Json(observer->Last(Sub(topic, "state")))["color"] == 2; }));
  EXPECT_EQ(reports.count(), 0u) << reports.all();
}

TEST_F(MqttBoard, TlsWithTheSystemsCertificatesConnectsAgainAfterAnOutage) {
  // The system's CA certificates, as OpenSSL finds them, are the test's CA here.
  ::setenv("SSL_CERT_FILE", broker.CaFile().c_str(), 1);
  ::setenv("SSL_CERT_DIR", broker.Folder().c_str(), 1);
  Section("mqtts://127.0.0.1:" + std::to_string(broker.tlsPort));
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();
  observer.reset();
  broker.Stop();
  ASSERT_TRUE(PumpUntil([&] { return reports.count() == 1; })) << reports.all();
  ASSERT_TRUE(broker.Start()) << broker.Log();
  observer = std::make_unique<Client>(broker.plainPort, "observer-again");
  ASSERT_TRUE(observer->Subscribe(std::string(kTopic) + "/#"));
  EXPECT_TRUE(WaitOnline(15s)) << reports.all();
  ::unsetenv("SSL_CERT_FILE");
  ::unsetenv("SSL_CERT_DIR");
}

TEST_F(MqttBoard, AMalformedSectionIsReportedOnceAndLeavesMqttOff) {
  Section("http://127.0.0.1:" + std::to_string(broker.plainPort));
  StartLink();
  EXPECT_FALSE(link);
  ASSERT_EQ(reports.count(), 1u);
  EXPECT_NE(reports.lines()[0].find("[MQTT]"), std::string::npos) << reports.all();
  EXPECT_NE(reports.lines()[0].find("MQTT is off"), std::string::npos) << reports.all();
  // No url at all: no MQTT and nothing said.
  Section("");
  StartLink();
  EXPECT_FALSE(link);
  EXPECT_EQ(reports.count(), 1u);
}

}  // namespace

namespace {

TEST_F(MqttBoard, OneSetCommandChangesEverythingWithOneStateAndARefusedOneNothing) {
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) { return s["on"] == true && s["paused"] == false; }));
  const int before = observer->Received(Sub(kTopic, "state"));
  ASSERT_TRUE(observer->Publish(
      Sub(kTopic, "set"), R"({"message":"all at once","color":"cyan","speed":9,"paused":true,"on":false,"brightness":40})"));
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) {
    return s["message"] == "all at once" && s["color"] == 5 && s["speed"] == 9 && s["paused"] == true &&
           s["on"] == false && s["brightness"] == 40;
  })) << observer->Last(Sub(kTopic, "state")).value_or("no state");
  // Nothing half-applied was published before it.
  EXPECT_EQ(observer->Received(Sub(kTopic, "state")), before + 1);
  EXPECT_FALSE(board().lit());
  EXPECT_EQ(profile().GetProfileInt("Data", "lit", 1), 0);
  EXPECT_EQ(profile().GetProfileInt("Data", "brightness", 0), 40);

  // One bad value refuses the whole command, and says so.
  ASSERT_TRUE(observer->Publish(Sub(kGroup, "set"), R"({"color":"red","on":"yes"})"));
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) {
    return s["rejected"].toString().contains("on is not true or false") && s["color"] == 5 && s["on"] == false;
  })) << observer->Last(Sub(kTopic, "state")).value_or("no state");

  // Home Assistant's light switches the board lit again.
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "set"), R"({"on":true})"));
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) { return s["on"] == true && !s.contains("rejected"); }));
  EXPECT_TRUE(board().lit());
}

TEST_F(MqttBoard, AResumeWhileTheSettingsDialogIsOpenIsRefusedOnTheState) {
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();
  bool refused = false;
  receiving.fixture.requests.settingsDialog = [&](SettingsValues&) {
    EXPECT_TRUE(observer->Publish(Sub(kTopic, "set"), R"({"paused":false})"));
    refused = PumpForState([](const QJsonObject& s) {
      return s["paused"] == true && s["rejected"].toString().contains("settings dialog is open");
    });
    return false;
  };
  board().Pause();
  board().OpenSettings();
  EXPECT_TRUE(refused) << observer->Last(Sub(kTopic, "state")).value_or("no state");
  EXPECT_TRUE(board().paused());
}

}  // namespace

namespace {

// 10,000 notifications at once: one shows, 16 wait, the rest are refused and
// said so on the state; the link keeps taking other commands at once; each end
// of a pass comes as an event.
TEST_F(MqttBoard, NotificationsQueueWithinTheBoundTheRestAreRefusedAndPassesComeAsEvents) {
  // A retained notification is stale: left alone, and said once.
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "notify"), R"({"message":"stale"})", true));
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();
  ASSERT_TRUE(PumpUntil([&] { return reports.all().find("retained notification") != std::string::npos; }))
      << reports.all();
  EXPECT_EQ(board().showing(), ShowingKind::kMessage);

  for (int i = 0; i < 10000; ++i) {
    ASSERT_TRUE(observer->Publish(Sub(i % 2 ? kGroup : kTopic, "notify"),
                                  R"({"message":"n)" + std::to_string(i) + R"(","passes":1})"));
  }
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) {
    return s["showing"] == "notification" && s["notifications_waiting"] == 16 &&
           s["rejected"].toString().contains("notifications were refused: 16 wait already");
  }, 30s)) << observer->Last(Sub(kTopic, "state")).value_or("no state");
  EXPECT_EQ(board().displayText(), "n0");
  // The link answers other commands after the burst as before it. The broker
  // takes the burst at the pace of its acknowledgements, which on a loaded
  // machine takes many seconds while the board's threads wait for it: the
  // colour goes once the broker has the whole burst, and comes behind what of
  // it the broker still hands the board.
  const std::string marker = observer->PublishMarker();
  ASSERT_TRUE(PumpUntil([&] { return observer->MarkerBack(marker); }, 120s));
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "color"), "4"));
  ASSERT_TRUE(PumpUntil([&] { return board().colorIndex() == 4; }));

  // A refused notification says why and changes nothing.
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "notify"), R"({"message":"x","passes":0})"));
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) {
    return s["rejected"].toString().contains("passes is a whole number from 1 to 100");
  })) << observer->Last(Sub(kTopic, "state")).value_or("no state");

  // The board ends the passes: the 16 waiting come in order, then the standing message.
  for (int i = 0; i < 17; ++i) board().EndPass();
  ASSERT_TRUE(PumpUntil([&] { return observer->Received(Sub(kTopic, "event")) == 17; }))
      << observer->Received(Sub(kTopic, "event"));
  const QJsonObject last = Json(observer->Last(Sub(kTopic, "event")));
  EXPECT_EQ(last["event"], "pass_done");
  EXPECT_EQ(last["kind"], "notification");
  EXPECT_EQ(last["passes"], 1);
  EXPECT_EQ(last["of"], 1);
  EXPECT_TRUE(last["message"].toString().startsWith("n")) << last["message"].toString().toStdString();
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) {
    return s["showing"] == "message" && s["notifications_waiting"] == 0;
  })) << observer->Last(Sub(kTopic, "state")).value_or("no state");
  board().EndPass();
  ASSERT_TRUE(PumpUntil([&] { return observer->Received(Sub(kTopic, "event")) == 18; }));
  EXPECT_EQ(Json(observer->Last(Sub(kTopic, "event")))["kind"], "message");
  // Events are not kept on the broker.
  Client late(broker.plainPort, "late");
  ASSERT_TRUE(late.Subscribe(Sub(kTopic, "event")));
  EXPECT_FALSE(late.Last(Sub(kTopic, "event")).has_value());
}

TEST_F(MqttBoard, APlaylistIsTakenOnceSavedAndARefusedOneChangesNothing) {
  const std::string playlist =
      R"({"entries":[{"message":"lunch","days":"Mon-Fri","hours":"11:00-14:00"},{"message":"always","passes":2}]})";
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "playlist"), playlist, true));
  Section(PlainUrl());
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) { return s["playlist_entries"] == 2; }))
      << observer->Last(Sub(kTopic, "state")).value_or("no state");
  ASSERT_EQ(board().playlist().entries.size(), 2u);
  EXPECT_EQ(profile().GetProfileString("Playlist1", "hours", ""), "11:00-14:00");
  EXPECT_EQ(profile().GetProfileString("Playlist2", "passes", ""), "");
  EXPECT_EQ(profile().GetProfileInt("Playlist2", "passes", 0), 2);

  // A window that ends before it starts refuses the whole playlist.
  ASSERT_TRUE(observer->Publish(Sub(kGroup, "playlist"),
                                R"({"entries":[{"message":"night","hours":"22:00-02:00"}]})"));
  EXPECT_TRUE(PumpForState([](const QJsonObject& s) {
    return s["rejected"].toString().contains("entry 1: the hours \"22:00-02:00\" end before they start") &&
           s["playlist_entries"] == 2;
  })) << observer->Last(Sub(kTopic, "state")).value_or("no state");
  EXPECT_EQ(board().playlist().entries.size(), 2u);

  // The retained playlist is not taken again by the next run; a new one is.
  const size_t writes = profile().writes().size();
  StopLink();
  StartLink();
  ASSERT_TRUE(WaitOnline()) << reports.all();
  ASSERT_TRUE(observer->Publish(Sub(kTopic, "playlist"), R"({"entries":[]})"));
  ASSERT_TRUE(PumpForState([](const QJsonObject& s) { return s["playlist_entries"] == 0; }));
  EXPECT_TRUE(board().playlist().entries.empty());
  size_t playlistWrites = 0;
  for (size_t i = writes; i < profile().writes().size(); ++i) {
    playlistWrites += profile().writes()[i].section.rfind("Playlist", 0) == 0;
  }
  EXPECT_EQ(playlistWrites, 0u);  // the empty list drops the sections and writes none
  EXPECT_EQ(profile().GetProfileString("Playlist1", "message", "gone"), "gone");
}

}  // namespace
