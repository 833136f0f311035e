// ledboard-send --mqtt, the real program, against a real Mosquitto broker on
// loopback: what it publishes where, retained or not, with a login and TLS,
// the refusals and exit statuses, and a board that starts later taking it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include "board/signage.h"
#include "remote/mqtt_board.h"
#include "remote/mqtt_payloads.h"
#include "remote/mqtt_settings.h"
#include "tests/support/board_fixture.h"
#include "tests/support/mqtt_broker.h"
#include "tests/tools/run_program.h"

namespace {

using namespace std::chrono_literals;
using mqtt_test::Broker;
using mqtt_test::Client;

ProgramRun RunSender(const std::vector<std::string>& args, const std::string& input = {}) {
  return RunProgram(LEDBOARD_SEND_PROGRAM, {args, input, {}, false});
}

class SenderOverMqtt : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(broker.ready()) << broker.Log(); }

  std::string Plain() const { return "mqtt://127.0.0.1:" + std::to_string(broker.plainPort); }
  // The options that publish to topic on the broker's plain listener.
  std::vector<std::string> To(const std::string& topic, std::vector<std::string> command) {
    std::vector<std::string> args = {"--mqtt", Plain(), "--topic", topic};
    args.insert(args.end(), command.begin(), command.end());
    return args;
  }
  // What a client that subscribes now gets from the broker on topic: the retained message.
  std::optional<std::string> Retained(const std::string& topic) {
    Client late(broker.plainPort, "late");
    late.Subscribe(topic);
    return late.Last(topic);
  }

  Broker broker;
};

TEST_F(SenderOverMqtt, PublishesEachCommandRetainedOnTheBoardsTopic) {
  struct Case {
    std::vector<std::string> command;
    std::string input;
    const char* level;
    std::string payload;
  };
  const std::vector<Case> cases = {
      {{"color", "4"}, "", "color", "4"},
      {{"speed", "+0070"}, "", "speed", "+0070"},
      // UTF-8 goes out as UTF-8; the board converts it.
      {{"message", "\xe9\x9b\xbb\xe5\x85\x89\nboard"}, "", "message", "\xe9\x9b\xbb\xe5\x85\x89\nboard"},
      {{"message", "-"}, "one\r\ntwo\n", "message", "one\ntwo"},
      // --raw: the datagram's bytes, which the board parses as the receiver does.
      {{"--raw", "message", "\x93\x64\x8c\xf5"}, "", "command", "<comme>\x93\x64\x8c\xf5"},
      // An empty payload on message would only delete the retained one: the empty message goes as a datagram.
      {{"message", ""}, "", "command", "<comme>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.back());
    const ProgramRun run = RunSender(To("ledboard/shop-1", c.command), c.input);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Retained(std::string("ledboard/shop-1/") + c.level), c.payload);
  }
  // --truncate cuts where the datagram would, at a whole character: 1021 katakana
  // "ア" are 2042 bytes in code page 932, and 1020 of them fit the 2040 of a datagram.
  std::string katakana;
  for (int i = 0; i < 1021; ++i) katakana += "\xe3\x82\xa2";
  const ProgramRun cut = RunSender(To("ledboard/shop-1", {"--truncate", "message", katakana}));
  ASSERT_EQ(cut.exitCode, 0) << cut.err;
  EXPECT_EQ(Retained("ledboard/shop-1/message"), katakana.substr(0, 1020 * 3));
}

// The switches from afar go to <topic>/set as one JSON object each, never
// retained (not even without --no-retain): a board that starts later must not
// go dark or pause because of an old switch.
TEST_F(SenderOverMqtt, SwitchesFromAfarPublishTheirJsonOnSetUnretained) {
  Client board(broker.plainPort, "a-board");
  ASSERT_TRUE(board.Subscribe("ledboard/shop-4/set"));
  struct Case {
    std::vector<std::string> command;
    std::string payload;
  };
  const std::vector<Case> cases = {
      {{"pause"}, R"({"paused":true})"},       {{"resume"}, R"({"paused":false})"},
      {{"off"}, R"({"on":false})"},            {{"on"}, R"({"on":true})"},
      {{"brightness", "+050"}, R"({"brightness":50})"}, {{"brightness", "1"}, R"({"brightness":1})"},
      {{"brightness", "100"}, R"({"brightness":100})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.back());
    const ProgramRun run = RunSender(To("ledboard/shop-4", c.command));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(board.WaitFor("ledboard/shop-4/set", c.payload));
  }
  EXPECT_EQ(board.Received("ledboard/shop-4/set"), static_cast<int>(cases.size()));
  EXPECT_EQ(Retained("ledboard/shop-4/set"), std::nullopt);
  // A refused value publishes nothing.
  const ProgramRun refused = RunSender(To("ledboard/shop-4", {"brightness", "0"}));
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(board.Received("ledboard/shop-4/set"), static_cast<int>(cases.size()));
}

// notify publishes the notification's JSON on <topic>/notify, never retained:
// a board that connects later must not show an event that is over.
TEST_F(SenderOverMqtt, NotifyPublishesItsJsonUnretainedAndRefusesWhatMessageRefuses) {
  Client board(broker.plainPort, "a-board");
  ASSERT_TRUE(board.Subscribe("ledboard/shop-7/notify"));
  struct Case {
    std::vector<std::string> command;
    std::string input;
    std::string payload;
  };
  const std::vector<Case> cases = {
      {{"notify", "Order 42"}, "", R"({"message":"Order 42"})"},
      // 電光, a backslash and a tilde, as the board reads them back.
      {{"notify", "\xe9\x9b\xbb\xe5\x85\x89 C:\\dir ~", "--passes", "3", "--color", "2", "--speed", "9"}, "",
       "{\"color\":2,\"message\":\"\xe9\x9b\xbb\xe5\x85\x89 C:\\\\dir ~\",\"passes\":3,\"speed\":9}"},
      {{"--seconds", "30", "notify", "x"}, "", R"({"message":"x","seconds":30})"},
      {{"notify", "-"}, "one\r\ntwo\n", R"({"message":"one\ntwo"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    const ProgramRun run = RunSender(To("ledboard/shop-7", c.command), c.input);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(board.WaitFor("ledboard/shop-7/notify", c.payload)) << board.Last("ledboard/shop-7/notify").value_or("");
  }
  EXPECT_EQ(Retained("ledboard/shop-7/notify"), std::nullopt);

  struct Refused {
    std::vector<std::string> command;
    std::string input;
    std::string errorPart;
  };
  const std::vector<Refused> refused = {
      {{"notify", "\xf0\x9f\x98\x80"}, "", "U+1F600"},
      {{"notify", "-"}, std::string("a\0b", 3), "NUL"},
      {{"notify", "-"}, std::string(2041, 'x'), "2041 bytes"},
      {{"notify", ""}, "", "not empty"},
      {{"notify", "-"}, "\n", "not empty"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.errorPart);
    const ProgramRun run = RunSender(To("ledboard/shop-7", r.command), r.input);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(r.errorPart), std::string::npos) << run.err;
  }
  EXPECT_EQ(board.Received("ledboard/shop-7/notify"), static_cast<int>(cases.size()));
}

// playlist FILE publishes the playlist, as the board reads it back, on
// <topic>/playlist, retained as the message is; a file the board would refuse
// publishes nothing.
TEST_F(SenderOverMqtt, PlaylistPublishesTheFilesPlaylistRetainedAfterTheBoardsChecks) {
  const std::string folder = broker.Folder();
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder + "/" + name) << text;
    return folder + "/" + name;
  };
  const std::string lunch = write("lunch.json", R"({
  "entries": [
    {"message": "Lunch 500", "days": "mon-fri", "hours": "11:00-14:00", "passes": 2, "color": "green"},
    {"message": "Welcome", "speed": 9}
  ]
})");
  const ProgramRun run = RunSender(To("ledboard/shop-8", {"playlist", lunch}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Retained("ledboard/shop-8/playlist"),
            R"({"entries":[{"color":1,"days":"Mon-Fri","hours":"11:00-14:00","message":"Lunch 500","passes":2},)"
            R"({"message":"Welcome","speed":9}]})");

  Client board(broker.plainPort, "a-board");
  ASSERT_TRUE(board.Subscribe("ledboard/shop-9/playlist"));
  const ProgramRun empty = RunSender(To("ledboard/shop-9", {"--no-retain", "playlist", write("empty.json", R"({"entries":[]})")}));
  ASSERT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_TRUE(board.WaitFor("ledboard/shop-9/playlist", R"({"entries":[]})"));
  EXPECT_EQ(Retained("ledboard/shop-9/playlist"), std::nullopt);

  const std::string fifo = folder + "/fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string many = R"({"entries":[)";
  for (int i = 0; i < 101; ++i) many += std::string(i ? "," : "") + R"({"message":"m"})";
  many += "]}";
  struct Case {
    const char* what;
    std::string file;
    int exitCode;
    std::string errorPart;
  };
  const std::vector<Case> cases = {
      {"a window that ends before it starts",
       write("night.json", R"({"entries":[{"message":"a"},{"message":"b","hours":"22:00-02:00"}]})"), 2,
       "entry 2: the hours \"22:00-02:00\" end before they start"},
      {"a character outside code page 932", write("emoji.json", R"({"entries":[{"message":"\ud83d\ude00"}]})"), 2,
       "entry 1: "},
      {"an unknown key", write("key.json", R"({"entries":[{"message":"a","colour":1}]})"), 2, "entry 1: \"colour\""},
      {"101 entries", write("many.json", many), 2, "101 entries"},
      {"not JSON", write("text.json", "Lunch 11-14"), 2, "not a JSON object"},
      {"a FIFO", fifo, 1, "is not a regular file but a FIFO"},
      {"a device", "/dev/zero", 1, "is not a regular file but a character device"},
      {"no file", folder + "/none.json", 1, "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = std::chrono::steady_clock::now();
    const ProgramRun refused = RunSender(To("ledboard/shop-9", {"playlist", c.file}));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
    EXPECT_EQ(refused.exitCode, c.exitCode) << refused.err;
    EXPECT_NE(refused.err.find(c.errorPart), std::string::npos) << refused.err;
  }
  EXPECT_EQ(board.Received("ledboard/shop-9/playlist"), 1);
}

TEST_F(SenderOverMqtt, NoRetainLeavesNothingOnTheBrokerAndTheGroupTopicReachesSubscribers) {
  Client board(broker.plainPort, "a-board");
  ASSERT_TRUE(board.Subscribe("ledboard/all/color"));
  const ProgramRun run = RunSender(To("ledboard/all", {"--no-retain", "color", "2"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(board.WaitFor("ledboard/all/color", "2"));
  EXPECT_EQ(Retained("ledboard/all/color"), std::nullopt);
}

TEST_F(SenderOverMqtt, RefusesWhatItCannotSendAndSaysWhyTheBrokerDidNotTakeIt) {
  const std::string password = broker.Folder() + "/password";
  std::ofstream(password) << Broker::kPassword << "\n";
  const std::string wrong = broker.Folder() + "/wrong";
  std::ofstream(wrong) << "guess\n";
  const std::string login = "mqtt://127.0.0.1:" + std::to_string(broker.passwordPort);
  const std::string tls = "mqtts://127.0.0.1:" + std::to_string(broker.tlsPort);
  const test_ports::Reservation unused(1);  // a port nothing listens on
  const std::string nobody = "mqtt://127.0.0.1:" + std::to_string(unused[0]);

  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string errorPart;
  };
  const std::vector<Case> cases = {
      {"login", {"--mqtt", login, "--user", Broker::kUser, "--password-file", password}, 0, ""},
      {"wrong password", {"--mqtt", login, "--user", Broker::kUser, "--password-file", wrong}, 1,
       "refused the connection: Not authorized"},
      {"no login", {"--mqtt", login}, 1, "refused the connection: Not authorized"},
      {"missing password file", {"--mqtt", login, "--user", "u", "--password-file", wrong + "-none"}, 1,
       "the password file " + wrong + "-none does not exist"},
      {"TLS with the broker's CA", {"--mqtt", tls, "--cafile", broker.CaFile()}, 0, ""},
      {"TLS with another CA", {"--mqtt", tls, "--cafile", broker.OtherCaFile()}, 1, "certificate verify failed"},
      {"TLS with a certificate for another name",
       {"--mqtt", "mqtts://127.0.0.1:" + std::to_string(broker.otherNameTlsPort), "--cafile", broker.CaFile()}, 1,
       "must name 127.0.0.1"},
      {"nothing listens", {"--mqtt", nobody}, 1, "cannot "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--topic", "ledboard/t", "color", "5"});
    const auto before = std::chrono::steady_clock::now();
    const ProgramRun run = RunSender(args);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    if (c.exitCode != 0) {
      EXPECT_EQ(run.err.rfind("ledboard-send: ", 0), 0u) << run.err;
    }
  }

  // A message with no code page 932 form is refused before anything is published.
  const ProgramRun emoji = RunSender(To("ledboard/t", {"message", "\xf0\x9f\x98\x80"}));
  EXPECT_EQ(emoji.exitCode, 2);
  EXPECT_NE(emoji.err.find("U+1F600"), std::string::npos) << emoji.err;
  const ProgramRun tooLong = RunSender(To("ledboard/t", {"message", "-"}), std::string(2041, 'x'));
  EXPECT_EQ(tooLong.exitCode, 2);
  EXPECT_EQ(Retained("ledboard/t/message"), std::nullopt);
}

// What --password-file, --cafile and message - name or get may be anything: a
// device, a FIFO, an endless stream. Each is refused at once, and nothing is published.
TEST_F(SenderOverMqtt, SpecialFilesAndEndlessInputAreRefusedAtOnce) {
  const std::string fifo = broker.Folder() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string empty = broker.Folder() + "/empty";
  std::ofstream(empty) << "";
  const std::string large = broker.Folder() + "/large-input";
  std::filesystem::resize_file((std::ofstream(large), large), 2 << 20);
  const std::string login = "mqtt://127.0.0.1:" + std::to_string(broker.passwordPort);
  const std::string tls = "mqtts://127.0.0.1:" + std::to_string(broker.tlsPort);
  const std::vector<std::string> user = {"--mqtt", login, "--user", Broker::kUser, "--password-file"};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string inputPath;
    int exitCode;
    std::string errorPart;
  };
  auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Case> cases = {
      {"password file /dev/zero", with(user, {"/dev/zero", "color", "5"}), "", 1, "/dev/zero is not a regular file but a character device"},
      {"password file a FIFO", with(user, {fifo, "color", "5"}), "", 1, "is not a regular file but a FIFO"},
      {"empty password file", with(user, {empty, "color", "5"}), "", 1, "holds no password"},
      {"CA file a FIFO", {"--mqtt", tls, "--cafile", fifo, "color", "5"}, "", 1, "the CA file " + fifo + " is not a regular file"},
      {"message from /dev/zero", {"--mqtt", Plain(), "message", "-"}, "/dev/zero", 2, "more than 1 MiB"},
      {"message of 2 MiB", {"--mqtt", Plain(), "message", "-"}, large, 2, "more than 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> args = with({"--topic", "ledboard/t"}, c.args);
    const auto before = std::chrono::steady_clock::now();
    const ProgramRun run = RunProgram(LEDBOARD_SEND_PROGRAM, {args, "", {}, false, c.inputPath});
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Success"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Retained("ledboard/t/color"), std::nullopt);
  EXPECT_EQ(Retained("ledboard/t/message"), std::nullopt);
}

// A topic that cannot be published to is refused before any connection, and a
// publish the broker's ACL denies is a failure: MQTT 5's acknowledgement says so.
TEST_F(SenderOverMqtt, TopicsTheLibraryRefusesAndPublishesTheBrokerDeniesFail) {
  const std::string password = broker.Folder() + "/password";
  std::ofstream(password) << Broker::kPassword << "\n";
  const std::string login = "mqtt://127.0.0.1:" + std::to_string(broker.passwordPort);
  struct Case {
    const char* what;
    std::string topic;
    int exitCode;
    std::string errorPart;
  };
  const std::vector<Case> cases = {
      {"a tab", "ledboard/a\tb", 2, "control characters"},
      {"not UTF-8", "ledboard/\xff", 2, "not UTF-8"},
      {"the broker's own", "$SYS/ledboard", 2, "starts with $"},
      {"denied by the ACL", std::string(Broker::kDeniedTopic) + "/board", 1, "refused the publish"},
      {"allowed by the ACL", "ledboard/allowed", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = std::chrono::steady_clock::now();
    const ProgramRun run = RunSender({"--mqtt", login, "--user", Broker::kUser, "--password-file", password,
                                      "--topic", c.topic, "color", "5"});
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
  }
  // Of several publishes on one connection (forget's, one per configuration), a denied one fails the whole.
  const ProgramRun forget = RunProgram(
      LEDBOARD_SEND_PROGRAM, {{"--mqtt", login, "--user", Broker::kUser, "--password-file", password, "forget",
                               "--client-id", "x", "--discovery-prefix", Broker::kDeniedTopic},
                              "", {"XDG_CONFIG_HOME=" + broker.Folder()}, false});
  EXPECT_EQ(forget.exitCode, 1) << forget.err;
  EXPECT_NE(forget.err.find(std::string("refused the publish to ") + Broker::kDeniedTopic + "/"), std::string::npos)
      << forget.err;
  EXPECT_TRUE(forget.out.empty()) << forget.out;
}

// A broker that speaks only MQTT 3.1.1 (aedes): the sender falls back to it;
// a publish the broker refuses ends the connection there, and is a failure.
TEST_F(SenderOverMqtt, ABrokerThatSpeaksOnly311TakesThePublish) {
  mqtt_test::AedesBroker aedes;
  if (!aedes.ready()) GTEST_SKIP() << "Node.js and aedes are needed (scripts/install-deps)";
  const std::string url = "mqtt://127.0.0.1:" + std::to_string(aedes.port);
  const ProgramRun run = RunSender({"--mqtt", url, "--topic", "ledboard/shop-3", "color", "6"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Client late(aedes.port, "late");
  ASSERT_TRUE(late.Subscribe("ledboard/shop-3/color"));
  EXPECT_EQ(late.Last("ledboard/shop-3/color"), "6");
  const ProgramRun denied =
      RunSender({"--mqtt", url, "--topic", std::string(mqtt_test::AedesBroker::kDeniedTopic) + "/x", "color", "6"});
  EXPECT_EQ(denied.exitCode, 1) << denied.err;
}

TEST_F(SenderOverMqtt, APasswordInTheUrlIsRefusedUnshownAndNothingIsPublished) {
  const std::string url = "mqtt://" + std::string(Broker::kUser) + ":secret1@127.0.0.1:" +
                          std::to_string(broker.passwordPort);
  const ProgramRun run = RunSender({"--mqtt", url, "--topic", "ledboard/t", "color", "5"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--password-file"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("secret1"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("secret1"), std::string::npos) << run.out;
  EXPECT_EQ(Retained("ledboard/t/color"), std::nullopt);
}

TEST_F(SenderOverMqtt, ABoardThatStartsLaterTakesTheRetainedMessage) {
  const ProgramRun run = RunSender(To("ledboard/all", {"message", "\xe3\x81\x8a\xe7\x9f\xa5\xe3\x82\x89\xe3\x81\x9b"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;

  BoardFixture f;
  f.profile.Set("MQTT", "url", Plain());
  f.profile.Set("MQTT", "topic", std::string("ledboard/shop-2"));
  f.profile.Set("MQTT", "group", std::string("ledboard/all"));
  CBoard& board = f.Build();
  std::unique_ptr<MqttLink> link =
      MakeBoardMqtt(board, ReadMqttEntries(f.profile), "profile", [](const std::string&) {});
  ASSERT_TRUE(link);
  link->Start();
  EXPECT_TRUE(PumpUntil([&] { return board.comment() == "\x82\xa8\x92\x6d\x82\xe7\x82\xb9"; }));  // お知らせ
  board.StopWorkers();
  link.reset();
}

// Each publish of ledboard-send is one of its own: the same retained command
// sent again while a board was away (after a change the board took since, or
// after the retained message was deleted) reaches it when it comes back, and a
// publish the board took already does not come back at a restart.
TEST_F(SenderOverMqtt, TheSameRetainedCommandSentAgainReachesABoardThatWasAway) {
  const std::string topic = "ledboard/shop-5";
  Client watcher(broker.plainPort, "watcher");
  ASSERT_TRUE(watcher.Subscribe(topic + "/state"));
  BoardFixture f;
  f.profile.Set("MQTT", "url", Plain());
  f.profile.Set("MQTT", "topic", topic);
  CBoard& board = f.Build();
  const auto taken = std::make_shared<ProfileTakenCommands>(f.profile);
  std::unique_ptr<MqttLink> link;
  // Starts the board's link; true once the state that follows the retained commands is out.
  auto start = [&] {
    const int before = watcher.Received(topic + "/state");
    link = MakeBoardMqtt(board, ReadMqttEntries(f.profile), "profile", [](const std::string&) {}, taken);
    link->Start();
    return PumpUntil([&] { return watcher.Received(topic + "/state") > before; });
  };
  auto stop = [&] {
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
      link.reset();
      stopped = true;
    });
    PumpUntil([&] { return stopped.load(); });
    stopper.join();
  };
  auto send = [&](std::vector<std::string> command) {
    const ProgramRun run = RunSender(To(topic, std::move(command)));
    EXPECT_EQ(run.exitCode, 0) << run.err;
  };

  send({"color", "3"});
  ASSERT_TRUE(start());
  EXPECT_EQ(board.colorIndex(), 3);
  struct Case {
    const char* what;
    bool deleted;  // the retained message is deleted before it is sent again
  };
  for (const Case c : {Case{"sent again", false}, Case{"deleted and sent again", true}}) {
    SCOPED_TRACE(c.what);
    send({"--no-retain", "color", "5"});
    ASSERT_TRUE(PumpUntil([&] { return board.colorIndex() == 5; }));
    stop();
    if (c.deleted) {
      Client deleter(broker.plainPort, "deleter");
      ASSERT_TRUE(deleter.Clear(topic + "/color"));
      ASSERT_TRUE(deleter.Subscribe(topic + "/color"));  // a round trip: the deletion is in
    }
    send({"color", "3"});
    ASSERT_TRUE(start());
    EXPECT_EQ(board.colorIndex(), 3);
  }
  // The publish taken is not taken again.
  send({"--no-retain", "color", "5"});
  ASSERT_TRUE(PumpUntil([&] { return board.colorIndex() == 5; }));
  stop();
  ASSERT_TRUE(start());
  EXPECT_EQ(board.colorIndex(), 5);
  board.StopWorkers();
  link.reset();
}

// The playlist that ledboard-send publishes retained is the one a board that
// starts later takes, entry by entry; its notification reaches the board too.
TEST_F(SenderOverMqtt, ABoardTakesTheRetainedPlaylistAndTheNotification) {
  const std::string file = broker.Folder() + "/playlist.json";
  std::ofstream(file) << R"({"entries":[{"message":"\u304a\u663c","hours":"11:00-14:00","days":"Mon-Fri","color":"cyan"},)"
                      << R"({"message":"Open","passes":3,"speed":0}]})";
  const ProgramRun run = RunSender(To("ledboard/shop-10", {"playlist", file}));
  ASSERT_EQ(run.exitCode, 0) << run.err;

  BoardFixture f;
  f.profile.Set("MQTT", "url", Plain());
  f.profile.Set("MQTT", "topic", std::string("ledboard/shop-10"));
  CBoard& board = f.Build();
  std::unique_ptr<MqttLink> link =
      MakeBoardMqtt(board, ReadMqttEntries(f.profile), "profile", [](const std::string&) {});
  ASSERT_TRUE(link);
  link->Start();
  PlaylistEntry lunch;
  lunch.message = "\x82\xa8\x92\x8b";  // お昼
  lunch.colorIndex = 5;
  lunch.days = 0x1F;
  lunch.startMinute = 11 * 60;
  lunch.endMinute = 14 * 60;
  PlaylistEntry open;
  open.message = "Open";
  open.passes = 3;
  open.speed = 0;
  const Playlist expected{{lunch, open}};
  EXPECT_TRUE(PumpUntil([&] { return board.playlist() == expected; }));

  // A notification, sent while the board listens, cuts in.
  const ProgramRun notify = RunSender(To("ledboard/shop-10", {"notify", "Order 42", "--passes", "2"}));
  ASSERT_EQ(notify.exitCode, 0) << notify.err;
  EXPECT_TRUE(PumpUntil([&] { return board.showing() == ShowingKind::kNotification; }));
  board.StopWorkers();
  link.reset();
}

// forget removes the configurations that a real board published: the sender
// finds the board's node id and discovery prefix in the board's profile (its
// default client id made of the host name and the profile's path) or in
// --client-id and --discovery-prefix, and leaves other boards' configurations alone.
TEST_F(SenderOverMqtt, ForgetRemovesTheBoardsRetainedDiscoveryConfigurations) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const std::string config = home.path().toStdString();
  const std::string profilePath = config + "/Tindarra/ledboard.ini";
  std::filesystem::create_directories(config + "/Tindarra");
  std::ofstream(profilePath) << "[MQTT]\nurl=" << Plain() << "\ntopic=ledboard/shop-5\ndiscovery_prefix=test-ha\n";

  BoardFixture f;
  f.profile.Set("MQTT", "url", Plain());
  f.profile.Set("MQTT", "topic", std::string("ledboard/shop-5"));
  f.profile.Set("MQTT", "discovery_prefix", std::string("test-ha"));
  CBoard& board = f.Build();
  const MqttEntries entries = ReadMqttEntries(f.profile);
  const std::string node = DiscoveryNodeId((*MqttSettingsOf(entries, LocalHostName(), profilePath))->clientId);
  const std::vector<std::string> topics = DiscoveryTopics("test-ha", node);
  Client watcher(broker.plainPort, "watcher");
  ASSERT_TRUE(watcher.Subscribe("test-ha/#"));
  {
    std::unique_ptr<MqttLink> link = MakeBoardMqtt(board, entries, profilePath, [](const std::string&) {});
    ASSERT_TRUE(link);
    link->Start();
    ASSERT_TRUE(PumpUntil([&] {
      for (const std::string& topic : topics) {
        if (watcher.Last(topic).value_or("").empty()) return false;
      }
      return true;
    }));
    board.StopWorkers();
  }
  // Another board's configuration, and one of this client id under another prefix.
  Client other(broker.plainPort, "other");
  const std::string otherTopic = DiscoveryTopics("test-ha", DiscoveryNodeId("shop-6"))[0];
  const std::string elsewhere = DiscoveryTopics("other-ha", node)[0];
  ASSERT_TRUE(other.Publish(otherTopic, "{}", true) && other.Publish(elsewhere, "{}", true));
  ASSERT_TRUE(watcher.Subscribe("other-ha/#"));
  ASSERT_TRUE(watcher.WaitFor(elsewhere, "{}"));

  const ProgramRun run = RunProgram(LEDBOARD_SEND_PROGRAM,
                                    {{"--mqtt", Plain(), "forget"}, "", {"XDG_CONFIG_HOME=" + config}, false});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(node), std::string::npos) << run.out;
  for (const std::string& topic : topics) {
    SCOPED_TRACE(topic);
    EXPECT_EQ(Retained(topic), std::nullopt);
  }
  EXPECT_EQ(Retained(otherTopic), "{}");
  EXPECT_EQ(Retained(elsewhere), "{}");

  // The options name a board that the profile does not.
  const ProgramRun named = RunProgram(
      LEDBOARD_SEND_PROGRAM,
      {{"--mqtt", Plain(), "forget", "--client-id", "shop-6"}, "", {"XDG_CONFIG_HOME=" + config}, false});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(Retained(otherTopic), std::nullopt);
  const ProgramRun prefixed = RunProgram(
      LEDBOARD_SEND_PROGRAM,
      {{"--mqtt", Plain(), "forget", "--discovery-prefix", "other-ha"}, "", {"XDG_CONFIG_HOME=" + config}, false});
  ASSERT_EQ(prefixed.exitCode, 0) << prefixed.err;
  EXPECT_EQ(Retained(elsewhere), std::nullopt);

  // A profile whose prefix cannot be a topic: nothing is removed, and the
  // option stands in for it.
  std::ofstream(profilePath) << "[MQTT]\ndiscovery_prefix=ha/#\n";
  const ProgramRun bad =
      RunProgram(LEDBOARD_SEND_PROGRAM, {{"--mqtt", Plain(), "forget"}, "", {"XDG_CONFIG_HOME=" + config}, false});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("discovery_prefix"), std::string::npos) << bad.err;
}

}  // namespace
