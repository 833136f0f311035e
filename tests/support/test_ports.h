#pragma once
// Loopback ports that a test may hand to a server it starts later (a broker, a
// board), and that nothing else takes meanwhile. Header-only.
//
// A port bound to 0 and closed again is chosen from the range the kernel hands
// to outgoing connections, so any test running beside this one may be given it
// as a source port before the server binds it. These ports come from below that
// range instead, and each is reserved for the suite under an abstract Unix
// socket name ("ledboard-test-port-N"), which every test of the suite asks for
// first: two tests never choose the same port, and the name goes with the
// process, whatever way it ends. Abstract names belong to the network
// namespace, as the ports do.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace test_ports {

// The lowest port the kernel hands out for port 0 (32768 when unreadable).
inline uint16_t EphemeralLow() {
  std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
  unsigned low = 0;
  if (!(in >> low) || low <= 1024 || low > 65535) return 32768;
  return static_cast<uint16_t>(low);
}

// Takes the suite's name for port; false when another process of the suite
// holds it. fd receives the socket that holds the name.
inline bool ReserveName(uint16_t port, int& fd) {
  fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const int length = std::snprintf(a.sun_path + 1, sizeof a.sun_path - 1, "ledboard-test-port-%u",
                                   static_cast<unsigned>(port));
  const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), size) != 0) {
    ::close(fd);
    fd = -1;
    return false;
  }
  return true;
}

// Whether a socket of type can bind port on every address now.
inline bool Bindable(uint16_t port, int type) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Ports reserved for as long as the object lives: free for TCP and UDP when
// chosen, outside the kernel's range for outgoing connections, and taken by no
// other test of the suite until this object goes.
class Reservation {
 public:
  explicit Reservation(size_t count) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<unsigned> pick(1024, EphemeralLow() - 1u);
    for (int tries = 0; ports_.size() < count && tries < 10000; ++tries) {
      const auto port = static_cast<uint16_t>(pick(random));
      int fd = -1;
      if (!ReserveName(port, fd)) continue;
      if (!Bindable(port, SOCK_STREAM) || !Bindable(port, SOCK_DGRAM)) {
        ::close(fd);
        continue;
      }
      ports_.push_back(port);
      names_.push_back(fd);
    }
  }
  ~Reservation() {
    for (int fd : names_) ::close(fd);
  }
  Reservation(Reservation&& other) noexcept
      : ports_(std::move(other.ports_)), names_(std::move(other.names_)) {
    other.names_.clear();
  }
  Reservation& operator=(Reservation&& other) noexcept {
    std::swap(ports_, other.ports_);
    std::swap(names_, other.names_);
    return *this;
  }
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;

  // Fewer than asked for only when nearly every port below the range is taken.
  const std::vector<uint16_t>& ports() const { return ports_; }
  uint16_t operator[](size_t i) const { return ports_.at(i); }

 private:
  std::vector<uint16_t> ports_;
  std::vector<int> names_;
};

}  // namespace test_ports
