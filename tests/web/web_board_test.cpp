// The web server bound to a real board (on test doubles): a page's first
// picture is taken on the owner thread at its request, each step after it
// reaches the watching page, and the picture is the board's own LEDs.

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

#include "tests/support/board_fixture.h"
#include "tests/support/board_peer.h"
#include "tests/support/test_ports.h"
#include "web/web_board.h"

namespace {

using namespace std::chrono_literals;

// One GET on a new connection; the whole answer's body, or "" on failure.
std::string BodyOf(uint16_t port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return "";
  }
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                              std::to_string(port) + "\r\nConnection: close\r\n\r\n";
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
  return end == std::string::npos ? "" : raw.substr(end + 4);
}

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

}  // namespace
