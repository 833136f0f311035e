/*
 * Reads allow, MQTT and web entries from a profile into plain structs, stores marks by slot, and
 * builds a page URL from the web entries. The MQTT and web readers share a helper that notes a
 * failed read in the struct being filled. Values stay text here; none is parsed while reading.
 */
#include "settings/remote_entries.h"

#include "settings/profile.h"
#include "settings/profile_entries.h"

namespace pe = profile_entry;

namespace {

// Reads a section's text entries, noting the first that cannot be read.
class TextEntries {
 public:
  TextEntries(Profile& profile, const char* section, std::string& unreadable)
      : profile_(profile), section_(section), unreadable_(unreadable) {}

  std::string operator()(const char* name) {
    StringEntry entry = profile_.ReadProfileText(section_, name);
    // Only the first unreadable name is kept, so read order decides which one is reported; a
    // missing entry just gives an empty string.
    if (entry.state == EntryState::kUnreadable && unreadable_.empty()) unreadable_ = name;
    return std::move(entry.value);
  }

 private:
  Profile& profile_;
  const char* const section_;
  std::string& unreadable_;
};

}  // namespace

std::string ProfileTakenCommands::Mark(const std::string& slot) {
  return profile_.GetProfileString(pe::kMqttTakenSection, slot, "");
}

void ProfileTakenCommands::Remember(const std::string& slot, const std::string& mark) {
  profile_.WriteProfileString(pe::kMqttTakenSection, slot, mark);
}

// A missing entry counts as readable with an empty value; only kUnreadable makes the first field
// false.
AllowEntry ReadAllowEntry(Profile& profile) {
  StringEntry entry = profile.ReadProfileString(pe::kRemoteSection, pe::kAllow);
  return AllowEntry{entry.state != EntryState::kUnreadable, std::move(entry.value)};
}

MqttEntries ReadMqttEntries(Profile& profile) {
  MqttEntries e;
  TextEntries read(profile, pe::kMqttSection, e.unreadable);
  e.url = read(pe::kMqttUrl);
  e.topic = read(pe::kMqttTopic);
  e.group = read(pe::kMqttGroup);
  e.username = read(pe::kMqttUsername);
  e.password = read(pe::kMqttPassword);
  e.passwordFile = read(pe::kMqttPasswordFile);
  e.cafile = read(pe::kMqttCafile);
  e.tlsInsecure = read(pe::kMqttTlsInsecure);
  e.clientId = read(pe::kMqttClientId);
  e.keepAlive = read(pe::kMqttKeepAlive);
  e.discovery = read(pe::kMqttDiscovery);
  e.discoveryPrefix = read(pe::kMqttDiscoveryPrefix);
  return e;
}

WebEntries ReadWebEntries(Profile& profile) {
  WebEntries e;
  TextEntries read(profile, pe::kWebSection, e.unreadable);
  e.listen = read(pe::kWebListen);
  e.passwordFile = read(pe::kWebPasswordFile);
  e.certificate = read(pe::kWebCertificate);
  e.key = read(pe::kWebKey);
  e.hostNames = read(pe::kWebHostNames);
  return e;
}

std::string WebPageUrl(const WebEntries& entries, const std::string& hostName) {
  const size_t colon = entries.listen.rfind(':');
  if (colon == std::string::npos || colon + 1 == entries.listen.size()) return {};
  std::string host = entries.listen.substr(0, colon);
  if (host == "0.0.0.0" || host == "[::]") host = hostName;
  const char* scheme = entries.certificate.empty() ? "http://" : "https://";
  return scheme + host + entries.listen.substr(colon) + "/";
}
