#include "tools/discovery_removal.h"

#include <utility>

#include "remote/mqtt_payloads.h"
#include "remote/mqtt_settings.h"

Result<DiscoveryPlace> BoardDiscoveryPlace(MqttEntries entries, const std::string& hostName,
                                           const std::string& profilePath,
                                           const std::optional<std::string>& clientId,
                                           const std::optional<std::string>& prefix) {
  // The board's own reading of the section gives the client id and prefix.
  // Only those two entries count here: the broker is the one of --mqtt, and
  // a login or topic the board could not use must not stop the removal.
  MqttEntries place;
  place.url = "mqtt://localhost";
  place.clientId = clientId ? *clientId : std::move(entries.clientId);
  place.discoveryPrefix = prefix ? *prefix : std::move(entries.discoveryPrefix);
  const Result<std::optional<MqttSettings>> settings = MqttSettingsOf(place, hostName, profilePath);
  if (!settings) return Reason{"the board's profile section [MQTT] cannot be used: " + settings.reason()};
  const MqttSettings& s = **settings;
  return DiscoveryPlace{s.discoveryPrefix, DiscoveryNodeId(s.clientId)};
}

std::vector<OutgoingPublish> DiscoveryRemovals(const DiscoveryPlace& place) {
  std::vector<OutgoingPublish> removals;
  for (std::string& topic : DiscoveryTopics(place.prefix, place.node)) {
    removals.push_back({std::move(topic), "", true});
  }
  return removals;
}
