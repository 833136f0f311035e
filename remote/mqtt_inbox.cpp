/*
 * Queues received messages in arrival order, replacing older commands of a topic but keeping each
 * accepted notification.
 */
#include "remote/mqtt_inbox.h"

#include <algorithm>
#include <utility>

bool MqttInbox::Put(MqttIncoming incoming) {
  const auto same = std::find_if(pending_.begin(), pending_.end(), [&](const MqttIncoming& p) {
    return p.sessionReady == incoming.sessionReady &&
           (incoming.sessionReady || (p.group == incoming.group && p.level == incoming.level));
  });
  const bool replaced = same != pending_.end();
  // Erased and appended, not overwritten in place: color, speed, color leaves speed, then the
  // newer color.
  if (replaced) pending_.erase(same);
  pending_.push_back(std::move(incoming));
  return replaced;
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
