#include "remote/mqtt_link.h"

#include "remote/mqtt_client_setup.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "remote/signage_payloads.h"
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The QoS of the board's subscriptions, and of its publishes and will where
// the broker allows it (see MqttLink::qos_).
constexpr int kQos = 1;
constexpr std::chrono::seconds kLongestBackoff{30};
// A clean stop waits at most this long for "offline" and the disconnect to go out.
constexpr std::chrono::milliseconds kStopFlush{700};
// The network thread looks at its stop flag at least this often.
constexpr int kLoopTimeoutMs = 100;
// Not one of libmosquitto's results: the socket failed while the loop said nothing.
constexpr int kSocketFailed = -1000;
// How long after connecting the retained commands may still be coming, should
// the status marker not come back.
constexpr std::chrono::seconds kStoreWait{3};
// A connection that has held this long ends an outage: the next failure is a
// new one, reported again and tried again after 1 s.
constexpr std::chrono::seconds kSettled{10};
// The most causes of one outage that are said.
constexpr size_t kMostOutageCauses = 8;

// Once another client may use the board's id, how long a connection must hold
// to end the outage: longer than the longest backoff, within which a client
// with that id comes back and takes the connection over again.
constexpr std::chrono::seconds kSettledAfterTakeover = 2 * kLongestBackoff;
// How long no retained command has come, after the marker, before the session's are taken to be in.
constexpr std::chrono::milliseconds kStoreQuiet{300};
// The settings as MqttLink::otherChange_ counts them.
enum Setting {
  kColorSetting,
  kSpeedSetting,
  kMessageSetting,
  kPausedSetting,
  kLitSetting,
  kBrightnessSetting,
  kSettingCount
};

// Whether command sets setting; with view, whether view holds the value it sets.
bool Sets(const RemoteCommand& command, int setting) {
  if (const auto* set = std::get_if<BoardSetCommand>(&command)) {
    switch (setting) {
      case kColorSetting: return set->colorIndex.has_value();
      case kSpeedSetting: return set->speed.has_value();
      case kMessageSetting: return set->message.has_value();
      case kPausedSetting: return set->paused.has_value();
      case kLitSetting: return set->lit.has_value();
      default: return set->brightness.has_value();
    }
  }
  // Colour, speed and message, in the order of RemoteCommand's alternatives.
  return static_cast<int>(command.index()) == setting;
}

// The settings command sets, one bit each, as MqttIncoming::settings holds them.
uint8_t SettingsOf(const RemoteCommand& command) {
  uint8_t bits = 0;
  for (int setting = 0; setting < kSettingCount; ++setting) {
    if (Sets(command, setting)) bits |= static_cast<uint8_t>(1u << setting);
  }
  return bits;
}

bool Holds(const RemoteCommand& command, const BoardView& view, int setting) {
  const auto* set = std::get_if<BoardSetCommand>(&command);
  if (set == nullptr) return CommandChangesNothing(command, view);
  switch (setting) {
    case kColorSetting: return set->colorIndex == view.color;
    case kSpeedSetting: return set->speed == view.speed;
    case kMessageSetting: return set->message == view.message;
    case kPausedSetting: return set->paused == view.paused;
    case kLitSetting: return set->lit == view.lit;
    default: return set->brightness == view.brightness;
  }
}

// The command that puts back the value of setting that another source gave
// (view) while applying, a command of this link, waited for the board: added to
// what is put back already. A setting of a set command goes back as part of one.
RemoteCommand PutBack(const std::optional<RemoteCommand>& before, int setting, const BoardView& view,
                      const RemoteCommand& applying) {
  if (!std::holds_alternative<BoardSetCommand>(applying)) {
    return setting == kColorSetting   ? RemoteCommand(ColorCommand{view.color})
           : setting == kSpeedSetting ? RemoteCommand(SpeedCommand{view.speed})
                                      : RemoteCommand(MessageCommand{view.message});
  }
  BoardSetCommand back;
  if (before) {
    if (const auto* earlier = std::get_if<BoardSetCommand>(&*before)) back = *earlier;
  }
  switch (setting) {
    case kColorSetting: back.colorIndex = view.color; break;
    case kSpeedSetting: back.speed = view.speed; break;
    case kMessageSetting: back.message = view.message; break;
    case kPausedSetting: back.paused = view.paused; break;
    case kLitSetting: back.lit = view.lit; break;
    default: back.brightness = view.brightness; break;
  }
  return back;
}

// command without the settings stale tells are stale; nothing when none is left.
std::optional<RemoteCommand> WithoutStale(const RemoteCommand& command, const std::function<bool(int)>& stale) {
  auto* set = std::get_if<BoardSetCommand>(&command);
  if (set == nullptr) {
    for (int s = 0; s < kSettingCount; ++s) {
      if (Sets(command, s) && stale(s)) return std::nullopt;
    }
    return command;
  }
  BoardSetCommand fresh = *set;
  if (stale(kColorSetting)) fresh.colorIndex.reset();
  if (stale(kSpeedSetting)) fresh.speed.reset();
  if (stale(kMessageSetting)) fresh.message.reset();
  if (stale(kPausedSetting)) fresh.paused.reset();
  if (stale(kLitSetting)) fresh.lit.reset();
  if (stale(kBrightnessSetting)) fresh.brightness.reset();
  if (fresh == BoardSetCommand{}) return std::nullopt;
  return RemoteCommand(std::move(fresh));
}

// A digest of the publish's id (MQTT 5), so that a long one costs no more
// than a short one while it waits; empty without one.
std::string PublishIdOf(const mosquitto_property* properties) {
  std::string id;
  char* name = nullptr;
  char* value = nullptr;
  for (const mosquitto_property* p =
           mosquitto_property_read_string_pair(properties, MQTT_PROP_USER_PROPERTY, &name, &value, false);
       p != nullptr; p = mosquitto_property_read_string_pair(p, MQTT_PROP_USER_PROPERTY, &name, &value, true)) {
    if (id.empty() && std::strcmp(name, kPublishIdProperty) == 0 && value[0] != '\0') {
      id = CommandMark(kPublishIdProperty, value);
    }
    std::free(name);
    std::free(value);
    name = value = nullptr;
  }
  return id;
}

void InitLibraryOnce() {
  static const int initialised = mosquitto_lib_init();
  (void)initialised;
}

}  // namespace

MqttLink::MqttLink(MqttSettings settings, Sink sink, BoardView initial, ReportSink report,
                   std::shared_ptr<TakenCommands> taken)
    : share_(std::make_shared<NetworkShare>()),
      settings_(std::move(settings)),
      sink_(std::move(sink)),
      report_(std::move(report)),
      statusTopic_(settings_.topic + "/status"),
      stateTopic_(settings_.topic + "/state"),
      eventTopic_(settings_.topic + "/event"),
      taken_(taken ? std::move(taken) : std::make_shared<MemoryTakenCommands>()),
      marks_(taken_),
      latest_(std::move(initial)) {
  InitLibraryOnce();
  share_->link = this;
  if (settings_.tls && !settings_.tlsInsecure) share_->tls = std::make_unique<const MqttSettings>(settings_);
  client_ = mosquitto_new(settings_.clientId.c_str(), true, share_.get());
  if (client_ == nullptr) return;
  mosquitto_threaded_set(client_, true);
  // The state follows a command's acknowledgement at once: without this, Nagle's
  // algorithm holds it until the broker's delayed ACK of the acknowledgement.
  mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
  // MQTT 5 where the broker speaks it: its acknowledgements give reasons, and a
  // subscription can keep the publisher's retain flag.
  mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_connect_v5_callback_set(client_, &MqttLink::OnConnect);
  mosquitto_message_v5_callback_set(client_, &MqttLink::OnMessage);
  mosquitto_disconnect_v5_callback_set(client_, &MqttLink::OnDisconnect);
  mosquitto_publish_v5_callback_set(client_, &MqttLink::OnPublish);
  mosquitto_subscribe_v5_callback_set(client_, &MqttLink::OnSubscribe);
  mosquitto_log_callback_set(client_, &MqttLink::OnLog);
  SetWill();
  setupProblem_ = ConfigureMqttClient(client_, settings_);
}

void MqttLink::SetWill() {
  mosquitto_will_set(client_, statusTopic_.c_str(), 7, "offline", qos_.load(), true);
}

MqttLink::~MqttLink() {
  Stop();
  if (client_ != nullptr && !abandoned_) mosquitto_destroy(client_);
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
  {
    std::lock_guard lock(share_->mutex);
    share_->stopping = true;
    // Inside a connect, the thread may wait for a name lookup for many
    // seconds: it is left to end on its own, with the client.
    if (share_->connecting) abandoned_ = share_->abandoned = true;
  }
  if (network_.joinable()) {
    if (abandoned_) {
      network_.detach();
    } else {
      network_.join();
    }
  }
  if (commands_.joinable()) commands_.join();
}

std::optional<int> MqttLink::Connect(bool first) {
  // Copies: once abandoned, the thread may touch only what it holds itself.
  const std::shared_ptr<NetworkShare> share = share_;
  mosquitto* const client = client_;
  const std::string host = settings_.host;
  const int port = settings_.port;
  const int keepAlive = settings_.keepAlive;
  {
    std::lock_guard lock(share->mutex);
    if (share->stopping) return std::nullopt;
    share->connecting = true;
  }
  const int rc = first ? mosquitto_connect_async(client, host.c_str(), port, keepAlive)
                       : mosquitto_reconnect_async(client);
  bool abandoned = false;
  {
    std::lock_guard lock(share->mutex);
    share->connecting = false;
    abandoned = share->abandoned;
  }
  if (abandoned) {
    mosquitto_destroy(client);
    return std::nullopt;
  }
  return rc;
}

std::string MqttLink::TakeLibraryError() {
  std::lock_guard lock(share_->mutex);
  return std::exchange(share_->lastLibraryError, {});
}

std::string MqttLink::TakeTlsVerifyFailure() {
  std::lock_guard lock(share_->mutex);
  return std::exchange(share_->tlsVerifyFailure, {});
}

void MqttLink::StateChanged(BoardView view) {
  {
    std::lock_guard lock(mutex_);
    // A change is this link's own when it is the one its command makes, to the
    // value the command sets; any other one comes from another source.
    const bool changed[kSettingCount] = {view.color != latest_.color, view.speed != latest_.speed,
                                         view.message != latest_.message, view.paused != latest_.paused,
                                         view.lit != latest_.lit, view.brightness != latest_.brightness};
    // A command that sets several settings changes them in one announcement.
    bool seen = false;
    for (int setting = 0; setting < kSettingCount; ++setting) {
      if (!changed[setting]) continue;
      const bool own = applying_ && !applyingSeen_ && Sets(applyingCommand_, setting) &&
                       Holds(applyingCommand_, view, setting);
      if (own) {
        seen = true;
      } else {
        otherChange_[setting] = received_;
        // Another source changed the setting that this link's command, already
        // handed to the board, is about to change: once it is in, the newer
        // value is put back (see Handle).
        if (applying_ && !applyingSeen_ && Sets(applyingCommand_, setting)) {
          overtaken_ = PutBack(overtaken_, setting, view, applyingCommand_);
        }
      }
    }
    if (seen) applyingSeen_ = true;
    latest_ = std::move(view);
    stateChanged_ = true;
  }
  wake_.notify_all();
}

BoardView MqttLink::LatestState() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

uint64_t MqttLink::MessagesReceived() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool MqttLink::Connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

void MqttLink::OnConnect(mosquitto*, void* self, int rc, int, const mosquitto_property* properties) {
  auto* link = LinkOf(self);
  uint32_t maxPacket = 0;  // none given: no limit but MQTT's own
  if (properties != nullptr) mosquitto_property_read_int32(properties, MQTT_PROP_MAXIMUM_PACKET_SIZE, &maxPacket, false);
  link->maxPacket_ = maxPacket;
  if (rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION && link->v5_) {
    // A 3.1.1 broker: the network loop connects again at once in its tongue.
    link->v5_ = false;
    mosquitto_int_option(link->client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    link->connectAgain_ = true;
    return;
  }
  if (rc == MQTT_RC_QOS_NOT_SUPPORTED && link->v5_ && link->qos_ > 0) {
    // A broker limited to QoS 0 refuses the will at QoS 1: again at once, all at QoS 0.
    link->qos_ = 0;
    link->SetWill();
    link->connectAgain_ = true;
    return;
  }
  if (rc == 0 && link->v5_) {
    // The broker's highest QoS (MQTT 5; none given: 2): publishes go at most at it.
    uint8_t maxQos = 2;
    if (properties != nullptr) mosquitto_property_read_byte(properties, MQTT_PROP_MAXIMUM_QOS, &maxQos, false);
    const int qos = std::min<int>(kQos, maxQos);
    if (link->qos_.exchange(qos) != qos) link->SetWill();  // for the next connection
  }
  if (rc != 0) {
    std::lock_guard lock(link->mutex_);
    link->refusal_ = std::string("the broker refused the connection: ") +
                     (link->v5_ ? mosquitto_reason_string(rc) : mosquitto_connack_string(rc));
    return;
  }
  std::vector<std::string> topics;
  // The group first: should both hand over a retained command of one level, the
  // board's own comes last (and the command thread keeps it over the group's).
  for (const std::string& base : {link->settings_.group, link->settings_.topic}) {
    if (base.empty()) continue;
    for (const char* level : kMqttCommandLevels) topics.push_back(base + "/" + level);
  }
  std::vector<char*> names;
  for (std::string& t : topics) names.push_back(t.data());
  // MQTT 5 keeps the publisher's retain flag on what is forwarded live, so that
  // a retained command is remembered as such when it arrives.
  const int options = link->v5_ ? MQTT_SUB_OPT_RETAIN_AS_PUBLISHED : 0;
  std::map<int, std::vector<std::string>> sent;  // each SUBSCRIBE's packet id and topics
  std::vector<std::string> unsent;
  int mid = 0;
  int subscribed = mosquitto_subscribe_multiple(link->client_, &mid, static_cast<int>(names.size()), names.data(),
                                                kQos, options, nullptr);
  if (subscribed == MOSQ_ERR_SUCCESS) {
    sent[mid] = topics;
  } else if (subscribed == MOSQ_ERR_OVERSIZE_PACKET) {
    // All together longer than the broker's packet limit: one SUBSCRIBE per topic.
    for (const std::string& topic : topics) {
      subscribed = mosquitto_subscribe_v5(link->client_, &mid, topic.c_str(), kQos, options, nullptr);
      if (subscribed == MOSQ_ERR_SUCCESS) {
        sent[mid] = {topic};
      } else {
        unsent.push_back(topic);
      }
    }
  } else {
    unsent = topics;
  }
  {
    std::lock_guard lock(link->mutex_);
    link->subscribeMids_ = std::move(sent);
  }
  if (!unsent.empty()) {
    link->SubscriptionFailed(": the subscription cannot be sent (" + std::string(mosquitto_strerror(subscribed)) +
                                 ") to",
                             unsent);
  }
  // The status topic last, without that option: the broker hands over the
  // retained messages of each subscription before it forwards the "online"
  // published below, which comes back marked not retained. Its arrival says
  // that every retained command of this session is in.
  mosquitto_subscribe(link->client_, nullptr, link->statusTopic_.c_str(), kQos);
  link->PublishRetained(link->statusTopic_, "online");
  link->PublishDiscovery();
  // The backoff and the outage's report are reset only once the connection
  // has held (see kSettled): a broker that drops the board right after taking
  // it is one outage, tried ever more slowly.
  ++link->session_;
  link->storeOpen_ = true;
  link->sessionStart_ = link->lastStoredAt_ = std::chrono::steady_clock::now();
  link->markerAt_.reset();
  {
    std::lock_guard lock(link->mutex_);
    link->connected_ = true;
  }
  link->wake_.notify_all();
}

void MqttLink::OnDisconnect(mosquitto*, void* self, int rc, const mosquitto_property*) {
  auto* link = LinkOf(self);
  // Under MQTT 5 a broker that closes the connection says why.
  if (!link->v5_ || rc < 128) return;
  if (rc == MQTT_RC_SESSION_TAKEN_OVER) link->sessionTakenOver_ = true;
  std::lock_guard lock(link->mutex_);
  link->refusal_ = std::string("the broker closed the connection: ") + mosquitto_reason_string(rc);
}

void MqttLink::OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted,
                           const mosquitto_property*) {
  auto* link = LinkOf(self);
  std::vector<std::string> refused;
  {
    std::lock_guard lock(link->mutex_);
    const auto it = link->subscribeMids_.find(mid);
    if (it == link->subscribeMids_.end()) return;
    // The topics in the order the SUBSCRIBE named them.
    const std::vector<std::string>& topics = it->second;
    for (size_t i = 0; i < topics.size() && static_cast<int>(i) < count; ++i) {
      if (granted[i] >= 128) refused.push_back(topics[i]);
    }
    link->subscribeMids_.erase(it);
  }
  if (!refused.empty()) link->SubscriptionFailed(" refused the subscription to", refused);
}

void MqttLink::SubscriptionFailed(const std::string& what, const std::vector<std::string>& topics) {
  {
    std::lock_guard lock(mutex_);
    if (std::exchange(subscriptionsReported_, true)) return;
  }
  std::string line = "ledboard: MQTT broker " + settings_.BrokerName() + what;
  for (const std::string& topic : topics) line += " " + topic;
  report_(line + "; commands there do not reach the board");
}

void MqttLink::PublishDiscovery() {
  // Where the configurations went last time (prefix and node id), so that a
  // new client id, host name or profile place, or discovery turned off,
  // removes the old ones instead of leaving a second device beside the new one.
  const std::string where = settings_.discovery
                                ? settings_.discoveryPrefix + "\n" + DiscoveryNodeId(settings_.clientId)
                                : std::string();
  const std::string before = taken_->Mark("discovery");
  if (!before.empty() && before != where) {
    const size_t newline = before.find('\n');
    for (const std::string& topic : DiscoveryTopics(before.substr(0, newline), before.substr(newline + 1))) {
      PublishRetained(topic, "");  // an empty retained message deletes it
    }
  }
  if (settings_.discovery) {
    for (const RetainedPublish& config : DiscoveryConfigs(settings_)) PublishRetained(config.topic, config.payload);
  }
  if (before != where) taken_->Remember("discovery", where);
}

void MqttLink::EndOfStore() {
  if (!storeOpen_) return;
  storeOpen_ = false;
  // The marker has done its work; the board's own "offline" need not come back to it.
  mosquitto_unsubscribe(client_, nullptr, statusTopic_.c_str());
  MqttIncoming ready;
  ready.sessionReady = true;
  ready.session = session_;
  {
    std::lock_guard lock(mutex_);
    inbox_.Put(std::move(ready));
  }
  wake_.notify_all();
}

void MqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* message,
                         const mosquitto_property* properties) {
  auto* link = LinkOf(self);
  if (link->statusTopic_ == message->topic) {
    if (!message->retain && link->storeOpen_) link->markerAt_ = std::chrono::steady_clock::now();
    return;
  }
  MqttIncoming incoming;
  incoming.level = link->LevelOf(message->topic, incoming.group);
  if (incoming.level.empty()) return;
  // Copied to one byte more than a command can need, so that a huge payload
  // costs no second copy and is still known to be too long.
  const size_t length = std::min(static_cast<size_t>(std::max(message->payloadlen, 0)),
                                 MqttPayloadLimit(incoming.level) + 1);
  incoming.payload.assign(static_cast<const char*>(message->payload), length);
  incoming.publishId = PublishIdOf(properties);
  incoming.retained = message->retain;
  incoming.fromStore = link->storeOpen_ && message->retain;
  if (incoming.fromStore) link->lastStoredAt_ = std::chrono::steady_clock::now();
  incoming.session = link->session_;
  bool report = false;
  if (incoming.level == kNotificationLevel) {
    // A notification is an event, not a state: a retained one is stale by the
    // time anyone sees it. Each live one is kept, in order, up to a bound.
    {
      std::lock_guard lock(link->mutex_);
      ++link->received_;
      if (incoming.retained) {
        report = !std::exchange(link->retainedNotifyReported_, true);
      } else if (!link->inbox_.PutNotification(std::move(incoming), kNotificationsInbox)) {
        ++link->notificationsOverflowed_;
      }
    }
    link->wake_.notify_all();
    if (report) {
      link->report_("ledboard: MQTT: a retained notification is left alone; a notification is shown only when "
                    "it is published, not kept");
    }
    return;
  }
  // What it sets, so that a newer message takes only those settings from it.
  const MqttCommand parsed = CommandFromMqtt(incoming.level, incoming.payload);
  if (parsed && *parsed) incoming.settings = SettingsOf(**parsed);
  {
    std::lock_guard lock(link->mutex_);
    incoming.sequence = ++link->received_;
    if (link->inbox_.Put(std::move(incoming)) && !link->supersededReported_) {
      link->supersededReported_ = report = true;
    }
  }
  link->wake_.notify_all();
  if (report) {
    link->report_("ledboard: MQTT: commands come faster than the board takes them; of each setting only the "
                  "newest waiting value is applied");
  }
}

void MqttLink::OnLog(mosquitto* client, void* self, int level, const char* text) {
  if ((level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) == 0 || text == nullptr) return;
  // The only callback that a connect may call, also after the link is gone.
  auto* share = static_cast<NetworkShare*>(self);
  // A failed TLS handshake is logged while its connection still exists, which
  // knows why the certificate was refused.
  std::string verify = share->tls ? TlsVerifyFailure(client, *share->tls) : std::string();
  std::lock_guard lock(share->mutex);
  share->lastLibraryError = text;
  // The first cause of a handshake: it is taken at each failure.
  if (!verify.empty() && share->tlsVerifyFailure.empty()) share->tlsVerifyFailure = std::move(verify);
}

std::string MqttLink::LevelOf(const std::string& topic, bool& group) const {
  for (const bool underGroup : {false, true}) {
    const std::string& base = underGroup ? settings_.group : settings_.topic;
    if (base.empty() || topic.size() <= base.size() + 1 || topic.compare(0, base.size(), base) != 0 ||
        topic[base.size()] != '/') {
      continue;
    }
    const std::string level = topic.substr(base.size() + 1);
    for (const char* known : kMqttCommandLevels) {
      if (level == known) {
        group = underGroup;
        return level;
      }
    }
  }
  return {};
}

bool MqttLink::PublishRetained(const std::string& topic, const std::string& payload) {
  // Checked here: libmosquitto 2.0.11 refuses an oversize QoS 1 publish only
  // after queueing it, and what is queued after it then never goes out.
  const uint32_t limit = maxPacket_.load();
  // Fixed header (at most 5 bytes), topic length and topic, packet id, properties' length.
  const size_t packet = 5 + 2 + topic.size() + 2 + 1 + payload.size();
  int rc = MOSQ_ERR_OVERSIZE_PACKET;
  if (limit == 0 || packet <= limit) {
    // Held until the packet id is noted: the acknowledgement may come first.
    std::lock_guard lock(publishMutex_);
    int mid = 0;
    rc = mosquitto_publish(client_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(),
                           qos_.load(), true);
    if (rc == MOSQ_ERR_SUCCESS) {
      // Unacknowledged through a long outage: forgotten rather than kept without bound.
      if (pendingTopics_.size() >= 1000) pendingTopics_.clear();
      pendingTopics_[mid] = {topic, stateCuts_.load()};
    }
  }
  if (rc == MOSQ_ERR_OVERSIZE_PACKET) Refused(topic, "it is larger than the broker's packet limit", stateCuts_.load());
  return rc == MOSQ_ERR_SUCCESS;
}

void MqttLink::OnPublish(mosquitto*, void* self, int mid, int reason, const mosquitto_property*) {
  auto* link = LinkOf(self);
  PendingPublish pending;
  {
    std::lock_guard lock(link->publishMutex_);
    const auto it = link->pendingTopics_.find(mid);
    if (it == link->pendingTopics_.end()) return;
    pending = std::move(it->second);
    link->pendingTopics_.erase(it);
  }
  // Under MQTT 5 the broker says when it does not take a publish (a message
  // size limit, an ACL); under 3.1.1 it acknowledges it all the same.
  if (reason >= 128) {
    link->Refused(pending.topic, std::string("the broker refused it: ") + mosquitto_reason_string(reason),
                  pending.stateCuts);
  }
}

void MqttLink::Refused(const std::string& topic, const std::string& why, uint32_t stateCuts) {
  bool report = false;
  {
    std::lock_guard lock(mutex_);
    report = refusedReported_.insert(topic).second;
    // The state once more, with the message cut to what Home Assistant shows;
    // still too large, to half as much each time, down to none, so that the
    // broker does not keep an older state.
    // A state published before the last cut says nothing of the cut one.
    if (topic == stateTopic_ && stateCut_ != size_t{0} && stateCuts == stateCuts_.load()) {
      stateCut_ = stateCut_ ? *stateCut_ / 2 : kShortStateMessage;
      ++stateCuts_;
      republishState_ = true;
    }
  }
  wake_.notify_all();
  if (report) {
    report_("ledboard: MQTT broker " + settings_.BrokerName() + ": " + topic + " is not published: " + why +
            (topic == stateTopic_ ? "; the state goes with the message cut to " +
                                        std::to_string(kShortStateMessage) +
                                        " characters, or to fewer while that is still too large"
                                  : ""));
  }
}

void MqttLink::TakenOver() {
  takenOver_ = true;
  if (std::exchange(takeOverReported_, true)) return;
  report_("ledboard: MQTT broker " + settings_.BrokerName() +
          ": the broker closed the connection right after taking it: another client may use this id (" +
          settings_.clientId + "); trying again ever more slowly");
}

void MqttLink::ConnectionFailed(std::string what) {
  bool wasConnected = false;
  bool brokerSaid = false;  // the broker said why
  std::string detail;
  {
    std::lock_guard lock(mutex_);
    wasConnected = connected_;
    connected_ = false;
    detail = TakeLibraryError();
    // The broker's own answer says more than the library's word for the closed connection.
    if (!refusal_.empty()) {
      what = std::exchange(refusal_, {});
      detail.clear();
      brokerSaid = true;
    }
  }
  std::string cause = what;
  if (!detail.empty() && detail != what) cause += " (" + detail + ")";
  // Each cause once per outage: an outage that began as a lost connection and
  // goes on as a refused login says the refusal too, and a repeated one is
  // not said again. A connection closed without the broker's word is one
  // cause, whichever of the library's words for it the moment gives (lost, or
  // refused or closed), and whether it closed before or after the broker took
  // it. Should causes keep changing, the first few are enough.
  const bool closed = !brokerSaid && (wasConnected || what == mosquitto_strerror(MOSQ_ERR_CONN_LOST) ||
                                      what == SocketFailure(settings_));
  const std::string key = closed ? std::string("closed") : cause;
  if (outageCauses_.size() >= kMostOutageCauses || !outageCauses_.insert(key).second) return;
  report_("ledboard: MQTT broker " + settings_.BrokerName() + ": " +
          (wasConnected ? "connection lost: " : "cannot connect: ") + cause + "; trying again in the background");
}

void MqttLink::NetworkLoop() {
  bool session = false;  // a connection is open or being opened
  bool first = true;
  auto stopping = [this] {
    std::lock_guard lock(mutex_);
    return stopping_;
  };
  auto failure = [this](int rc) -> std::string {
    // The handshake said why it refused the broker's certificate: nothing says more.
    const std::string verify = TakeTlsVerifyFailure();
    if (!verify.empty() && (rc == MOSQ_ERR_TLS || rc == kSocketFailed)) return TlsFailure(settings_, verify);
    if (rc == MOSQ_ERR_ERRNO) return errno != 0 ? std::strerror(errno) : "the connection failed";
    if (rc == kSocketFailed) return SocketFailure(settings_);
    if (rc == MOSQ_ERR_TLS) return TlsFailure(settings_);
    // libmosquitto's own word for it is "Unknown error."
    if (rc == MOSQ_ERR_KEEPALIVE) return "the broker did not answer within the keep-alive time";
    if (rc == MOSQ_ERR_CONN_REFUSED) return TakeLibraryError();
    return mosquitto_strerror(rc);
  };
  while (!stopping()) {
    int rc = MOSQ_ERR_SUCCESS;
    if (!session) {
      const std::optional<int> connected = Connect(first);
      // Stopped: when abandoned, the link may be gone already.
      if (!connected) return;
      rc = *connected;
      first = false;
      session = rc == MOSQ_ERR_SUCCESS;
    }
    if (session) {
      errno = 0;
      rc = mosquitto_loop(client_, kLoopTimeoutMs, 1);
      if (std::exchange(connectAgain_, false)) {
        session = false;  // refused for a form that the next CONNECT mends: again at once
        continue;
      }
      if (rc == MOSQ_ERR_SUCCESS && MqttSocketFailed(client_)) rc = kSocketFailed;
      session = rc == MOSQ_ERR_SUCCESS;
      if (session && Connected() &&
          std::chrono::steady_clock::now() - sessionStart_ >= (takenOver_ ? kSettledAfterTakeover : kSettled)) {
        outageCauses_.clear();
        backoff_ = std::chrono::seconds(1);
        takenOver_ = false;
        droppedSoon_ = 0;
      }
      if (storeOpen_) {
        // The retained commands are in once the marker is back and none has come
        // for a moment (a broker may send the marker before them); should the
        // marker never come back (a broker that forbids it), after a while all the same.
        const auto now = std::chrono::steady_clock::now();
        const bool settled = markerAt_ && now - std::max(*markerAt_, lastStoredAt_) >= kStoreQuiet;
        if (settled || now - sessionStart_ > kStoreWait) EndOfStore();
      }
    }
    if (session) continue;
    // A broker closes the older of two connections with one client id, under
    // MQTT 5 at best with a reason: two boards with one id take each other
    // over, ever more slowly and not reset by a connection that held a while.
    // Without a reason, a connection taken and then closed twice in a row
    // tells it from a broker that went away once (and then refuses a while).
    const bool droppedSoon = rc == MOSQ_ERR_CONN_LOST && Connected() &&
                             std::chrono::steady_clock::now() - sessionStart_ < kSettled;
    droppedSoon_ = droppedSoon ? droppedSoon_ + 1 : 0;
    if (std::exchange(sessionTakenOver_, false) || droppedSoon_ >= 2) TakenOver();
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
  std::deque<std::string> events;
  for (;;) {
    std::optional<MqttIncoming> incoming;
    bool changed = false;
    bool republish = false;  // the whole state was refused: again, cut
    {
      std::unique_lock lock(mutex_);
      const auto woken = [this] {
        return stopping_ || !inbox_.empty() || stateChanged_ || republishState_ || !events_.empty() ||
               notificationsOverflowed_ != 0;
      };
      // A held state goes once the budget allows it.
      if (heldState_) {
        wake_.wait_until(lock, stateBudget_.NextAt(), woken);
      } else {
        wake_.wait(lock, woken);
      }
      if (stopping_) {
        lock.unlock();
        // The last state is not left held.
        if (heldState_) PublishHeldState(true);
        return;
      }
      incoming = inbox_.Take();
      changed = std::exchange(stateChanged_, false);
      republish = std::exchange(republishState_, false);
      events.swap(events_);
    }
    for (const std::string& event : events) {
      // Not kept and not acknowledged: an end of a pass is of use only as it happens.
      const uint32_t limit = maxPacket_.load();
      if (limit == 0 || 5 + 2 + eventTopic_.size() + 1 + event.size() <= limit) {
        mosquitto_publish(client_, nullptr, eventTopic_.c_str(), static_cast<int>(event.size()), event.data(), 0,
                          false);
      }
    }
    events.clear();
    // What the broker hands over with the subscription waits for the session's
    // marker, and is then taken at once: the board's own topic before the
    // group, so that each level changes at most once, and the state follows once.
    bool force = false;
    if (incoming && incoming->fromStore) {
      if (!fromStore_.empty() && fromStore_.front().session != incoming->session) fromStore_.clear();
      fromStore_.push_back(std::move(*incoming));
    } else if (incoming && incoming->sessionReady) {
      std::stable_partition(fromStore_.begin(), fromStore_.end(), [](const MqttIncoming& i) { return !i.group; });
      for (const MqttIncoming& stored : fromStore_) {
        if (stored.session == incoming->session) Handle(stored);
      }
      fromStore_.clear();
      readySession_ = std::max(readySession_, incoming->session);
      statePublished_ = force = true;
    } else if (incoming) {
      // A command's own change comes back through StateChanged before the sink
      // returns, and is published by the next turn if not by this one.
      Handle(*incoming);
    }
    // The state that follows the retained commands keeps a refusal that came
    // meanwhile, which it would otherwise overwrite unseen.
    if ((changed || force || republish) && statePublished_) {
      PublishState(LatestState(), force ? std::exchange(heldRejection_, {}) : std::string(), force || republish);
    }
    ReportRefusedNotifications();
    if (heldState_) PublishHeldState(false);
  }
}

void MqttLink::SetSignageSinks(SignageSinks sinks) { signage_ = std::move(sinks); }

void MqttLink::PassEnded(const PassDone& pass) {
  // A board that ends passes faster than they go out loses the oldest.
  constexpr size_t kMostEvents = 256;
  std::string event = PassDoneJson(pass);
  {
    std::lock_guard lock(mutex_);
    if (events_.size() >= kMostEvents) events_.pop_front();
    events_.push_back(std::move(event));
  }
  wake_.notify_all();
}

void MqttLink::HandleNotification(const MqttIncoming& incoming) {
  if (!signage_.notify) return;
  const Result<Notification> notification = NotificationFromJson(incoming.payload);
  if (!notification) {
    Reject(incoming, notification.reason());
    return;
  }
  if (!signage_.notify(*notification)) ++notificationsRefused_;
}

void MqttLink::ReportRefusedNotifications() {
  uint64_t refused = 0;
  {
    std::lock_guard lock(mutex_);
    // While more wait, the refusals are counted on, so that a burst is one state.
    if (inbox_.notificationsWaiting() != 0) return;
    refused = notificationsRefused_ + std::exchange(notificationsOverflowed_, 0);
  }
  notificationsRefused_ = 0;
  if (refused == 0) return;
  PublishState(LatestState(), NotificationsRefusedReason(refused), true);
}

std::optional<RemoteCommand> MqttLink::Fresh(const RemoteCommand& command, const MqttIncoming& incoming) const {
  std::lock_guard lock(mutex_);
  return WithoutStale(command, [&](int setting) {
    return (incoming.settings & (1u << setting)) == 0 || incoming.sequence <= otherChange_[setting];
  });
}

void MqttLink::Handle(const MqttIncoming& incoming) {
  if (incoming.level == kNotificationLevel) {
    HandleNotification(incoming);
    return;
  }
  if (incoming.session != handledSession_) {
    handledSession_ = incoming.session;
    ownTakenFromStore_.clear();
  }
  const std::string& base = incoming.group ? settings_.group : settings_.topic;
  const std::string slot = (incoming.group ? "group_" : "") + incoming.level;
  const std::string mark = CommandMark(base + "/" + incoming.level, incoming.payload, incoming.publishId);
  // What the broker hands over with the subscription was taken already when
  // its mark is one remembered; and the board's own topic wins over the
  // group for one level.
  if (incoming.fromStore && marks_.Taken(slot, mark)) {
    marks_.Retained(slot, mark, incoming.sequence);
    return;
  }
  if (incoming.fromStore && incoming.group && ownTakenFromStore_.count(incoming.level) != 0) {
    marks_.Retained(slot, mark, incoming.sequence);
    return;
  }
  // A command is remembered once handled, whatever it did: a retained one as
  // such, and under 3.1.1, where the broker does not say whether a forwarded
  // command was retained, every other one as one that may be.
  auto done = [&] {
    if (incoming.retained) {
      marks_.Retained(slot, mark, incoming.sequence);
    } else if (!v5_) {
      marks_.MaybeRetained(slot, mark, incoming.sequence);
    }
    if (incoming.fromStore && !incoming.group) ownTakenFromStore_.insert(incoming.level);
  };
  if (incoming.level == "playlist") {
    // An empty payload deletes a retained playlist on the broker; it is no command.
    if (incoming.payload.empty() || !signage_.playlist) return;
    const Result<Playlist> playlist = PlaylistFromJson(incoming.payload);
    if (!playlist) {
      Reject(incoming, playlist.reason());
    } else {
      signage_.playlist(*playlist);
      // The state answers it even when the number of entries stays.
      PublishState(LatestState(), {}, true);
    }
    done();
    return;
  }
  const MqttCommand parsed = CommandFromMqtt(incoming.level, incoming.payload);
  if (!parsed) {
    Reject(incoming, parsed.reason());
    done();
    return;
  }
  if (!*parsed) return;
  // Another source changed a setting after the command came, or a newer
  // message sets it: that part of it is stale.
  const std::optional<RemoteCommand> fresh = Fresh(**parsed, incoming);
  if (!fresh) {
    done();
    return;
  }
  const RemoteCommand& command = *fresh;
  // A value the board already holds writes nothing. The state still answers
  // it (after the session's retained commands, once), so that a sender that
  // waits for the state to confirm its command is not left waiting.
  if (CommandChangesNothing(command, LatestState())) {
    if (!incoming.fromStore) PublishState(LatestState(), {}, true);
    done();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    applying_ = true;
    applyingSeen_ = false;
    applyingCommand_ = command;
    overtaken_.reset();
  }
  sink_(command);
  std::optional<RemoteCommand> overtaken;
  {
    std::lock_guard lock(mutex_);
    applying_ = false;
    overtaken = std::exchange(overtaken_, std::nullopt);
  }
  // The newest command wins whatever its source: a change that came while this
  // one waited for the board is not left undone by it.
  if (overtaken) sink_(*overtaken);
  // The board leaves out a resume while its settings dialog is open.
  const auto* set = std::get_if<BoardSetCommand>(&command);
  if (set != nullptr && set->paused == false && LatestState().paused) {
    Reject(incoming, "the resume was refused: the settings dialog is open at the board");
  }
  done();
}

void MqttLink::Reject(const MqttIncoming& incoming, const std::string& reason) {
  if (incoming.session > readySession_) {
    heldRejection_ = reason;
  } else {
    PublishState(LatestState(), reason, true);
  }
}

void MqttLink::PublishHeldState(bool now) {
  const HeldState held = *std::exchange(heldState_, std::nullopt);
  if (now) {
    PublishStateNow(held.view, held.rejected);
  } else {
    PublishState(held.view, held.rejected, held.force);
  }
}

void MqttLink::PublishState(const BoardView& view, const std::string& rejected, bool force) {
  // A newer state takes the place of one held back, with a refusal that it
  // would otherwise hide: the refusal of a command since the last state.
  std::string reason = rejected;
  if (heldState_) {
    if (reason.empty()) reason = heldState_->rejected;
    force = force || heldState_->force;
    heldState_.reset();
  }
  if (!force && published_ == view) return;
  // A storm of changes is published at the budget's pace: the newest waits.
  if (!stateBudget_.Take(std::chrono::steady_clock::now())) {
    heldState_ = HeldState{view, std::move(reason), force};
    return;
  }
  PublishStateNow(view, reason);
}

void MqttLink::PublishStateNow(const BoardView& view, const std::string& rejected) {
  std::optional<size_t> cut;
  {
    std::lock_guard lock(mutex_);
    cut = stateCut_;
  }
  if (PublishRetained(stateTopic_, StateJson(view, rejected, cut))) published_ = view;
}
