#include "remote/mqtt_inbox.h"

#include <algorithm>
#include <utility>

bool MqttInbox::Put(MqttIncoming incoming) {
  bool lost = false;
  for (auto it = pending_.begin(); it != pending_.end();) {
    MqttIncoming& older = *it;
    const bool marker = older.sessionReady;
    const bool notification = !marker && older.level == kNotificationLevel;
    if (marker != incoming.sessionReady || notification) {
      ++it;
      continue;
    }
    // What the broker hands over with a subscription was published before
    // anything that waits: it takes nothing from them, and which of the
    // stored ones applies is decided once all are in (the board's own topic
    // over the group, each taken once).
    if (!marker && !incoming.fromStore && (older.settings & incoming.settings) != 0) {
      older.settings &= static_cast<uint8_t>(~incoming.settings);
      lost = true;
    }
    const bool sameTopic = marker || (older.group == incoming.group && older.level == incoming.level);
    if (sameTopic && older.settings == 0) {
      it = pending_.erase(it);
      lost = lost || !marker;
    } else {
      ++it;
    }
  }
  pending_.push_back(std::move(incoming));
  return lost;
}

bool MqttInbox::PutNotification(MqttIncoming incoming, size_t most) {
  if (notifications_ >= most) return false;
  ++notifications_;
  pending_.push_back(std::move(incoming));
  return true;
}

std::optional<MqttIncoming> MqttInbox::Take() {
  if (pending_.empty()) return std::nullopt;
  MqttIncoming first = std::move(pending_.front());
  pending_.pop_front();
  // Frees a place under PutNotification's bound; the count must match the notifications still in
  // pending_.
  if (first.level == kNotificationLevel && !first.sessionReady) --notifications_;
  return first;
}
