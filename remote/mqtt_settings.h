#pragma once
// The [MQTT] section of the profile (settings/remote_entries.h reads it): where
// the board's MQTT client connects, the topics it listens and reports on, and
// how it logs in.
//
// Entries (all strings): url (mqtt://host[:port] or mqtts://host[:port]; missing
// or empty turns MQTT off), topic (default ledboard/<host name>), group (an
// optional second base topic shared by many boards), username, password or
// password_file (its first line), cafile (PEM; default: the system's
// certificates), tls_insecure (true turns the broker's certificate check off:
// unsafe, for tests and trusted networks only), client_id (default stable per
// host and profile), keepalive (seconds, 5 to 65535; default 30: a broker may
// refuse a longer one), discovery (false: no Home Assistant configurations,
// and those published before are removed), discovery_prefix (default
// homeassistant). Every entry is read as the UTF-8 text it is; one that is not
// UTF-8 text turns MQTT off with a reason.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/result.h"
#include "settings/remote_entries.h"

struct MqttSettings {
  bool tls = false;
  std::string host;
  uint16_t port = 1883;
  std::string topic;        // base topic, no trailing '/'
  std::string group;        // empty: no group topic
  std::string username;     // empty: no login
  std::string password;
  std::string cafile;       // empty: the system's certificate store
  bool tlsInsecure = false;
  std::string clientId;
  int keepAlive = 30;       // seconds between the client's signs of life
  bool discovery = true;    // publish Home Assistant discovery configurations
  std::string discoveryPrefix = "homeassistant";
  std::string configurationUrl;  // the board's web page; empty: none

  // "host:port" as a report names the broker.
  std::string BrokerName() const;
};

// The settings the section's entries give. hostName gives the default topic and
// client id; profileId (the profile's path) keeps the default client id apart
// for two profiles on one host. No settings: MQTT is off; the reason: what is
// wrong with the section.
Result<std::optional<MqttSettings>> MqttSettingsOf(const MqttEntries& entries,
                                                    const std::string& hostName,
                                                    const std::string& profileId);

// The settings that url (mqtt://host[:port] or mqtts://host[:port]) gives: tls,
// host and port, the rest as by default; or what is wrong with it. A url with a
// login (user:password@host) is refused, and the reason shows it with the
// login hidden: a password is never printed.
Result<MqttSettings> ParseMqttUrl(const std::string& url);

// url with whatever stands before its last '@' after the scheme shown as "***".
std::string UrlWithoutLogin(const std::string& url);

// A port written as decimal digits only, 1 to 65535; nothing otherwise.
std::optional<uint16_t> ParsePortNumber(std::string_view s);

// What a password file or a CA file may hold at most: either is read (or
// checked) only when it is a regular file of no more than this, so that a device
// or a FIFO named there neither blocks nor fills the memory.
inline constexpr size_t kMaxPasswordFileSize = 64 * 1024;
inline constexpr size_t kMaxCaFileSize = 1024 * 1024;

// The password in a password file: its first line, without the line end; or
// why there is none (a missing file, one that is not a small regular file, an
// empty first line).
Result<std::string> ReadPasswordFile(const std::string& path);

// Nothing when path is a regular file of at most kMaxCaFileSize bytes that can
// be read; else why it cannot be used.
std::optional<Reason> CheckCaFile(const std::string& path);

// This machine's host name ("localhost" when it has none).
std::string LocalHostName();

// The default base topic of a board on hostName: ledboard/<hostName>, with the
// characters that cannot stand in one topic level replaced by '_'.
std::string DefaultMqttTopic(const std::string& hostName);

// Why topic cannot be a base topic (the board's, its group's, the sender's),
// or empty when it can: it must be UTF-8 text without control characters (the
// library refuses any other), hold no wildcard, not start with $ (the broker's
// own topics) and have no / at either end, so that every level below it can be
// published to and subscribed to.
std::string BaseTopicProblem(const std::string& topic);
