// A process whose name lookups go to a name server that takes every query and
// never answers: a UDP socket of its own on port 53 of a loopback address,
// named by the resolv.conf of a root folder of the process's own (the machine's
// files stay as they are). It starts the MQTT link on a broker named by a host
// name, waits until the name server has the lookup's query, and stops the link:
// the stop must not wait for the lookup, and the process must end at once
// after it.
//
//   stalled_lookup_child HOST
//
// Prints "stopped in N ms". Exits 0 when it got that far, 77 when the process
// may not have a port below 1024 or a root of its own here (not root), 3 when
// no query came (names are not looked up by DNS here).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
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

// The process's name lookups, pointed at one name server and at nothing else:
// its root becomes a folder of its own, under TMPDIR, that holds only the
// resolver's files. The libraries are loaded by then, and the C library looks
// names up by DNS itself. A root of its own rather than a mount over
// /etc/resolv.conf: where the root is a directory and not a mount point (a
// chroot, as in CI) it cannot be made private, and a mount on a shared one
// would reach every other process's /etc/resolv.conf.
class OwnResolver {
 public:
  bool Enter(const std::string& nameServer) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ledboard-resolver-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return Failed("no folder");
    folder_ = pattern;
    std::filesystem::create_directory(folder_ + "/etc");
    // Two tries of half a minute: the lookup outlasts every bound of the test.
    std::ofstream(folder_ + "/etc/resolv.conf") << "nameserver " << nameServer << "\n"
                                                << "options timeout:30 attempts:2\n";
    std::ofstream(folder_ + "/etc/nsswitch.conf") << "hosts: dns\n";
    std::ofstream(folder_ + "/etc/hosts");
    oldRoot_ = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (oldRoot_ < 0 || ::chroot(folder_.c_str()) != 0) return Failed("no root of its own");
    entered_ = ::chdir("/") == 0;
    return entered_ || Failed("cannot enter its root");
  }

  // Back in the machine's root, for the sanitizers' reports at exit.
  ~OwnResolver() {
    if (entered_ && (::fchdir(oldRoot_) != 0 || ::chroot(".") != 0)) std::abort();
    if (oldRoot_ >= 0) ::close(oldRoot_);
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

 private:
  bool Failed(const char* what) {
    std::cerr << what << ": " << std::strerror(errno) << "\n";
    return false;
  }

  std::string folder_;
  int oldRoot_ = -1;
  bool entered_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string address;
  const int nameServer = NameServerSocket(address);
  OwnResolver resolver;
  if (nameServer < 0 || !resolver.Enter(address)) return 77;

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
