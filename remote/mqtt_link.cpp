#include "remote/mqtt_link.h"

#include "remote/mqtt_client_setup.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr int kQos = 1;
constexpr std::chrono::seconds kLongestBackoff{30};
// A clean stop waits at most this long for "offline" and the disconnect to go out.
constexpr std::chrono::milliseconds kStopFlush{700};
// The network thread looks at its stop flag at least this often.
constexpr int kLoopTimeoutMs = 100;
// Not one of libmosquitto's results: the socket failed while the loop said nothing.
constexpr int kSocketFailed = -1000;

void InitLibraryOnce() {
  static const int initialised = mosquitto_lib_init();
  (void)initialised;
}

}  // namespace

MqttLink::MqttLink(MqttSettings settings, Sink sink, BoardView initial, Report report)
    : settings_(std::move(settings)),
      sink_(std::move(sink)),
      report_(std::move(report)),
      statusTopic_(settings_.topic + "/status"),
      stateTopic_(settings_.topic + "/state"),
      latest_(std::move(initial)) {
  InitLibraryOnce();
  client_ = mosquitto_new(settings_.clientId.c_str(), true, this);
  if (client_ == nullptr) return;
  mosquitto_threaded_set(client_, true);
  mosquitto_connect_callback_set(client_, &MqttLink::OnConnect);
  mosquitto_message_callback_set(client_, &MqttLink::OnMessage);
  mosquitto_log_callback_set(client_, &MqttLink::OnLog);
  mosquitto_will_set(client_, statusTopic_.c_str(), 7, "offline", kQos, true);
  setupProblem_ = ConfigureMqttClient(client_, settings_);
}

MqttLink::~MqttLink() {
  Stop();
  if (client_ != nullptr) mosquitto_destroy(client_);
}

void MqttLink::Start() {
  if (client_ == nullptr || !setupProblem_.empty()) {
    report_("ledboard: MQTT: " + (client_ == nullptr ? "cannot create the client" : setupProblem_) +
            "; MQTT is off");
    return;
  }
  if (network_.joinable()) return;
  // Without a thread (a memory or process limit), the board runs on without MQTT.
  try {
    network_ = std::thread([this] { NetworkLoop(); });
    commands_ = std::thread([this] { CommandLoop(); });
  } catch (const std::system_error& error) {
    Stop();
    report_(std::string("ledboard: MQTT: a thread cannot be started (") + error.code().message() +
            "); MQTT is off");
  }
}

void MqttLink::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  stopWake_.notify_all();
  if (network_.joinable()) network_.join();
  if (commands_.joinable()) commands_.join();
}

void MqttLink::StateChanged(BoardView view) {
  {
    std::lock_guard lock(mutex_);
    latest_ = std::move(view);
    stateChanged_ = true;
  }
  wake_.notify_all();
}

BoardView MqttLink::LatestState() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

bool MqttLink::Connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

void MqttLink::OnConnect(mosquitto*, void* self, int rc) {
  auto* link = static_cast<MqttLink*>(self);
  if (rc != 0) {
    std::lock_guard lock(link->mutex_);
    link->lastLibraryError_ = mosquitto_connack_string(rc);
    return;
  }
  std::vector<std::string> topics;
  for (const std::string& base : {link->settings_.topic, link->settings_.group}) {
    if (base.empty()) continue;
    for (const char* level : kMqttCommandLevels) topics.push_back(base + "/" + level);
  }
  std::vector<char*> names;
  for (std::string& t : topics) names.push_back(t.data());
  mosquitto_subscribe_multiple(link->client_, nullptr, static_cast<int>(names.size()), names.data(),
                               kQos, 0, nullptr);
  link->PublishRetained(link->statusTopic_, "online");
  for (const RetainedPublish& config : DiscoveryConfigs(link->settings_)) {
    link->PublishRetained(config.topic, config.payload);
  }
  link->outageReported_ = false;
  link->backoff_ = std::chrono::seconds(1);
  {
    std::lock_guard lock(link->mutex_);
    link->connected_ = true;
    link->republish_ = true;
  }
  link->wake_.notify_all();
}

void MqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* link = static_cast<MqttLink*>(self);
  std::string level = link->LevelOf(message->topic);
  if (level.empty()) return;
  Incoming incoming{std::move(level),
                    std::string(static_cast<const char*>(message->payload),
                                static_cast<size_t>(message->payloadlen))};
  {
    std::lock_guard lock(link->mutex_);
    link->queue_.push_back(std::move(incoming));
  }
  link->wake_.notify_all();
}

void MqttLink::OnLog(mosquitto*, void* self, int level, const char* text) {
  if ((level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) == 0 || text == nullptr) return;
  auto* link = static_cast<MqttLink*>(self);
  std::lock_guard lock(link->mutex_);
  link->lastLibraryError_ = text;
}

std::string MqttLink::LevelOf(const std::string& topic) const {
  for (const std::string& base : {settings_.topic, settings_.group}) {
    if (base.empty() || topic.size() <= base.size() + 1 || topic.compare(0, base.size(), base) != 0 ||
        topic[base.size()] != '/') {
      continue;
    }
    const std::string level = topic.substr(base.size() + 1);
    for (const char* known : kMqttCommandLevels) {
      if (level == known) return level;
    }
  }
  return {};
}

void MqttLink::PublishRetained(const std::string& topic, const std::string& payload) {
  mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                    payload.data(), kQos, true);
}

void MqttLink::ConnectionFailed(const std::string& what) {
  bool wasConnected = false;
  std::string detail;
  {
    std::lock_guard lock(mutex_);
    wasConnected = connected_;
    connected_ = false;
    detail = std::exchange(lastLibraryError_, {});
  }
  if (outageReported_) return;
  outageReported_ = true;
  std::string line = "ledboard: MQTT broker " + settings_.BrokerName() + ": " +
                     (wasConnected ? "connection lost: " : "cannot connect: ") + what;
  if (!detail.empty() && detail != what) line += " (" + detail + ")";
  report_(line + "; trying again in the background");
}

void MqttLink::NetworkLoop() {
  bool session = false;  // a connection is open or being opened
  bool first = true;
  auto stopping = [this] {
    std::lock_guard lock(mutex_);
    return stopping_;
  };
  auto failure = [this](int rc) -> std::string {
    if (rc == MOSQ_ERR_ERRNO) return errno != 0 ? std::strerror(errno) : "the connection failed";
    if (rc == kSocketFailed) return "the connection was refused or closed";
    if (rc == MOSQ_ERR_CONN_REFUSED) {
      std::lock_guard lock(mutex_);
      return std::exchange(lastLibraryError_, {});
    }
    return mosquitto_strerror(rc);
  };
  while (!stopping()) {
    int rc = MOSQ_ERR_SUCCESS;
    if (!session) {
      rc = first ? mosquitto_connect_async(client_, settings_.host.c_str(), settings_.port,
                                           kKeepAliveSeconds)
                 : mosquitto_reconnect_async(client_);
      first = false;
      session = rc == MOSQ_ERR_SUCCESS;
    }
    if (session) {
      errno = 0;
      rc = mosquitto_loop(client_, kLoopTimeoutMs, 1);
      if (rc == MOSQ_ERR_SUCCESS && MqttSocketFailed(client_)) rc = kSocketFailed;
      session = rc == MOSQ_ERR_SUCCESS;
    }
    if (session) continue;
    ConnectionFailed(failure(rc));
    std::unique_lock lock(mutex_);
    stopWake_.wait_for(lock, backoff_, [this] { return stopping_; });
    backoff_ = std::min(backoff_ * 2, kLongestBackoff);
  }

  if (!Connected()) return;
  {
    std::lock_guard lock(mutex_);
    connected_ = false;
  }
  // A clean stop: "offline" goes out before the disconnect, so the will is not needed.
  PublishRetained(statusTopic_, "offline");
  mosquitto_disconnect(client_);
  const auto deadline = std::chrono::steady_clock::now() + kStopFlush;
  while (std::chrono::steady_clock::now() < deadline &&
         mosquitto_loop(client_, kLoopTimeoutMs, 1) == MOSQ_ERR_SUCCESS) {
  }
}

void MqttLink::CommandLoop() {
  for (;;) {
    std::optional<Incoming> incoming;
    bool republish = false;
    bool changed = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] {
        return stopping_ || !queue_.empty() || republish_ || stateChanged_;
      });
      if (stopping_) return;
      if (!queue_.empty()) {
        incoming = std::move(queue_.front());
        queue_.pop_front();
      }
      republish = std::exchange(republish_, false);
      changed = std::exchange(stateChanged_, false);
    }
    // A command's own change comes back through StateChanged before the sink
    // returns, and is published by the next turn if not by this one.
    if (incoming) Handle(*incoming);
    if (republish || changed) PublishState(LatestState(), {}, republish);
  }
}

void MqttLink::Handle(const Incoming& incoming) {
  std::variant<RemoteCommand, RejectedCommand> parsed = CommandFromMqtt(incoming.level, incoming.payload);
  if (const auto* rejected = std::get_if<RejectedCommand>(&parsed)) {
    PublishState(LatestState(), rejected->reason, true);
    return;
  }
  const RemoteCommand& command = std::get<RemoteCommand>(parsed);
  if (command.kind == RemoteCommand::Kind::kNone) return;
  // A value the board already holds writes nothing: retained commands come
  // again at every start and reconnect. The state still answers it, so that a
  // sender that waits for the state to confirm its command is not left waiting.
  if (CommandChangesNothing(command, LatestState())) {
    PublishState(LatestState(), {}, true);
    return;
  }
  sink_(command);
}

void MqttLink::PublishState(const BoardView& view, const std::string& rejected, bool force) {
  if (!force && published_ == view) return;
  const std::string json = StateJson(view, rejected);
  if (mosquitto_publish(client_, nullptr, stateTopic_.c_str(), static_cast<int>(json.size()),
                        json.data(), kQos, true) == MOSQ_ERR_SUCCESS) {
    published_ = view;
  }
}
