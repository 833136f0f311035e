// A process whose address space has no room left for another thread's stack,
// which then starts the MQTT link and the UDP receiver: each must say once that
// it is off and let the process run on, not abort it. Exits 0 when it got
// through, 77 in a sanitizer build (whose shadow memory a limit breaks).
//
//   thread_limit_child MQTT_PORT UDP_PORT

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "remote/command_receiver.h"
#include "remote/mqtt_link.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZED 1
#endif
#endif

namespace {

// The process's address space now, in bytes.
size_t AddressSpace() {
  std::ifstream status("/proc/self/status");
  std::string key;
  size_t kilobytes = 0;
  while (status >> key) {
    if (key == "VmSize:" && status >> kilobytes) return kilobytes * 1024;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SANITIZED
  return 77;
#endif
  if (argc != 3) return 2;
  MqttSettings settings;
  settings.host = "127.0.0.1";
  settings.port = static_cast<uint16_t>(std::atoi(argv[1]));
  settings.topic = "ledboard/thread-limit";
  settings.clientId = "ledboard-test-thread-limit";
  MqttLink link(
      settings, [](const RemoteCommand&) {}, BoardView{},
      [](const std::string& line) { std::cerr << line << "\n"; });
  CommandReceiver receiver(static_cast<uint16_t>(std::atoi(argv[2])), AllowList(),
                           [](const RemoteCommand&) {},
                           [](const std::string& line) { std::cerr << line << "\n"; });
  // Room for small allocations, none for a thread's stack (8 MiB by default).
  const size_t used = AddressSpace();
  const rlimit limit{used + (2u << 20), used + (2u << 20)};
  if (used == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  link.Start();
  const bool receiving = receiver.Start();
  std::cerr << "still running" << (receiving ? " (the receiver started)" : "") << "\n";
  return 0;
}
