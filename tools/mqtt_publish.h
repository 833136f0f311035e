#pragma once
// One publish to an MQTT broker, as ledboard-send --mqtt makes it: connect, publish
// at QoS 1, wait for the broker's acknowledgement, disconnect.

#include <chrono>
#include <string>
#include <vector>

#include "remote/mqtt_settings.h"

// Publishes payload to topic on the broker of broker (host, port, TLS, cafile,
// tlsInsecure, username and password; its topics and client id are not used).
// Returns empty once the broker has acknowledged it, else what failed, e.g.
// "cannot connect to 127.0.0.1:1883: Connection refused". Gives up after timeout.
std::string PublishOnce(const MqttSettings& broker, const std::string& topic,
                        const std::string& payload, bool retain,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

struct OutgoingPublish {
  std::string topic;
  std::string payload;
  bool retain = false;
};

// As PublishOnce, for several publishes on one connection: returns empty once
// the broker has acknowledged every one, else what failed (the first refusal).
std::string PublishAll(const MqttSettings& broker, const std::vector<OutgoingPublish>& publishes,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
