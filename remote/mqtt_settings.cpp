/*
 * Turns the text entries of the MQTT section into checked settings, or into a single reason that
 * tells the operator what is wrong. MqttSettingsOf drives the work: the url is parsed first,
 * because its scheme decides whether the TLS entries may be given, and the other entries then fill
 * in the same struct one after another until the first problem ends it. The smaller checks phrase
 * a problem without its subject ("is empty"), and the caller puts the entry's name and value in
 * front. Nothing here connects to a broker or keeps state between calls.
 */
#include "remote/mqtt_settings.h"

#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits.h>

#include "remote/small_file.h"


namespace {

// 64-bit FNV-1a: a short, stable digest of the profile's path for the client id.
uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  // The bytes are taken as unsigned: a signed char above 0x7F would sign-extend and disturb the
  // upper bits of the hash. The order, xor before multiply, is what makes this the "1a" variant;
  // changing it would change the default client ids.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// A host name made safe for one topic level.
std::string TopicLevel(std::string name) {
  // Works byte by byte, which is sound for UTF-8 because the bytes of a multi-byte character are
  // never ASCII. "shop 1/a" becomes "shop_1_a".
  for (char& c : name) {
    if (c == '/' || c == '+' || c == '#' || c == ' ') c = '_';
  }
  return name;
}

}  // namespace

std::optional<uint16_t> ParsePortNumber(std::string_view s) {
  // Five digits give at most 99999, so value cannot overflow below. Leading zeros are accepted
  // within that length: "00080" is 80.
  if (s.empty() || s.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::string UrlWithoutLogin(const std::string& url) {
  const size_t at = url.rfind('@');
  if (at == std::string::npos) return url;
  const size_t scheme = url.find("://");
  // A "://" behind the '@' belongs to no scheme in front of the login, so everything from the
  // start of the text is hidden.
  const size_t loginStart = scheme != std::string::npos && scheme < at ? scheme + 3 : 0;
  return url.substr(0, loginStart) + "***" + url.substr(at);
}

Result<MqttSettings> ParseMqttUrl(const std::string& rawUrl) {
  // Every reason names the url as it is shown: a login in it may hold a password.
  const std::string url = UrlWithoutLogin(rawUrl);
  // Past this return there was no '@', so url and rawUrl are the same text and parsing the shown
  // form loses nothing.
  if (rawUrl.find('@') != std::string::npos) {
    return Reason{"url \"" + url +
                  "\" holds a login; the user name and the password file are given on their own, never in the url"};
  }
  MqttSettings s;
  std::string rest;
  if (url.rfind("mqtt://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("mqtts://", 0) == 0) {
    s.tls = true;
    s.port = 8883;
    rest = url.substr(8);
  } else {
    return Reason{"url \"" + url + "\" is not mqtt://host[:port] or mqtts://host[:port]"};
  }
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (rest.find_first_of("/@?# ") != std::string::npos) {
    return Reason{"url \"" + url + "\" may hold only a host and a port"};
  }
  std::string port;
  if (!rest.empty() && rest[0] == '[') {  // [IPv6 address]
    const size_t close = rest.find(']');
    if (close == std::string::npos) return Reason{"url \"" + url + "\" has an unclosed ["};
    // The host is kept without its brackets, and BrokerName puts them back. For "[::1]:1884" close
    // is 4, the host is "::1" and the port text starts at 6.
    s.host = rest.substr(1, close - 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') return Reason{"url \"" + url + "\" has text after the address"};
      port = rest.substr(close + 2);
      if (port.empty()) return Reason{"url \"" + url + "\" has an empty port"};
    }
  } else if (const size_t colon = rest.find(':'); colon != std::string::npos) {
    // Splitting at the first colon means an IPv6 address needs its brackets: "fe80::1" gives the
    // host "fe80" and the port ":1", which the digit check refuses.
    s.host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (port.empty()) return Reason{"url \"" + url + "\" has an empty port"};
  } else {
    s.host = rest;
  }
  if (s.host.empty()) return Reason{"url \"" + url + "\" names no host"};
  // With no port written, the scheme's default set above stays: 1883, or 8883 for mqtts.
  if (!port.empty()) {
    const std::optional<uint16_t> number = ParsePortNumber(port);
    if (!number) return Reason{"url \"" + url + "\": the port must be a number from 1 to 65535"};
    s.port = *number;
  }
  return s;
}

Result<std::string> ReadPasswordFile(const std::string& path) {
  Result<std::string> read = ReadSmallFile(path, kMaxPasswordFileSize);
  if (!read) return Reason{read.reason()};
  // A file without a newline gives npos, and substr then takes the whole text. Spaces are kept,
  // since they may be part of the password.
  std::string password = read->substr(0, read->find('\n'));
  // Drops the carriage return of a CRLF line end, which would otherwise be sent as part of the
  // password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) return Reason{"holds no password on its first line"};
  return password;
}

std::optional<Reason> CheckCaFile(const std::string& path) {
  Result<std::string> read = ReadSmallFile(path, kMaxCaFileSize);
  // Only the outcome of the read counts. The contents are dropped, and whether they are PEM is not
  // examined here.
  if (!read) return Reason{read.reason()};
  return std::nullopt;
}

std::string DefaultMqttTopic(const std::string& hostName) { return "ledboard/" + TopicLevel(hostName); }

namespace {

std::optional<bool> ParseFlag(const std::string& s) {
  // An empty entry counts as false, so a flag whose default is true must replace the empty text
  // before calling. The comparison is case-sensitive: "True" gives nothing.
  if (s.empty() || s == "0" || s == "false" || s == "no" || s == "off") return false;
  if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
  return std::nullopt;
}

Reason Malformed(std::string problem) { return Reason{std::move(problem)}; }

}  // namespace

std::string MqttSettings::BrokerName() const {
  // A colon in the host can only mean an IPv6 address, which needs brackets to keep its colons
  // apart from the port's: "[::1]:1883".
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string BaseTopicProblem(const std::string& topic) {
  // Settled first because front() and back() below need at least one character.
  if (topic.empty()) return "is empty";
  // The library's own rule, which it applies to every publish and subscribe.
  if (mosquitto_validate_utf8(topic.data(), static_cast<int>(std::min<size_t>(topic.size(), 65535))) !=
      MOSQ_ERR_SUCCESS) {
    return "is not UTF-8 text without control characters";
  }
  if (topic.find_first_of("+#") != std::string::npos) return "holds a wildcard (+ or #)";
  if (topic.front() == '$') return "starts with $, which the broker keeps for itself";
  if (topic.front() == '/' || topic.back() == '/') return "has a / at either end";
  // Room for the longest level below it ("/message") in MQTT's 65535 bytes.
  if (topic.size() > 65535 - 8) return "is too long";
  return {};
}

std::string LocalHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The buffer is zeroed and its last byte is withheld from gethostname, so the name is terminated
  // even if it was cut short.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

Result<std::optional<MqttSettings>> MqttSettingsOf(const MqttEntries& entries,
                                                    const std::string& hostName,
                                                    const std::string& profileId) {
  const std::string& url = entries.url;
  // An entry that cannot be read turns MQTT off rather than being taken as
  // missing: a topic or login that silently became its default would connect
  // somewhere else.
  if (!entries.unreadable.empty() && (!url.empty() || entries.unreadable == "url")) {
    return Malformed(entries.unreadable + " cannot be read: it must be UTF-8 text");
  }
  // A success that holds no settings: MQTT is off by choice, which the caller can tell from a
  // Reason.
  if (url.empty()) return std::optional<MqttSettings>();

  Result<MqttSettings> parsed = ParseMqttUrl(url);
  if (!parsed) {
    return Malformed(parsed.reason() + (url.find('@') != std::string::npos ? " (username and password_file)" : ""));
  }
  MqttSettings s = *std::move(parsed);

  s.topic = entries.topic;
  if (s.topic.empty()) s.topic = DefaultMqttTopic(hostName);
  // The default is checked as well, since a host name can still hold bytes that a topic may not.
  if (std::string problem = BaseTopicProblem(s.topic); !problem.empty()) {
    return Malformed("topic \"" + s.topic + "\" " + problem);
  }
  s.group = entries.group;
  if (!s.group.empty()) {
    if (std::string problem = BaseTopicProblem(s.group); !problem.empty()) {
      return Malformed("group \"" + s.group + "\" " + problem);
    }
  }
  // Compared after the topic has its default, so a group that spells out the default topic is
  // cleared too.
  if (s.group == s.topic) s.group.clear();

  s.username = entries.username;
  s.password = entries.password;
  const std::string& passwordFile = entries.passwordFile;
  if (!passwordFile.empty()) {
    if (!s.password.empty()) return Malformed("give password or password_file, not both");
    Result<std::string> password = ReadPasswordFile(passwordFile);
    if (!password) return Malformed("password_file \"" + passwordFile + "\" " + password.reason());
    s.password = *std::move(password);
  }
  // Checked once the password file has been read, so it covers both sources of a password. A
  // username without a password is allowed.
  if (!s.password.empty() && s.username.empty()) return Malformed("a password needs a username");

  s.cafile = entries.cafile;
  s.configurationUrl = entries.webPageUrl;
  const std::optional<bool> insecure = ParseFlag(entries.tlsInsecure);
  if (!insecure) return Malformed("tls_insecure must be true or false");
  s.tlsInsecure = *insecure;
  // Without TLS neither entry could have an effect, so the section is refused rather than leaving
  // the operator to believe in a certificate check.
  if (!s.tls && (!s.cafile.empty() || s.tlsInsecure)) {
    return Malformed("cafile and tls_insecure need an mqtts:// url");
  }
  if (!s.cafile.empty()) {
    if (const std::optional<Reason> problem = CheckCaFile(s.cafile)) {
      return Malformed("cafile \"" + s.cafile + "\" " + problem->text);
    }
  }

  // ParseFlag takes empty as false, while discovery is on by default, hence the "true" put in for
  // a missing entry.
  const std::optional<bool> discovery = ParseFlag(entries.discovery.empty() ? "true" : entries.discovery);
  if (!discovery) return Malformed("discovery must be true or false");
  s.discovery = *discovery;
  if (!entries.discoveryPrefix.empty()) {
    if (std::string problem = BaseTopicProblem(entries.discoveryPrefix); !problem.empty()) {
      return Malformed("discovery_prefix \"" + entries.discoveryPrefix + "\" " + problem);
    }
    s.discoveryPrefix = entries.discoveryPrefix;
  }

  if (!entries.keepAlive.empty()) {
    const std::optional<uint16_t> seconds = ParsePortNumber(entries.keepAlive);  // 1 to 65535, digits only
    if (!seconds || *seconds < 5) return Malformed("keepalive must be a number of seconds from 5 to 65535");
    s.keepAlive = *seconds;
  }

  s.clientId = entries.clientId;
  if (s.clientId.empty()) {
    // Sixteen hex digits and the terminator. The zero padding guarantees that the eight characters
    // taken below exist, even for a small hash.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(profileId)));
    // A broker drops the older of two clients with the same id, so the digest keeps two profiles
    // on one host from pushing each other off.
    s.clientId = "ledboard-" + TopicLevel(hostName) + "-" + std::string(digest, 8);
  }
  return std::optional<MqttSettings>(std::move(s));
}
