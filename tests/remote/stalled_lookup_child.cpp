// A process whose name lookups go to a name server that takes every query and
// never answers: a UDP socket of its own on port 53 of a loopback address,
// named by a resolv.conf that is bind-mounted over /etc/resolv.conf in a mount
// namespace of the process's own (the machine's file stays as it is). It starts
// the MQTT link on a broker named by a host name, waits until the name server
// has the lookup's query, and stops the link: the stop must not wait for the
// lookup, and the process must end at once after it.
//
//   stalled_lookup_child HOST
//
// Prints "stopped in N ms". Exits 0 when it got that far, 77 when the process
// may not have a mount namespace, a port below 1024 or a resolv.conf of its
// own here (not root, or a sanitizer's thread makes it share its file system
// information), 3 when no query came (names are not looked up by DNS here).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "remote/mqtt_link.h"

namespace {

// A socket on port 53 of a loopback address of this process's own, or -1.
int NameServerSocket(std::string& address) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const unsigned pid = static_cast<unsigned>(::getpid());
  address = "127.53." + std::to_string((pid >> 8) & 0xFF) + "." + std::to_string(1 + pid % 254);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(53);
  ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::cerr << "cannot bind " << address << ":53: " << std::strerror(errno) << "\n";
    ::close(fd);
    return -1;
  }
  return fd;
}

// Points this process's name lookups at address, and at nothing else.
bool UseNameServer(const std::string& address) {
  char path[] = "/tmp/ledboard-resolv-XXXXXX";
  const int file = ::mkstemp(path);
  if (file < 0) return false;
  ::close(file);
  std::ofstream(path) << "nameserver " << address << "\n";
  const bool mounted = ::unshare(CLONE_NEWNS) == 0 &&
                       ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       ::mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
  if (!mounted) std::cerr << "no resolv.conf of its own: " << std::strerror(errno) << "\n";
  ::unlink(path);  // the mount keeps the file
  return mounted;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // Before any thread: a process that shares its file system information with
  // another thread may not have a mount namespace of its own.
  std::string address;
  const int nameServer = NameServerSocket(address);
  if (nameServer < 0 || !UseNameServer(address)) return 77;

  MqttSettings settings;
  settings.host = argv[1];
  settings.port = 1883;
  settings.topic = "ledboard/stalled-lookup";
  settings.clientId = "ledboard-test-stalled-lookup";
  MqttLink link(
      settings, [](const RemoteCommand&) {}, BoardView{},
      [](const std::string& line) { std::cerr << line << "\n"; });
  link.Start();

  // The query, which is read and never answered.
  pollfd p{nameServer, POLLIN, 0};
  if (::poll(&p, 1, 10000) != 1) {
    std::cerr << "no query came to the name server\n";
    return 3;
  }
  char query[512];
  (void)::recv(nameServer, query, sizeof query, 0);

  const auto before = std::chrono::steady_clock::now();
  link.Stop();
  const auto took = std::chrono::steady_clock::now() - before;
  std::cout << "stopped in " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
  return 0;
}
