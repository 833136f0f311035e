#include "tools/mqtt_publish.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include "remote/mqtt_client_setup.h"
#include "remote/mqtt_payloads.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <utility>

namespace {

constexpr int kQos = 1;
constexpr int kKeepAliveSeconds = 30;
constexpr int kLoopTimeoutMs = 100;

// What the callbacks learn, on this one thread.
struct Progress {
  const std::vector<OutgoingPublish>* publishes = nullptr;
  std::map<int, std::string> pending;  // the topics of the message ids not yet acknowledged
  bool published = false;        // every publish handed to the library
  bool v5 = true;                // MQTT 5 until the broker says it speaks only 3.1.1
  bool fallBack = false;         // the broker refused MQTT 5: connect again with 3.1.1
  bool acknowledged = false;
  std::string refused;           // the broker's answer to CONNECT, when not a success
  std::string publishRefused;    // MQTT 5: the broker's reason for not taking the first refused publish
  std::string refusedTopic;
  std::string lastError;         // the library's last error or warning
};

// An id that no other publish has: 128 random bits, in hexadecimal.
std::string NewPublishId() {
  std::random_device random;
  std::string id;
  char digits[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
    id += digits;
  }
  return id;
}

}  // namespace

std::string PublishOnce(const MqttSettings& broker, const std::string& topic,
                        const std::string& payload, bool retain,
                        std::chrono::milliseconds timeout) {
  return PublishAll(broker, {{topic, payload, retain}}, timeout);
}

std::string PublishAll(const MqttSettings& broker, const std::vector<OutgoingPublish>& publishes,
                       std::chrono::milliseconds timeout) {
  mosquitto_lib_init();
  Progress progress;
  progress.publishes = &publishes;
  // No client id: the library makes a random one, so that two senders never
  // push each other off the broker.
  mosquitto* client = mosquitto_new(nullptr, true, &progress);
  if (client == nullptr) return "cannot create an MQTT client";
  // MQTT 5 first: its acknowledgement says whether the broker took the publish
  // (an ACL that denies it answers "not authorised"); 3.1.1 brokers ack either way.
  mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_connect_v5_callback_set(client, [](mosquitto* c, void* self, int rc, int, const mosquitto_property*) {
    auto* p = static_cast<Progress*>(self);
    if (rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION && p->v5) {
      p->fallBack = true;
      return;
    }
    if (rc != 0) {
      p->refused = p->v5 ? mosquitto_reason_string(rc) : mosquitto_connack_string(rc);
      return;
    }
    for (const OutgoingPublish& out : *p->publishes) {
      int mid = -1;
      // Under MQTT 5 each publish carries an id of its own, which the broker keeps
      // with a retained message: a board that took an earlier publish of the same
      // payload knows this one for a new one. 3.1.1 has no properties.
      mosquitto_property* properties = nullptr;
      if (p->v5) {
        mosquitto_property_add_string_pair(&properties, MQTT_PROP_USER_PROPERTY, kPublishIdProperty,
                                           NewPublishId().c_str());
      }
      const int sent = mosquitto_publish_v5(c, &mid, out.topic.c_str(), static_cast<int>(out.payload.size()),
                                            out.payload.data(), kQos, out.retain, properties);
      mosquitto_property_free_all(&properties);
      if (sent != MOSQ_ERR_SUCCESS) {
        p->lastError = mosquitto_strerror(sent);
        return;
      }
      p->pending.emplace(mid, out.topic);
    }
    p->published = true;
  });
  mosquitto_publish_v5_callback_set(client, [](mosquitto*, void* self, int mid, int reason, const mosquitto_property*) {
    auto* p = static_cast<Progress*>(self);
    const auto it = p->pending.find(mid);
    if (it == p->pending.end()) return;
    if (reason >= 128 && p->publishRefused.empty()) {
      p->publishRefused = mosquitto_reason_string(reason);
      p->refusedTopic = it->second;
    }
    p->pending.erase(it);
    p->acknowledged = p->published && p->pending.empty();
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
    std::string why = rc == MOSQ_ERR_TLS       ? TlsFailure(broker)
                      : rc == MOSQ_ERR_KEEPALIVE ? "the broker did not answer within the keep-alive time"
                      : rc != MOSQ_ERR_ERRNO ? mosquitto_strerror(rc)
                      : errno != 0           ? std::strerror(errno)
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
    if (std::exchange(progress.fallBack, false)) {
      progress.v5 = false;
      mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
      rc = mosquitto_reconnect_async(client);
      if (rc != MOSQ_ERR_SUCCESS) error = "cannot connect to " + where + ": " + failure(rc);
      continue;
    }
    errno = 0;
    rc = mosquitto_loop(client, kLoopTimeoutMs, 1);
    if (progress.fallBack) continue;
    if (rc == MOSQ_ERR_SUCCESS && MqttSocketFailed(client)) {
      error = "cannot connect to " + where + ": " + SocketFailure(broker);
    } else if (rc != MOSQ_ERR_SUCCESS) {
      error = (progress.refused.empty() ? "cannot publish to " + where
                                        : "the broker " + where + " refused the connection") +
              ": " + failure(rc);
    }
  }
  if (progress.acknowledged && !progress.publishRefused.empty()) {
    error = "the broker " + where + " refused the publish to " + progress.refusedTopic + ": " + progress.publishRefused;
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
