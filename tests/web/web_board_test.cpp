// The web server bound to a real board (on test doubles): a page's first
// picture is taken on the owner thread at its request, each step after it
// reaches the watching page, and the picture is the board's own LEDs; a
// notification sent from a page is shown or queued by the board, within its
// bound, and a playlist sent from a page is the board's and its profile's.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "remote/signage_payloads.h"
#include "settings/memory_profile.h"
#include "tests/support/board_fixture.h"
#include "tests/support/board_peer.h"
#include "tests/support/test_ports.h"
#include "tests/web/temp_folder.h"
#include "web/web_board.h"

namespace {

using namespace std::chrono_literals;

struct Answer {
  int status = 0;
  std::string body;
};

// One request on a new connection, and its whole answer; status 0 on failure.
Answer Exchange(uint16_t port, const std::string& method, const std::string& path,
                const std::string& body = "") {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return {};
  }
  const std::string request =
      method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nConnection: close\r\nX-Ledboard: 1\r\nContent-Type: application/json\r\n" +
      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string raw;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    raw.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  const size_t end = raw.find("\r\n\r\n");
  if (raw.size() < 12 || end == std::string::npos) return {};
  return {std::stoi(raw.substr(9, 3)), raw.substr(end + 4)};
}

std::string BodyOf(uint16_t port, const std::string& path) { return Exchange(port, "GET", path).body; }

// A request answered while the test thread runs the board's owner loop.
Answer Pumped(uint16_t port, const std::string& method, const std::string& path,
              const std::string& body = "") {
  std::atomic<bool> done{false};
  Answer answer;
  std::thread page([&] {
    answer = Exchange(port, method, path, body);
    done = true;
  });
  PumpUntil([&] { return done.load(); });
  page.join();
  return answer;
}

// A board showing its standing message, standing still, and its web server on a loopback port.
struct WebBoard {
  WebBoard() {
    board = &f.Build();
    f.SetMessage("standing");
    WebEntries entries;
    entries.listen = "127.0.0.1:" + std::to_string(ports[0]);
    server = MakeBoardWeb(*board, entries);
    server->Start();
    PumpUntil([&] { return server->BoundPort() != 0; });
  }
  ~WebBoard() {
    board->StopWorkers();
    server.reset();
  }
  Answer Call(const std::string& method, const std::string& path, const std::string& body = "") {
    return Pumped(ports[0], method, path, body);
  }
  test_ports::Reservation ports{1};
  BoardFixture f;
  CBoard* board = nullptr;
  std::unique_ptr<WebServer> server;
};

// The "columns" that the picture's answer holds for picture.
std::string ColumnsOf(const LedPicture& picture) {
  std::string hex;
  for (uint32_t column : picture.columns) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", column);
    hex += digits;
  }
  return "\"columns\":\"" + hex + "\"";
}

std::string VersionOf(const std::string& body) {
  const std::string prefix = "{\"version\":";
  if (body.rfind(prefix, 0) != 0) return "";
  return body.substr(prefix.size(), body.find(',') - prefix.size());
}

TEST(BoardWeb, APagesPicturesAreTheBoardsLedsTakenAtItsRequestAndAtEachStep) {
  test_ports::Reservation ports(1);
  BoardFixture f;
  CBoard& board = f.Build();
  f.SetMessage("AB");
  BoardPeer::colorIndex(board) = 2;
  BoardPeer::scrollPos(board) = 90;  // the text in view, the board standing still
  WebEntries entries;
  entries.listen = "127.0.0.1:" + std::to_string(ports[0]);
  std::unique_ptr<WebServer> server = MakeBoardWeb(board, entries);
  ASSERT_TRUE(server);
  server->Start();
  ASSERT_TRUE(PumpUntil([&] { return server->BoundPort() != 0; }));

  // Nobody watched before: the first request has the owner thread take the
  // picture, with no step needed.
  std::atomic<bool> done{false};
  std::string first;
  std::thread page([&] {
    first = BodyOf(ports[0], "/api/picture");
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  page.join();
  const LedPicture standing = board.Picture();
  ASSERT_NE(standing.columns, LedPicture().columns);
  EXPECT_NE(first.find(ColumnsOf(standing)), std::string::npos) << first;
  EXPECT_NE(first.find("\"color\":2"), std::string::npos) << first;

  // Watched: a step reaches the waiting page.
  done = false;
  std::string next;
  page = std::thread([&] {
    next = BodyOf(ports[0], "/api/picture?after=" + VersionOf(first));
    done = true;
  });
  board.StartScroller();  // its first step runs at once
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  page.join();
  EXPECT_EQ(board.scrollPos(), 92u);
  EXPECT_NE(next.find(ColumnsOf(board.Picture())), std::string::npos) << next;
  EXPECT_NE(board.Picture(), standing);

  board.StopWorkers();
  server.reset();  // removes its observers from the board
}

TEST(BoardWeb, AResumeFromAPageWhileTheDialogIsOpenIsRefusedSayingWhyAndTheRestApplied) {
  WebBoard web;
  CBoard& board = *web.board;
  BoardPeer::paused(board) = 1;  // a left click: the scroller opens the dialog
  Answer resume;
  web.f.requests.settingsDialog = [&](SettingsValues&) {
    resume = web.Call("POST", "/api/state", R"({"color":3,"paused":false})");
    return false;
  };
  board.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return web.f.requests.settingsOpenedWith.size() == 1 && !web.f.ScrollerRecorded(); }));
  EXPECT_EQ(resume.status, 409) << resume.body;
  EXPECT_NE(resume.body.find("the settings dialog is open"), std::string::npos) << resume.body;
  EXPECT_EQ(board.colorIndex(), 3);
  // Once the dialog is closed a resume from a page goes on.
  ASSERT_TRUE(board.paused());
  const Answer later = web.Call("POST", "/api/state", R"({"paused":false})");
  EXPECT_EQ(later.status, 200) << later.body;
  EXPECT_FALSE(board.paused());
}

TEST(BoardWeb, ANotificationFromAPageIsShownOrQueuedWithinTheBoardsBound) {
  WebBoard web;
  CBoard& board = *web.board;
  const Answer first = web.Call("POST", "/api/notify", R"({"message":"order 42","color":"green","passes":3})");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_NE(first.body.find(R"("showing":"notification")"), std::string::npos) << first.body;
  EXPECT_EQ(board.showing(), ShowingKind::kNotification);
  EXPECT_EQ(board.ShownText(), "order 42");
  EXPECT_EQ(board.shownColor(), 1);
  EXPECT_EQ(board.View().message, "standing");  // the standing message stays

  // Behind the one shown, as many wait as the board holds; the next is refused, saying why.
  for (size_t i = 1; i <= kMaxWaitingNotifications; ++i) {
    ASSERT_EQ(web.Call("POST", "/api/notify", R"({"message":"next"})").status, 200) << i;
  }
  const Answer full = web.Call("POST", "/api/notify", R"({"message":"one too many"})");
  EXPECT_EQ(full.status, 429);
  EXPECT_EQ(full.body, R"({"error":"a notification was refused: 16 wait already"})");
  EXPECT_EQ(board.notificationsWaiting(), kMaxWaitingNotifications);
  EXPECT_NE(BodyOf(web.ports[0], "/api/state").find(R"("notifications_waiting":16)"), std::string::npos);

  // A refused notification says why, as over MQTT.
  for (const auto& [body, reason] : std::vector<std::pair<std::string, std::string>>{
           {R"({"message":"x","passes":0})", "passes is a whole number from 1 to 100"},
           {R"({"message":"x","passes":2,"seconds":5})", "it gives both passes and seconds"},
           {R"({"message":"😀"})", "the notification was rejected: the message: "},
           {R"({"text":"x"})", "is none of message"},
       }) {
    const Answer refused = web.Call("POST", "/api/notify", body);
    EXPECT_EQ(refused.status, 400) << body;
    EXPECT_NE(refused.body.find(reason), std::string::npos) << body << " " << refused.body;
  }
  EXPECT_EQ(board.notificationsWaiting(), kMaxWaitingNotifications);
}

TEST(BoardWeb, APlaylistFromAPageIsTheBoardsAndItsProfilesAndPagesLearnOfIt) {
  WebBoard web;
  CBoard& board = *web.board;
  EXPECT_EQ(web.Call("GET", "/api/playlist").body, R"({"entries":[]})");
  const std::string before = web.Call("GET", "/api/events").body;
  const size_t at = before.find(R"("playlist_version":)");
  ASSERT_NE(at, std::string::npos) << before;

  const std::string sent =
      R"({"entries":[{"message":"lunch","days":"Mon-Fri","hours":"11:00-14:00","color":2},)"
      R"({"message":"本日","passes":2}]})";
  const Answer replaced = web.Call("POST", "/api/playlist", sent);
  ASSERT_EQ(replaced.status, 200) << replaced.body;
  ASSERT_EQ(board.playlist().entries.size(), 2u);
  EXPECT_EQ(board.playlist().entries[0].startMinute, 11 * 60);
  EXPECT_EQ(replaced.body, PlaylistJson(board.playlist()));
  EXPECT_EQ(web.Call("GET", "/api/playlist").body, replaced.body);
  // Saved in the profile, as the board saves a playlist from MQTT.
  MemoryProfile& profile = web.f.profile;
  EXPECT_EQ(profile.GetProfileString("Playlist1", "message", ""), "lunch");
  EXPECT_EQ(profile.GetProfileString("Playlist1", "hours", ""), "11:00-14:00");
  EXPECT_EQ(profile.GetProfileInt("Playlist1", "color", -1), 2);
  EXPECT_EQ(profile.GetProfileInt("Playlist2", "passes", -1), 2);
  // A page that watches learns that the playlist is another one.
  const Answer after = web.Call("GET", "/api/events?after=" + VersionOf(before));
  EXPECT_NE(after.body.find(R"("playlist_entries":2)"), std::string::npos) << after.body;
  EXPECT_EQ(after.body.find(before.substr(at, before.find(',', at) - at)), std::string::npos) << after.body;

  // A refused playlist changes nothing, and says why.
  const Answer refused =
      web.Call("POST", "/api/playlist", R"({"entries":[{"message":"late","hours":"22:00-02:00"}]})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.body.find("the playlist was rejected: entry 1: "), std::string::npos) << refused.body;
  EXPECT_EQ(board.playlist().entries.size(), 2u);
  // An empty one clears it.
  EXPECT_EQ(web.Call("POST", "/api/playlist", R"({"entries":[]})").body, R"({"entries":[]})");
  EXPECT_TRUE(board.playlist().entries.empty());
}

// A password that crosses the network in the clear is warned of at start, once.
TEST(BoardWeb, APasswordOverPlainHttpOnTheNetworkIsWarnedOf) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string password = folder.Write("password", "secret\n");
  const std::string certificate = folder.Write("cert.pem", "CERT");
  const std::string key = folder.Write("key.pem", "KEY");
  struct Case {
    std::string listen;
    bool tls;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"0.0.0.0:8080", false, true},
      {"192.0.2.7:8080", false, true},
      {"[::]:8080", false, true},
      {"0.0.0.0:8443", true, false},
      {"127.0.0.1:8080", false, false},
      {"[::1]:8080", false, false},
  };
  BoardFixture f;
  CBoard& board = f.Build();
  for (const Case& c : cases) {
    WebEntries entries;
    entries.listen = c.listen;
    entries.passwordFile = password;
    if (c.tls) {
      entries.certificate = certificate;
      entries.key = key;
    }
    std::vector<std::string> lines;
    const std::unique_ptr<WebServer> server =
        MakeBoardWeb(board, entries, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(server) << c.listen;
    if (c.warned) {
      ASSERT_EQ(lines.size(), 1u) << c.listen;
      EXPECT_EQ(lines[0], "ledboard: profile section [Web]: listen \"" + c.listen +
                              "\" takes the password over plain HTTP, which anyone on the network "
                              "can read: give certificate and key for HTTPS");
    } else {
      EXPECT_TRUE(lines.empty()) << c.listen << ": " << lines[0];
    }
  }
  board.StopWorkers();
}

}  // namespace
