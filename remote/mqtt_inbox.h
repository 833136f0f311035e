#pragma once
// The commands that the MQTT link's network thread has received and its
// command thread has not handled yet. A burst costs neither memory nor a
// profile write per message, and loses no setting: each setting (the colour,
// the speed, the message, the pause, dark or lit, the brightness) is set only
// by the newest waiting message that names it, whichever topic or key of set
// it came on; an older message keeps what no newer one names. A message left
// with nothing to set goes once a newer one of its topic waits (which
// stands for it); until then it stays, so that a retained one is still
// remembered as taken. Notifications are the exception: each is shown, so
// each is kept, in order, up to a bound.
// Not locked: the link guards it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// The level whose messages are each kept, in order (MqttInbox::PutNotification).
inline constexpr char kNotificationLevel[] = "notify";

struct MqttIncoming {
  bool group = false;    // under the group topic, else under the board's own
  std::string level;     // "color", "speed", "message", "command", "set", "notify" or "playlist"
  std::string payload;   // at most what the level can need (see MqttPayloadLimit)
  std::string publishId;   // a digest of the publish's kPublishIdProperty, or empty
  // The settings it sets that no newer waiting message sets, one bit each (as
  // the link numbers them): only these are applied.
  uint8_t settings = 0;
  bool retained = false;   // the broker says it was published retained
  bool fromStore = false;  // it came with the subscription, before the session's marker
  uint64_t session = 0;    // the connection it came on
  uint64_t sequence = 0;   // its place among all messages received
  // Not a command: the retained commands of session have all arrived.
  bool sessionReady = false;
};

class MqttInbox {
 public:
  // Adds incoming at the end. Each setting it sets is taken from the older
  // ones, unless it comes from the broker's store (fromStore); an older one of
  // the same topic that sets nothing any more (or an older session marker)
  // goes. Returns whether an older one lost a setting or went.
  bool Put(MqttIncoming incoming);
  // Adds a notification at the end, behind the others, which all stay: each is
  // shown. False, and nothing is added, when most wait already.
  bool PutNotification(MqttIncoming incoming, size_t most);
  size_t notificationsWaiting() const { return notifications_; }
  // The oldest, or nothing.
  std::optional<MqttIncoming> Take();
  bool empty() const { return pending_.empty(); }
  size_t size() const { return pending_.size(); }

 private:
  std::deque<MqttIncoming> pending_;
  size_t notifications_ = 0;  // of pending_
};
