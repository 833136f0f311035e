#pragma once
// The command sources' entries of the profile, [Remote], [MQTT] and [Web], as
// they are stored: remote/ and web/ parse them (allow_list_entry.h,
// mqtt_settings.h, web_settings.h).

#include <string>

class Profile;

// The entry "allow" of section "Remote". A missing entry reads as empty text.
struct AllowEntry {
  bool readable = true;  // false: the profile, or the entry's value, could not be read
  std::string text;
};

// The entries of section "MQTT" as the UTF-8 text they are (Profile::
// ReadProfileText: topics, names and paths are not the board's code page 932
// strings); a missing entry is empty.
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
  std::string keepAlive;
  std::string discovery;
  std::string discoveryPrefix;
  // Not an entry of the section: the address of the board's web page while
  // its server is on (WebPageUrl), which the Home Assistant device links to.
  std::string webPageUrl;
  // The first entry, by name, that could not be read as UTF-8 text (it is
  // empty above); empty when every entry was read.
  std::string unreadable;
};

// What the board last took from each command topic as a retained message, kept
// between runs so that a retained command changes the board once (the MQTT
// link, remote/mqtt_link.h, asks and tells it). Any thread.
class TakenCommands {
 public:
  virtual ~TakenCommands() = default;
  // The mark remembered for slot ("color", "group_message", ...), or empty.
  virtual std::string Mark(const std::string& slot) = 0;
  virtual void Remember(const std::string& slot, const std::string& mark) = 0;
};

// The marks in the profile's section [MQTTTaken], so that a restart knows them.
class ProfileTakenCommands : public TakenCommands {
 public:
  explicit ProfileTakenCommands(Profile& profile) : profile_(profile) {}
  std::string Mark(const std::string& slot) override;
  void Remember(const std::string& slot, const std::string& mark) override;

 private:
  Profile& profile_;
};

// The entries of section "Web" as the UTF-8 text they are, as for [MQTT]; a
// missing entry is empty.
struct WebEntries {
  std::string listen;
  std::string passwordFile;
  std::string certificate;
  std::string key;
  std::string hostNames;
  std::string unreadable;  // as MqttEntries::unreadable
};

AllowEntry ReadAllowEntry(Profile& profile);
MqttEntries ReadMqttEntries(Profile& profile);
WebEntries ReadWebEntries(Profile& profile);

// The address by which a browser opens the page of the web server that listen
// and certificate describe: https with a certificate, else http; the host as
// listen names it, or hostName for a wildcard address (0.0.0.0, [::]); the
// port. Empty when listen has no port.
std::string WebPageUrl(const WebEntries& entries, const std::string& hostName);
