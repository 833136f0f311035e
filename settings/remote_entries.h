#pragma once
// The command sources' entries of the profile, [Remote] and [MQTT], as they are
// stored: remote/ parses them (allow_list_entry.h, mqtt_settings.h).

#include <string>

class Profile;

// The entry "allow" of section "Remote". A missing entry reads as empty text.
struct AllowEntry {
  bool readable = true;  // false: the profile, or the entry's value, could not be read
  std::string text;
};

// The entries of section "MQTT" as UTF-8 text; a missing entry is empty.
struct MqttEntries {
  std::string url;
  std::string topic;
  std::string group;
  std::string username;
  std::string password;
  std::string passwordFile;
  std::string cafile;
  std::string tlsInsecure;
  std::string clientId;
};

AllowEntry ReadAllowEntry(Profile& profile);
MqttEntries ReadMqttEntries(Profile& profile);
