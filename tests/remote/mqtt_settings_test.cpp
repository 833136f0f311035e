// The [MQTT] section read from a profile: the url forms, the defaults of topic
// and client id, the password file, and each malformed section refused with a
// reason.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "remote/mqtt_settings.h"
#include "settings/memory_profile.h"

namespace {

// The section read from a profile: the settings (none: MQTT is off), or what is
// wrong with the section.
struct SectionRead {
  std::optional<MqttSettings> settings;
  std::string problem;
};

SectionRead Read(const std::map<std::string, std::string>& entries,
                 const std::string& host = "shop-1", const std::string& profileId = "/p/a.ini") {
  MemoryProfile profile;
  for (const auto& [name, value] : entries) profile.Set("MQTT", name, value);
  const Result<std::optional<MqttSettings>> read =
      MqttSettingsOf(ReadMqttEntries(profile), host, profileId);
  if (!read) return {std::nullopt, read.reason()};
  return {*read, {}};
}

TEST(MqttSettings, NoUrlIsNoMqtt) {
  for (const std::string topic : {"x", "\x82\xA0"}) {
    const SectionRead read = Read({{"topic", topic}});
    EXPECT_FALSE(read.settings);
    EXPECT_TRUE(read.problem.empty()) << read.problem;
  }
}

TEST(MqttSettings, UrlsAndDefaults) {
  const struct {
    const char* url;
    bool tls;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"mqtt://broker", false, "broker", 1883},         {"mqtt://broker:1884/", false, "broker", 1884},
      {"mqtts://broker.example", true, "broker.example", 8883}, {"mqtts://10.0.0.2:9000", true, "10.0.0.2", 9000},
      {"mqtt://[::1]:1885", false, "::1", 1885},
  };
  for (const auto& c : cases) {
    const SectionRead read = Read({{"url", c.url}});
    ASSERT_TRUE(read.settings) << c.url << ": " << read.problem;
    EXPECT_EQ(read.settings->tls, c.tls) << c.url;
    EXPECT_EQ(read.settings->host, c.host) << c.url;
    EXPECT_EQ(read.settings->port, c.port) << c.url;
    EXPECT_EQ(read.settings->topic, "ledboard/shop-1");
    EXPECT_TRUE(read.settings->group.empty());
    EXPECT_FALSE(read.settings->tlsInsecure);
  }
  // The client id stays the same for a host and profile, and differs between profiles.
  const std::string id = Read({{"url", "mqtt://b"}}).settings->clientId;
  EXPECT_EQ(id, Read({{"url", "mqtt://b"}}).settings->clientId);
  EXPECT_NE(id, Read({{"url", "mqtt://b"}}, "shop-1", "/p/b.ini").settings->clientId);
  EXPECT_EQ(id.rfind("ledboard-shop-1-", 0), 0u) << id;
  EXPECT_EQ(Read({{"url", "mqtt://b"}, {"client_id", "mine"}}).settings->clientId, "mine");
  EXPECT_EQ(Read({{"url", "mqtt://b"}}, "a/b+c").settings->topic, "ledboard/a_b_c");
}

TEST(MqttSettings, TopicsLoginAndTls) {
  const std::string passwordFile = ::testing::TempDir() + "mqtt_password";
  std::ofstream(passwordFile) << "from file\r\nsecond line\n";
  const SectionRead read = Read({{"url", "mqtts://b"},
                                      {"topic", "shops/tokyo/board"},
                                      {"group", "shops/all"},
                                      {"username", "u"},
                                      {"password_file", passwordFile},
                                      {"cafile", passwordFile},
                                      {"tls_insecure", "true"}});
  ASSERT_TRUE(read.settings) << read.problem;
  EXPECT_EQ(read.settings->topic, "shops/tokyo/board");
  EXPECT_EQ(read.settings->group, "shops/all");
  EXPECT_EQ(read.settings->username, "u");
  EXPECT_EQ(read.settings->password, "from file");
  EXPECT_EQ(read.settings->cafile, passwordFile);
  EXPECT_TRUE(read.settings->tlsInsecure);
  EXPECT_EQ(Read({{"url", "mqtt://b"}, {"username", "u"}, {"password", "p"}}).settings->password, "p");
  std::remove(passwordFile.c_str());
}

TEST(MqttSettings, MalformedSectionsAreRefusedWithAReason) {
  const struct {
    std::map<std::string, std::string> entries;
    const char* reason;
  } cases[] = {
      {{{"url", "tcp://b:1883"}}, "is not mqtt://"},
      {{{"url", "b:1883"}}, "is not mqtt://"},
      {{{"url", "mqtt://"}}, "names no host"},
      {{{"url", "mqtt://b:0"}}, "port must be"},
      {{{"url", "mqtt://b:70000"}}, "port must be"},
      {{{"url", "mqtt://b:x"}}, "port must be"},
      {{{"url", "mqtt://b:"}}, "empty port"},
      {{{"url", "mqtt://user:pw@b"}}, "holds a login"},
      {{{"url", "mqtt://b/path"}}, "only a host and a port"},
      {{{"url", "mqtt://[::1"}}, "unclosed"},
      {{{"url", "mqtt://b"}, {"topic", "a/+/b"}}, "topic"},
      {{{"url", "mqtt://b"}, {"topic", "a/#"}}, "topic"},
      {{{"url", "mqtt://b"}, {"topic", "a/"}}, "topic"},
      {{{"url", "mqtt://b"}, {"group", "/all"}}, "group"},
      {{{"url", "mqtt://b"}, {"topic", "ledboard/a\tb"}}, "control characters"},
      {{{"url", "mqtt://b"}, {"topic", "$SYS/board"}}, "starts with $"},
      {{{"url", "mqtt://b"}, {"group", "all\x7f"}}, "control characters"},
      {{{"url", "mqtt://b"}, {"username", "u"}, {"password", "p"}, {"password_file", "f"}}, "not both"},
      {{{"url", "mqtt://b"}, {"username", "u"}, {"password_file", "/nonexistent/pw"}}, "does not exist"},
      {{{"url", "mqtt://b"}, {"password", "p"}}, "needs a username"},
      {{{"url", "mqtts://b"}, {"tls_insecure", "maybe"}}, "tls_insecure"},
      {{{"url", "mqtt://b"}, {"tls_insecure", "true"}}, "need an mqtts://"},
      {{{"url", "mqtt://b"}, {"cafile", "x"}}, "need an mqtts://"},
      {{{"url", "mqtts://b"}, {"cafile", "/nonexistent/ca.pem"}}, "does not exist"},
      // Not UTF-8 text (Shift-JIS bytes): named, never taken as a missing entry.
      {{{"url", "mqtt://b"}, {"topic", "ledboard/\x93\x64"}}, "topic cannot be read: it must be UTF-8 text"},
      {{{"url", "mqtt://b"}, {"username", "\x82\xA0"}}, "username cannot be read"},
      {{{"url", "mqtt://b\xFF"}}, "url cannot be read"},
  };
  for (const auto& c : cases) {
    const SectionRead read = Read(c.entries);
    EXPECT_FALSE(read.settings) << c.reason;
    EXPECT_NE(read.problem.find(c.reason), std::string::npos) << read.problem;
  }
}

TEST(MqttSettings, APasswordInTheUrlIsRefusedAndNeverShown) {
  const char* urls[] = {
      "mqtt://shop:secret1@host",     "mqtts://shop:secret1@host:8883/", "mqtt://:secret1@host",
      "mqtt://shop:se@cret1@host",    "shop:secret1@host",               "http://shop:secret1@host/x",
      "mqtt://shop:secret1@[::1]:99",
  };
  for (const char* url : urls) {
    const SectionRead read = Read({{"url", url}});
    EXPECT_FALSE(read.settings) << url;
    EXPECT_NE(read.problem.find("holds a login"), std::string::npos) << read.problem;
    EXPECT_NE(read.problem.find("password_file"), std::string::npos) << read.problem;
    EXPECT_NE(read.problem.find("***@"), std::string::npos) << read.problem;
    EXPECT_EQ(read.problem.find("secret1"), std::string::npos) << read.problem;
    EXPECT_EQ(read.problem.find("cret1"), std::string::npos) << read.problem;
  }
}

// A password file or a CA file must be a small regular file: a device, a FIFO
// or a folder there is refused at once, without blocking or reading on.
TEST(MqttSettings, APasswordOrCaFileThatIsNotASmallRegularFileIsRefused) {
  const std::string dir = ::testing::TempDir() + "mqtt-files-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string fifoLink = dir + "/fifo-link";
  std::filesystem::create_symlink(fifo, fifoLink);
  const std::string large = dir + "/large";
  std::filesystem::resize_file((std::ofstream(large), large), kMaxCaFileSize + 1);
  const std::string empty = dir + "/empty";
  std::ofstream(empty) << "\nsecond line\n";
  const struct {
    const char* what;
    std::string path;
    std::string passwordReason;
    std::string cafileReason;
  } cases[] = {
      {"a character device", "/dev/zero", "not a regular file but a character device", "not a regular file but a character device"},
      {"a FIFO", fifo, "not a regular file but a FIFO", "not a regular file but a FIFO"},
      {"a link to a FIFO", fifoLink, "a FIFO (through a link)", "a FIFO (through a link)"},
      {"a folder", dir, "not a regular file but a folder", "not a regular file but a folder"},
      {"a large file", large, "larger than 64 KiB", "larger than 1 MiB"},
      {"an empty first line", empty, "holds no password", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SectionRead password =
        Read({{"url", "mqtts://b"}, {"username", "u"}, {"password_file", c.path}});
    EXPECT_FALSE(password.settings);
    EXPECT_NE(password.problem.find("password_file \"" + c.path + "\" "), std::string::npos) << password.problem;
    EXPECT_NE(password.problem.find(c.passwordReason), std::string::npos) << password.problem;
    const SectionRead ca = Read({{"url", "mqtts://b"}, {"cafile", c.path}});
    EXPECT_EQ(ca.settings.has_value(), c.cafileReason.empty()) << ca.problem;
    EXPECT_NE(ca.problem.find(c.cafileReason), std::string::npos) << ca.problem;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
