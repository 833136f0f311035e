#include "tools/mqtt_publish.h"

#include <mosquitto.h>

#include "remote/mqtt_client_setup.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr int kQos = 1;
constexpr int kKeepAliveSeconds = 30;
constexpr int kLoopTimeoutMs = 100;

// What the callbacks learn, on this one thread.
struct Progress {
  std::string topic;
  std::string payload;
  bool retain = false;
  int mid = -1;
  bool acknowledged = false;
  std::string refused;    // the broker's answer to CONNECT, when not a success
  std::string lastError;  // the library's last error or warning
};

}  // namespace

std::string PublishOnce(const MqttSettings& broker, const std::string& topic,
                        const std::string& payload, bool retain,
                        std::chrono::milliseconds timeout) {
  mosquitto_lib_init();
  Progress progress;
  progress.topic = topic;
  progress.payload = payload;
  progress.retain = retain;
  // No client id: the library makes a random one, so that two senders never
  // push each other off the broker.
  mosquitto* client = mosquitto_new(nullptr, true, &progress);
  if (client == nullptr) return "cannot create an MQTT client";
  mosquitto_connect_callback_set(client, [](mosquitto* c, void* self, int rc) {
    auto* p = static_cast<Progress*>(self);
    if (rc != 0) {
      p->refused = mosquitto_connack_string(rc);
      return;
    }
    const int sent = mosquitto_publish(c, &p->mid, p->topic.c_str(), static_cast<int>(p->payload.size()),
                                       p->payload.data(), kQos, p->retain);
    if (sent != MOSQ_ERR_SUCCESS) p->lastError = mosquitto_strerror(sent);
  });
  mosquitto_publish_callback_set(client, [](mosquitto*, void* self, int mid) {
    auto* p = static_cast<Progress*>(self);
    if (mid == p->mid) p->acknowledged = true;
  });
  mosquitto_log_callback_set(client, [](mosquitto*, void* self, int level, const char* text) {
    if ((level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) != 0 && text != nullptr) {
      static_cast<Progress*>(self)->lastError = text;
    }
  });
  if (const std::string problem = ConfigureMqttClient(client, broker); !problem.empty()) {
    mosquitto_destroy(client);
    return problem;
  }

  const std::string where = broker.BrokerName();
  auto failure = [&](int rc) -> std::string {
    std::string why = rc != MOSQ_ERR_ERRNO ? mosquitto_strerror(rc)
                      : errno != 0        ? std::strerror(errno)
                                          : "the connection failed";
    if (!progress.refused.empty()) why = progress.refused;
    if (!progress.lastError.empty() && progress.lastError != why) why += " (" + progress.lastError + ")";
    return why;
  };
  std::string error;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Asynchronous: a host that drops the packets cannot hold the sender past the timeout.
  int rc = mosquitto_connect_async(client, broker.host.c_str(), broker.port, kKeepAliveSeconds);
  if (rc != MOSQ_ERR_SUCCESS) error = "cannot connect to " + where + ": " + failure(rc);
  while (error.empty() && !progress.acknowledged) {
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "no answer from " + where + " within " + std::to_string(timeout.count() / 1000) + " s";
      break;
    }
    errno = 0;
    rc = mosquitto_loop(client, kLoopTimeoutMs, 1);
    if (rc == MOSQ_ERR_SUCCESS && MqttSocketFailed(client)) {
      error = "cannot connect to " + where + ": the connection was refused or closed";
    } else if (rc != MOSQ_ERR_SUCCESS) {
      error = "cannot publish to " + where + ": " + failure(rc);
    }
  }
  if (progress.acknowledged) {
    mosquitto_disconnect(client);
    for (int i = 0; i < 5 && mosquitto_loop(client, kLoopTimeoutMs, 1) == MOSQ_ERR_SUCCESS; ++i) {
    }
  }
  mosquitto_destroy(client);
  mosquitto_lib_cleanup();
  return error;
}
