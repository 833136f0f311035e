#pragma once
// ledboard-send forget: the board's Home Assistant discovery configurations,
// found where the board publishes them, and the empty retained payloads that
// delete them from the broker.

#include <optional>
#include <string>
#include <vector>

#include "board/result.h"
#include "settings/remote_entries.h"
#include "tools/mqtt_publish.h"

// Where a board publishes its configurations: the discovery prefix and its node id.
struct DiscoveryPlace {
  std::string prefix;
  std::string node;
};

// The place that the board with the [MQTT] entries of its profile uses, as the
// board computes it from them, its host name and its profile's path; clientId
// and prefix, when given, stand for the profile's client_id and
// discovery_prefix. Fails when the profile's discovery_prefix cannot be a topic.
Result<DiscoveryPlace> BoardDiscoveryPlace(MqttEntries entries, const std::string& hostName,
                                           const std::string& profilePath,
                                           const std::optional<std::string>& clientId,
                                           const std::optional<std::string>& prefix);

// An empty retained publish on every configuration topic of place.
std::vector<OutgoingPublish> DiscoveryRemovals(const DiscoveryPlace& place);
