#pragma once
// A board on test doubles whose receiver listens on loopback, and a socket that
// sends datagrams to it. Header-only: shared by the receiver's and the sender's
// tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <memory>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "board/qt_event_loop_poster.h"
#include "remote/udp_command_source.h"
#include "settings/profile_entries.h"
#include "tests/support/board_fixture.h"

// A UDP socket on loopback. Sends only to 127.0.0.1.
class LoopbackSocket {
 public:
  LoopbackSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  ~LoopbackSocket() { Close(); }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

  bool Send(uint16_t port, std::string_view bytes) {
    const sockaddr_in to = Loopback(port);
    return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(bytes.size());
  }

  // Binds to a free port on every interface and returns it (0 on failure).
  uint16_t BindAnyPort() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    socklen_t size = sizeof a;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return 0;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
    return ntohs(a.sin_port);
  }

  // Binds to a free port of a loopback address (127.x.y.z, host byte order), so
  // that what this socket sends comes from that address. False on failure.
  bool BindLoopbackSource(uint32_t address) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    return (address >> 24) == 127 &&
           ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  }

  // Receives one datagram without waiting; empty when none is queued.
  std::string ReceiveNow() {
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The board of BoardFixture with its hand-offs counted, built with the given
// profile "port" (0: a free port) and "allow" entry (none: not in the profile)
// and its receiver started, as the application starts it.
class ReceivingBoard {
 public:
  explicit ReceivingBoard(int32_t profilePort = 0,
                          std::optional<std::string> allowEntry = std::nullopt) {
    auto posts = posts_;
    fixture.handOff = std::make_unique<HandOff>(
        [posts, inner = QtEventLoopPoster()](std::function<void()> call) {
          inner(std::move(call));
          ++*posts;  // counted once the call is queued
        });
    fixture.profile.Set(profile_entry::kDataSection, profile_entry::kPort, profilePort);
    if (allowEntry) {
      fixture.profile.Set(profile_entry::kRemoteSection, profile_entry::kAllow, *allowEntry);
    }
    board = &fixture.Build();
    receiver = std::make_unique<UdpCommandSource>(board->port(), ReadAllowEntry(fixture.profile),
                                                  board->RemoteCommandSink(), ReportToStandardError);
    receiver->Start();
  }
  // The board's workers first: a command waiting in a hand-off is refused, and
  // the receiver, freed, ends.
  ~ReceivingBoard() {
    board->StopWorkers();
    receiver.reset();
  }

  // The port the receiver is bound to; 0 until bound.
  uint16_t Port() const { return receiver->BoundPort(); }

  // Waits until the receiver is bound; false if it does not bind in time.
  bool WaitBound() {
    return PumpUntil([this] { return Port() != 0; }, std::chrono::seconds(5));
  }

  // Sends a datagram to the receiver.
  bool Send(std::string_view bytes) { return sender.Send(Port(), bytes); }

  // Hand-offs queued on the test's event loop so far.
  int posts() const { return posts_->load(); }

  std::shared_ptr<std::atomic<int>> posts_ = std::make_shared<std::atomic<int>>(0);
  BoardFixture fixture;
  CBoard* board = nullptr;
  std::unique_ptr<UdpCommandSource> receiver;
  LoopbackSocket sender;
};

// Waits, without running this thread's event loop, until done() holds or the
// time is up.
inline bool WaitWithoutPumping(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The profile's writes of one Data entry, in order.
inline std::vector<MemoryProfile::Value> WritesOf(const MemoryProfile& profile,
                                                  std::string_view entry) {
  std::vector<MemoryProfile::Value> values;
  for (const MemoryProfile::Write& w : profile.writes()) {
    if (w.section == profile_entry::kDataSection && w.entry == entry) values.push_back(w.value);
  }
  return values;
}
