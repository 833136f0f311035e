// A process with only an MQTT link, for the tests that kill it: connects to the
// broker on 127.0.0.1 at the port of argv[1], base topic argv[2], and waits.

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "remote/mqtt_link.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  MqttSettings settings;
  settings.host = "127.0.0.1";
  settings.port = static_cast<uint16_t>(std::atoi(argv[1]));
  settings.topic = argv[2];
  settings.clientId = "ledboard-test-child";
  MqttLink link(
      settings, [](const RemoteCommand&) {}, BoardView{},
      [](const std::string& line) { std::cerr << line << "\n"; });
  link.Start();
  for (;;) ::pause();
}
