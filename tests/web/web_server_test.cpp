// The web server on a loopback port, with a sink that stands in for the board:
// commands reach the sink in order and the answer is the state after them; a
// watching page learns a change made elsewhere at once and is freed at the stop;
// a taken port is reported and taken over once free; the password's slowdown,
// per address, the session cookie, the logout and a changed password file;
// the checks against other sites and other Host names; odd framing and a
// handler that throws; the header limit and the connection limit per address.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "remote/mqtt_payloads.h"
#include "remote/signage_payloads.h"
#include "tests/support/test_ports.h"
#include "tests/web/temp_folder.h"
#include "web/host_names.h"
#include "web/web_server.h"

namespace {

using namespace std::chrono_literals;

// source: the loopback address the client connects from.
int Connect(uint16_t port, const char* source = "127.0.0.1") {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
    ::close(fd);
    return -1;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads from fd until the peer closes or until stop says enough; up to 10 s.
template <typename Stop>
std::string ReadUntil(int fd, Stop stop) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!stop(got) && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

struct Reply {
  int status = 0;
  std::string headers;
  std::string body;
};

// halfClose: the client then says it sends no more.
Reply Exchange(uint16_t port, const std::string& request, bool halfClose = false,
               const char* source = "127.0.0.1") {
  const int fd = Connect(port, source);
  if (fd < 0) return {};
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  if (halfClose) ::shutdown(fd, SHUT_WR);
  const std::string raw = ReadUntil(fd, [](const std::string&) { return false; });
  ::close(fd);
  Reply reply;
  if (raw.size() > 12) reply.status = std::stoi(raw.substr(9, 3));
  const size_t end = raw.find("\r\n\r\n");
  reply.headers = raw.substr(0, end);
  if (end != std::string::npos) reply.body = raw.substr(end + 4);
  return reply;
}

constexpr char kJsonHeaders[] = "X-Ledboard: 1\r\nContent-Type: application/json\r\n";

Reply Post(uint16_t port, const std::string& path, const std::string& body,
           const std::string& extra = kJsonHeaders, const char* source = "127.0.0.1") {
  return Exchange(port,
                  "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nConnection: close\r\n" + extra + "Content-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body,
                  false, source);
}

Reply Get(uint16_t port, const std::string& path, const std::string& extra = "") {
  return Exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nConnection: close\r\n" + extra + "\r\n");
}

// One request on a connection kept open, and its answer, read to the end of its body.
Reply KeepAliveGet(int fd, uint16_t port, const std::string& path) {
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  const std::string raw = ReadUntil(fd, [](const std::string& got) {
    const size_t end = got.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const size_t at = got.find("Content-Length: ");
    return at != std::string::npos && at < end &&
           got.size() >= end + 4 + std::stoul(got.substr(at + 16));
  });
  Reply reply;
  if (raw.size() > 12) reply.status = std::stoi(raw.substr(9, 3));
  const size_t end = raw.find("\r\n\r\n");
  reply.headers = raw.substr(0, end);
  if (end != std::string::npos) reply.body = raw.substr(end + 4);
  return reply;
}

// The "version" of an answer of /api/events or /api/picture.
std::string VersionOf(const std::string& body) {
  const std::string prefix = "{\"version\":";
  if (body.rfind(prefix, 0) != 0) return "";
  return body.substr(prefix.size(), body.find(',') - prefix.size());
}

template <typename Predicate>
bool WaitFor(Predicate predicate) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return predicate();
}

// A server whose sink applies each command to a view, as the board does, and
// hands the new view back to the server, as the board's observer does.
class ServerFixture : public ::testing::Test {
 protected:
  void Make(WebSettings settings) {
    server_ = std::make_unique<WebServer>(
        std::move(settings),
        [this](const RemoteCommand& command) {
          if (sinkThrows_) throw std::runtime_error("the board cannot take it");
          BoardView view;
          {
            std::lock_guard lock(mutex_);
            commands_.push_back(command);
            if (auto* c = std::get_if<ColorCommand>(&command)) view_.color = c->colorIndex;
            if (auto* s = std::get_if<SpeedCommand>(&command)) view_.speed = s->speed;
            if (auto* m = std::get_if<MessageCommand>(&command)) view_.message = m->message;
            if (auto* set = std::get_if<BoardSetCommand>(&command)) {
              if (set->message) view_.message = *set->message;
              if (set->colorIndex) view_.color = *set->colorIndex;
              if (set->speed) view_.speed = *set->speed;
              if (set->paused) view_.paused = *set->paused;
            }
            view = view_;
          }
          server_->StateChanged(view);
        },
        view_,
        [this](const std::string& line) {
          std::lock_guard lock(mutex_);
          reports_.push_back(line);
        });
    server_->SetSignageSinks({[this](const Notification& notification) {
                                std::lock_guard lock(mutex_);
                                notifications_.push_back(notification);
                                return true;
                              },
                              [this](const Playlist& playlist) {
                                std::lock_guard lock(mutex_);
                                playlists_.push_back(playlist);
                              }});
  }
  // Whether any command, notification or playlist reached the board.
  bool NothingSent() {
    std::lock_guard lock(mutex_);
    return commands_.empty() && notifications_.empty() && playlists_.empty();
  }
  WebSettings Loopback() {
    WebSettings s;
    s.address = "127.0.0.1";
    s.port = ports_[0];
    return s;
  }
  std::vector<std::string> Reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

  test_ports::Reservation ports_{1};
  std::mutex mutex_;
  BoardView view_{"start", 0, 50, false};
  std::vector<RemoteCommand> commands_;
  std::vector<Notification> notifications_;
  std::vector<Playlist> playlists_;
  std::vector<std::string> reports_;
  std::atomic<bool> sinkThrows_{false};
  std::unique_ptr<WebServer> server_;
};

TEST_F(ServerFixture, CommandsReachTheSinkAndTheAnswerIsTheNewState) {
  Make(Loopback());
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  const Reply reply = Post(ports_[0], "/api/state", R"({"message":"hi","color":"blue","speed":50})");
  EXPECT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.body, StateJson(BoardView{"hi", 3, 50, false}));
  // As over MQTT: a command that would change nothing is not sent.
  EXPECT_EQ(Post(ports_[0], "/api/state", R"({"color":3})").status, 200);
  {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(commands_, (std::vector<RemoteCommand>{
                             BoardSetCommand{.message = "hi", .colorIndex = 3, .speed = 50}}));
  }
  EXPECT_EQ(Get(ports_[0], "/api/state").body, reply.body);
  EXPECT_NE(Get(ports_[0], "/").body.find("<!DOCTYPE html>"), std::string::npos);
  EXPECT_EQ(Get(ports_[0], "/nothing").status, 404);
}

TEST_F(ServerFixture, RequestsThatAnotherSiteCouldSendAreRefused) {
  Make(Loopback());
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  const uint16_t port = ports_[0];
  const std::string json = "Content-Type: application/json\r\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a form", "Content-Type: application/x-www-form-urlencoded\r\nX-Ledboard: 1\r\n"},
      {"another media type", "Content-Type: application/jsonx\r\nX-Ledboard: 1\r\n"},
      {"no header of its own", json},
      {"another origin", json + "X-Ledboard: 1\r\nOrigin: http://evil.example\r\n"},
  };
  const std::vector<std::pair<std::string, std::string>> changes = {
      {"/api/state", R"({"color":5})"},
      {"/api/notify", R"({"message":"order 42"})"},
      {"/api/playlist", R"({"entries":[{"message":"lunch"}]})"},
  };
  for (const auto& [path, body] : changes) {
    for (const auto& [what, headers] : cases) {
      EXPECT_EQ(Post(port, path, body, headers).status, 403) << path << ": " << what;
    }
  }
  EXPECT_TRUE(NothingSent());
  // A name of another site pointed at the loopback address.
  const Reply rebound = Exchange(port, "GET /api/state HTTP/1.1\r\nHost: evil.example:" +
                                           std::to_string(port) + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(rebound.status, 403);
  EXPECT_EQ(Post(port, "/api/state", R"({"color":5})",
                 json + "X-Ledboard: 1\r\nOrigin: http://127.0.0.1:" + std::to_string(port) + "\r\n")
                .status,
            200);
  std::lock_guard lock(mutex_);
  EXPECT_EQ(commands_, (std::vector<RemoteCommand>{BoardSetCommand{.colorIndex = 5}}));
}

// With a password as without one, a request that names another site in its
// Host header is refused before anything else; the board's own names pass.
TEST_F(ServerFixture, OnlyTheBoardsOwnHostNamesAreAnswered) {
  WebSettings settings = Loopback();
  settings.passwordDigest = Sha256Of("right one");
  settings.extraHostNames = {"board.example.net"};
  Make(settings);
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  const uint16_t port = ports_[0];
  const std::string p = ":" + std::to_string(port);
  const std::string machine = MachineHostNames().at(0);
  struct Case {
    std::string host;  // empty: no Host header
    int status;        // 401: past the check, asked to log in
  };
  const std::vector<Case> cases = {
      {"127.0.0.1" + p, 401},   {"localhost" + p, 401},     {machine + p, 401},
      {"Board.Example.Net" + p, 401}, {"evil.example" + p, 403}, {"board.example.net.evil.example" + p, 403},
      {"192.0.2.1" + p, 403},  {"", 403},
  };
  for (const Case& c : cases) {
    const std::string host = c.host.empty() ? "" : "Host: " + c.host + "\r\n";
    EXPECT_EQ(Exchange(port, "GET /api/state HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n").status,
              c.status)
        << c.host;
    EXPECT_EQ(Exchange(port, "POST /api/login HTTP/1.1\r\n" + host +
                                 "Connection: close\r\nX-Ledboard: 1\r\nContent-Type: application/json\r\n"
                                 "Content-Length: 24\r\n\r\n{\"password\":\"right one\"}")
                  .status,
              c.status == 403 ? 403 : 200)
        << c.host;
  }
}

TEST_F(ServerFixture, BadBodiesAndHeadersAreRefusedAndTheServerGoesOn) {
  Make(Loopback());
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  const uint16_t port = ports_[0];
  EXPECT_EQ(Post(port, "/api/state", "{\"message\":\"" + std::string(20000, 'a') + "\"}").status, 413);
  EXPECT_EQ(Post(port, "/api/state", "{nope").status, 400);
  EXPECT_EQ(Post(port, "/api/state", "{\"message\":\"\xff\"}").status, 400);
  EXPECT_EQ(Post(port, "/api/state", "{\"message\":\"" + std::string(2041, 'a') + "\"}").status, 400);
  // A notification's body is capped as the others are; a playlist's at what MQTT takes.
  EXPECT_EQ(Post(port, "/api/notify", "{\"message\":\"" + std::string(20000, 'a') + "\"}").status, 413);
  EXPECT_EQ(Post(port, "/api/playlist", std::string(kPlaylistJsonLimit + 1, ' ')).status, 413);
  const Reply notUtf8 = Post(port, "/api/notify", "{\"message\":\"\xff\"}");
  EXPECT_EQ(notUtf8.status, 400);
  EXPECT_EQ(notUtf8.body, R"({"error":"the body is not UTF-8"})");
  EXPECT_EQ(Post(port, "/api/playlist", "{\"entries\":[{\"message\":\"\xc3\"}]}").status, 400);
  const Reply big = Get(port, "/api/state", "X-Filler: " + std::string(40000, 'x') + "\r\n");
  EXPECT_TRUE(big.status == 431 || big.status == 413) << big.status;
  EXPECT_EQ(Get(port, "/api/state").status, 200);
  EXPECT_TRUE(NothingSent());
}

// Framing the server reads through libmicrohttpd alone: each odd request is
// refused by the library or by the body limit, nothing reaches the board, and
// the server goes on serving.
TEST_F(ServerFixture, OddFramingHeadersAreRefusedAndTheServerGoesOn) {
  Make(Loopback());
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  const uint16_t port = ports_[0];
  const std::string post = "POST /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nConnection: close\r\nContent-Type: application/json\r\nX-Ledboard: 1\r\n";
  const std::string get = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\n";
  const std::string small = R"({"color":5})";
  const std::string large = "{\"message\":\"" + std::string(20000, 'a') + "\"}";
  auto chunked = [](const std::string& body) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
  };
  // In many small chunks: the body's length is nowhere in the headers.
  std::string pieces;
  for (size_t at = 0; at < large.size(); at += 1000) {
    const std::string piece = large.substr(at, 1000);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", piece.size());
    pieces += std::string(size) + "\r\n" + piece + "\r\n";
  }
  pieces += "0\r\n\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;  // 0: the connection is closed without an answer
    bool halfClose = false;
  };
  const std::vector<Case> cases = {
      {"a length that is no number, chunked", get + "Transfer-Encoding: chunked\r\nContent-Length: z\r\n\r\n0\r\n\r\n", 200},
      {"a length that is no number", post + "Content-Length: z\r\n\r\n" + small, 400},
      {"a negative length", post + "Content-Length: -1\r\n\r\n" + small, 400},
      {"a length past 64 bits", post + "Content-Length: 99999999999999999999999\r\n\r\n" + small, 413},
      {"a length in floating point", post + "Content-Length: 1e3\r\n\r\n" + small, 400},
      {"a length with a sign", post + "Content-Length: +11\r\n\r\n" + small, 400},
      {"a length too large for the limit", post + "Content-Length: 20014\r\n\r\n" + large, 413},
      {"a chunked body too large", post + "Transfer-Encoding: chunked\r\n\r\n" + chunked(large), 413},
      {"a chunked body too large, in pieces", post + "Transfer-Encoding: chunked\r\n\r\n" + pieces, 413},
      {"a chunk size that is no number", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + small + "\r\n0\r\n\r\n", 400},
      // A body of unknown length, to the connection's end.
      {"an unknown transfer coding", post + "Transfer-Encoding: gzip\r\n\r\n" + small, 0, true},
      {"chunked and a length together", post + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n" + chunked(large), 413},
  };
  for (const Case& c : cases) {
    const Reply reply = Exchange(port, c.request, c.halfClose);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.headers;
    EXPECT_EQ(Get(port, "/api/state").status, 200) << "after " << c.what;
  }
  EXPECT_TRUE(NothingSent());
  // A body within the limit in chunks is the command it holds.
  EXPECT_EQ(Exchange(port, post + "Transfer-Encoding: chunked\r\n\r\n" + chunked(small)).status, 200);
  std::lock_guard lock(mutex_);
  EXPECT_EQ(commands_, (std::vector<RemoteCommand>{BoardSetCommand{.colorIndex = 5}}));
}

// An exception from the board's side of a request (here the sink) is answered
// 500 and never reaches libmicrohttpd's C code.
TEST_F(ServerFixture, ARequestWhoseHandlingThrowsIsAnswered500AndTheServerGoesOn) {
  Make(Loopback());
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  sinkThrows_ = true;
  const Reply failed = Post(ports_[0], "/api/state", R"({"color":5})");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, R"({"error":"the request could not be served"})");
  EXPECT_NE(failed.headers.find("X-Content-Type-Options: nosniff"), std::string::npos) << failed.headers;
  sinkThrows_ = false;
  EXPECT_EQ(Post(ports_[0], "/api/state", R"({"color":5})").status, 200);
}

TEST_F(ServerFixture, AWatcherLearnsEachChangeAtOnceAndIsFreedAtTheStop) {
  Make(Loopback());
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  const uint16_t port = ports_[0];
  // Without a version: the state at once.
  const Reply first = Get(port, "/api/events");
  ASSERT_EQ(first.status, 200);
  const std::string prefix = "{\"version\":";
  ASSERT_EQ(first.body.rfind(prefix, 0), 0u) << first.body;
  const std::string version = first.body.substr(prefix.size(), first.body.find(',') - prefix.size());
  EXPECT_EQ(first.body, prefix + version + ",\"playlist_version\":0,\"state\":" + StateJson(view_) + "}");

  // With the version seen: the answer waits for a change from another source
  // (UDP, the dialog), as the board's observer hands it over.
  const BoardView changed{"from udp", 2, 9, true};
  Reply next;
  std::thread watcher([&] { next = Get(port, "/api/events?after=" + version); });
  // The change comes whether or not the request is waiting yet: either way the
  // answer is the new state.
  server_->StateChanged(changed);
  watcher.join();
  ASSERT_EQ(next.status, 200);
  EXPECT_NE(next.body.find(",\"state\":" + StateJson(changed) + "}"), std::string::npos) << next.body;
  const std::string version2 = next.body.substr(prefix.size(), next.body.find(',') - prefix.size());
  EXPECT_NE(version2, version);

  // A watcher waiting when the server stops is answered at once.
  Reply last;
  std::thread waiting([&] { last = Get(port, "/api/events?after=" + version2); });
  const auto before = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - before < 200ms) std::this_thread::yield();
  server_->Stop();
  waiting.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_TRUE(last.status == 503 || last.status == 0) << last.status;
}

TEST_F(ServerFixture, APictureWatcherGetsTheLatestAtMost25ASecondAndIsFreedAtTheStop) {
  Make(Loopback());
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  const uint16_t port = ports_[0];
  LedPicture picture;
  picture.columns[0] = 1;
  server_->picture().Publish(picture);
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  const auto asked = std::chrono::steady_clock::now();
  Reply reply = KeepAliveGet(fd, port, "/api/picture");
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_NE(reply.body.find("\"columns\":\"00000001"), std::string::npos) << reply.body;
  // Many steps between two answers: the next answer is the last of them.
  constexpr int kAnswers = 5;
  for (int i = 1; i < kAnswers; ++i) {
    const std::string seen = VersionOf(reply.body);
    for (int step = 0; step < 30; ++step) {
      ++picture.columns[0];
      server_->picture().Publish(picture);
    }
    reply = KeepAliveGet(fd, port, "/api/picture?after=" + seen);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(std::stoull(VersionOf(reply.body)), std::stoull(seen) + 30);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", picture.columns[0]);
    EXPECT_NE(reply.body.find(std::string("\"columns\":\"") + hex), std::string::npos) << reply.body;
  }
  // However fast the board steps, one connection is answered at most 25 times a second.
  EXPECT_GE(std::chrono::steady_clock::now() - asked,
            (kAnswers - 1) * std::chrono::milliseconds(1000) / WebServer::kPicturesPerSecond);

  // A watcher of a picture that does not change waits, and is answered at the stop.
  Reply last;
  std::thread waiting([&] { last = KeepAliveGet(fd, port, "/api/picture?after=" + VersionOf(reply.body)); });
  while (!server_->picture().Wanted()) std::this_thread::yield();
  const auto before = std::chrono::steady_clock::now();
  server_->Stop();
  waiting.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_TRUE(last.status == 503 || last.status == 0) << last.status;
  ::close(fd);
}

TEST_F(ServerFixture, AReaderThatNeverReadsHoldsUpOnlyItsOwnConnection) {
  Make(Loopback());
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  const uint16_t port = ports_[0];
  server_->picture().Publish(LedPicture{});
  // 100 pictures asked for at once and never read: at 25 a second that
  // connection's answers take 4 s to go out.
  const int greedy = Connect(port);
  ASSERT_GE(greedy, 0);
  std::string requests;
  for (int i = 0; i < 100; ++i) {
    requests += "GET /api/picture HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  }
  ASSERT_EQ(::send(greedy, requests.data(), requests.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(requests.size()));
  // Another page is answered at once, and a new picture reaches it.
  const auto start = std::chrono::steady_clock::now();
  const int other = Connect(port);
  ASSERT_GE(other, 0);
  const Reply first = KeepAliveGet(other, port, "/api/picture");
  ASSERT_EQ(first.status, 200);
  LedPicture changed;
  changed.columns[5] = 0xf0f0f0f0u;
  server_->picture().Publish(changed);
  const Reply next = KeepAliveGet(other, port, "/api/picture?after=" + VersionOf(first.body));
  EXPECT_NE(next.body.find("f0f0f0f0"), std::string::npos) << next.body;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  ::close(other);
  ::close(greedy);
}

TEST_F(ServerFixture, ATakenPortIsReportedAndTakenOnceFree) {
  const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(ports_[0]);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  Make(Loopback());
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return !Reports().empty(); }));
  EXPECT_EQ(Reports()[0], "ledboard: web server address 127.0.0.1:" + std::to_string(ports_[0]) +
                              " is in use; the board keeps trying to get it and serves no page until then");
  ::close(holder);
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  EXPECT_EQ(Get(ports_[0], "/api/state").status, 200);
  EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(ServerFixture, AWrongPasswordIsRefusedAndSlowsTheNextTry) {
  WebSettings settings = Loopback();
  settings.passwordDigest = Sha256Of("right one");
  Make(settings);
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  const uint16_t port = ports_[0];
  EXPECT_EQ(Get(port, "/api/state").status, 401);
  EXPECT_EQ(Get(port, "/api/events").status, 401);
  EXPECT_EQ(Get(port, "/api/picture").status, 401);
  EXPECT_EQ(Post(port, "/api/state", R"({"color":1})").status, 401);
  EXPECT_EQ(Post(port, "/api/login", R"({"password":"wrong"})").status, 401);
  // Even the right password waits out the pause.
  const Reply held = Post(port, "/api/login", R"({"password":"right one"})");
  EXPECT_EQ(held.status, 429);
  EXPECT_NE(held.headers.find("Retry-After: 1"), std::string::npos) << held.headers;
  Reply in;
  ASSERT_TRUE(WaitFor([&] {
    in = Post(port, "/api/login", R"({"password":"right one"})");
    return in.status != 429;
  }));
  ASSERT_EQ(in.status, 200);
  const size_t at = in.headers.find("Set-Cookie: ledboard_session=");
  ASSERT_NE(at, std::string::npos) << in.headers;
  const std::string cookieLine = in.headers.substr(at, in.headers.find("\r\n", at) - at);
  EXPECT_NE(cookieLine.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookieLine.find("SameSite=Strict"), std::string::npos);
  const std::string token = cookieLine.substr(12, cookieLine.find(';') - 12);
  EXPECT_EQ(Get(port, "/api/state", "Cookie: " + token + "\r\n").status, 200);
  EXPECT_EQ(Get(port, "/api/picture", "Cookie: " + token + "\r\n").status, 200);
  EXPECT_EQ(Post(port, "/api/state", R"({"color":1})",
                 "Cookie: " + token + "\r\nX-Ledboard: 1\r\nContent-Type: application/json\r\n")
                .status,
            200);
  EXPECT_EQ(Get(port, "/api/state", "Cookie: ledboard_session=guessed\r\n").status, 401);
  // Notifications and the playlist as well; and a playlist longer than the
  // other bodies is taken only from a page that is logged in.
  EXPECT_EQ(Post(port, "/api/notify", R"({"message":"order 42"})").status, 401);
  EXPECT_EQ(Get(port, "/api/playlist").status, 401);
  std::string longPlaylist = R"({"entries":[)";
  for (int i = 0; i < 100; ++i) longPlaylist += (i ? "," : "") + std::string(R"({"message":")") + std::string(200, 'a') + "\"}";
  longPlaylist += "]}";
  ASSERT_GT(longPlaylist.size(), 16u * 1024);
  EXPECT_EQ(Post(port, "/api/playlist", longPlaylist).status, 413);
  const std::string session = "Cookie: " + token + "\r\nX-Ledboard: 1\r\nContent-Type: application/json\r\n";
  const Reply taken = Post(port, "/api/playlist", longPlaylist, session);
  EXPECT_EQ(taken.status, 200) << taken.body;
  EXPECT_EQ(Post(port, "/api/notify", R"({"message":"order 42","seconds":5})", session).status, 200);
  std::lock_guard lock(mutex_);
  ASSERT_EQ(playlists_.size(), 1u);
  EXPECT_EQ(playlists_[0].entries.size(), 100u);
  ASSERT_EQ(notifications_.size(), 1u);
  EXPECT_EQ(notifications_[0].seconds, 5);
}

// Tries that arrive together are heard one by one; a guesser at another
// address costs the owner nothing.
TEST_F(ServerFixture, WrongPasswordsSlowTheirOwnAddressOnly) {
  WebSettings settings = Loopback();
  settings.passwordDigest = Sha256Of("right one");
  Make(settings);
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  const uint16_t port = ports_[0];
  constexpr char kGuesser[] = "127.0.0.2";
  // Many wrong tries at once from one address: each heard one starts a wait of
  // at least half a second, which the others must sit out.
  std::vector<std::thread> tries;
  std::atomic<int> heard{0};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 16; ++i) {
    tries.emplace_back([&] {
      const int status = Post(port, "/api/login", R"({"password":"wrong"})", kJsonHeaders, kGuesser).status;
      if (status == 401) ++heard;
      EXPECT_TRUE(status == 401 || status == 429) << status;
    });
  }
  for (std::thread& t : tries) t.join();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(heard, 1);
  EXPECT_LE(heard, 1 + took / 500ms) << "in " << std::chrono::duration<double>(took).count() << " s";

  // The moment a wrong guess is heard again, the owner at another address is heard too.
  ASSERT_TRUE(WaitFor([&] {
    return Post(port, "/api/login", R"({"password":"wrong"})", kJsonHeaders, kGuesser).status == 401;
  }));
  EXPECT_EQ(Post(port, "/api/login", R"({"password":"right one"})").status, 200);
}

// The session cookie of a login's answer, as a Cookie header's value.
std::string SessionOf(const Reply& login) {
  const size_t at = login.headers.find("Set-Cookie: ledboard_session=");
  if (at == std::string::npos) return "";
  const size_t start = at + 12;
  return login.headers.substr(start, login.headers.find(';', start) - start);
}

// A logout ends its session; a changed or removed password file ends every
// session of the old password, and the new one is asked for.
TEST_F(ServerFixture, SessionsEndAtALogoutAndWhenThePasswordFileChanges) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  WebSettings settings = Loopback();
  settings.passwordFile = folder.Write("password", "first\n");
  settings.passwordDigest = Sha256Of("first");
  Make(settings);
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  const uint16_t port = ports_[0];
  EXPECT_EQ(Get(port, "/api/session").body, R"({"password":true})");
  auto login = [&](const std::string& password, const char* source) {
    return Post(port, "/api/login", "{\"password\":\"" + password + "\"}", kJsonHeaders, source);
  };
  auto state = [&](const std::string& session) {
    return Get(port, "/api/state", "Cookie: " + session + "\r\n").status;
  };
  const std::string a = SessionOf(login("first", "127.0.0.1"));
  const std::string b = SessionOf(login("first", "127.0.0.2"));
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  ASSERT_EQ(state(a), 200);

  const Reply out = Post(port, "/api/logout", "{}", "Cookie: " + a + "\r\n" + kJsonHeaders);
  EXPECT_EQ(out.status, 200);
  EXPECT_NE(out.headers.find("Set-Cookie: ledboard_session=; Path=/; Max-Age=0"), std::string::npos) << out.headers;
  EXPECT_EQ(state(a), 401);
  EXPECT_EQ(state(b), 200);

  // The password changed while b is logged in.
  folder.Write("password", "other\n");
  EXPECT_EQ(state(b), 401);
  EXPECT_EQ(login("first", "127.0.0.3").status, 401);
  const std::string c = SessionOf(login("other", "127.0.0.1"));
  EXPECT_EQ(state(c), 200);

  // Removed: every session ends and nobody can log in, until it is back.
  std::filesystem::remove(settings.passwordFile);
  EXPECT_EQ(state(c), 401);
  EXPECT_EQ(login("other", "127.0.0.1").status, 503);
  folder.Write("password", "third\n");
  EXPECT_EQ(state(SessionOf(login("third", "127.0.0.1"))), 200);
  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], "ledboard: web server: password_file \"" + settings.passwordFile +
                            "\" does not exist; nobody can log in until it can be read");
  EXPECT_EQ(reports[1], "ledboard: web server: password_file \"" + settings.passwordFile +
                            "\" is read again; the page takes its password");
}

TEST_F(ServerFixture, OneAddressHoldsNoMoreThanItsShareOfConnections) {
  Make(Loopback());
  server_->Start();
  ASSERT_TRUE(WaitFor([&] { return server_->BoundPort() != 0; }));
  std::vector<int> idle;
  for (unsigned i = 0; i < WebServer::kConnectionsPerAddress; ++i) {
    const int fd = Connect(ports_[0]);
    ASSERT_GE(fd, 0);
    ::send(fd, "G", 1, MSG_NOSIGNAL);  // a request that never ends
    idle.push_back(fd);
  }
  // One more from the same address is closed without an answer.
  const int extra = Connect(ports_[0]);
  ASSERT_GE(extra, 0);
  const std::string request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ::send(extra, request.data(), request.size(), MSG_NOSIGNAL);
  EXPECT_EQ(ReadUntil(extra, [](const std::string&) { return false; }), "");
  ::close(extra);
  for (int fd : idle) ::close(fd);
  // Their connections go with them, and the address is served again.
  ASSERT_TRUE(WaitFor([&] { return Get(ports_[0], "/api/state").status == 200; }));
}

}  // namespace
