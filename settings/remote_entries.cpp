#include "settings/remote_entries.h"

#include "board/codepage.h"
#include "settings/profile.h"
#include "settings/profile_entries.h"

namespace pe = profile_entry;

namespace {

// The entry as UTF-8 text; the profile stores text but hands it over in code page 932.
std::string MqttEntry(Profile& profile, const char* name) {
  const std::string bytes = profile.GetProfileString(pe::kMqttSection, name, "");
  return Cp932ToUtf8(bytes).value_or(bytes);
}

}  // namespace

std::string ProfileTakenCommands::Mark(const std::string& slot) {
  return profile_.GetProfileString(pe::kMqttTakenSection, slot, "");
}

void ProfileTakenCommands::Remember(const std::string& slot, const std::string& mark) {
  profile_.WriteProfileString(pe::kMqttTakenSection, slot, mark);
}

AllowEntry ReadAllowEntry(Profile& profile) {
  StringEntry entry = profile.ReadProfileString(pe::kRemoteSection, pe::kAllow);
  return AllowEntry{entry.state != EntryState::kUnreadable, std::move(entry.value)};
}

MqttEntries ReadMqttEntries(Profile& profile) {
  return MqttEntries{
      MqttEntry(profile, pe::kMqttUrl),          MqttEntry(profile, pe::kMqttTopic),
      MqttEntry(profile, pe::kMqttGroup),        MqttEntry(profile, pe::kMqttUsername),
      MqttEntry(profile, pe::kMqttPassword),     MqttEntry(profile, pe::kMqttPasswordFile),
      MqttEntry(profile, pe::kMqttCafile),       MqttEntry(profile, pe::kMqttTlsInsecure),
      MqttEntry(profile, pe::kMqttClientId),     MqttEntry(profile, pe::kMqttKeepAlive),
      MqttEntry(profile, pe::kMqttDiscovery),    MqttEntry(profile, pe::kMqttDiscoveryPrefix),
  };
}
