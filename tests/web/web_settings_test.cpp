// The [Web] section read from a profile: the listen forms, the password file
// (plain or as a SHA-256), HTTPS files, and each wrong or unsafe section
// refused with a reason.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings/memory_profile.h"
#include "web/web_settings.h"

namespace {

// Feeds [Web] entries held in memory through ReadWebEntries and WebSettingsOf and compares what
// comes out. A read ends in one of three ways: settings, a problem text, or neither, which means
// that no server is wanted. Missing settings alone therefore do not prove a refusal, and the tests
// look at the problem too. The fixture gives each test a folder of its own, so that entries can
// name real password, certificate and key files.
struct SectionRead {
  std::optional<WebSettings> settings;
  std::string problem;
};

// Flattens a result that holds an optional. A failed read gives no settings and its reason; a
// successful one passes on the inner optional, which may itself be empty, with an empty problem.
SectionRead Read(const std::map<std::string, std::string>& entries) {
  MemoryProfile profile;
  for (const auto& [name, value] : entries) profile.Set("Web", name, value);
  const Result<std::optional<WebSettings>> read = WebSettingsOf(ReadWebEntries(profile));
  if (!read) return {std::nullopt, read.reason()};
  return {*read, {}};
}

class WebSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Under TMPDIR, as temp_directory_path() reads it.
    std::string pattern = (std::filesystem::temp_directory_path() / "ledboard-web-settings-XXXXXX").string();
    // mkdtemp writes the unique name over the six X's in place, so the pattern must be a writable
    // string that ends in them, and it names the real folder only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // Writes the content exactly as given, with no newline added, and returns the path. The
  // temporary stream closes at the end of its statement, so the file is complete before a reader
  // gets the path. A name used again replaces the earlier file.
  std::string File(const std::string& name, const std::string& content) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path) << content;
    return path;
  }
  std::string folder_;
};

TEST_F(WebSettingsTest, NoListenIsNoServer) {
  // The password path leads nowhere, yet no problem is expected: without a listen entry it does
  // not matter.
  const SectionRead read = Read({{"password_file", "/nowhere"}});
  EXPECT_FALSE(read.settings);
  EXPECT_TRUE(read.problem.empty());
}

TEST_F(WebSettingsTest, ListenForms) {
  struct Case {
    std::string listen;
    std::string address;
    bool ipv6;
    uint16_t port;
  };
  for (const Case& c : {Case{"127.0.0.1:8080", "127.0.0.1", false, 8080},
                        Case{"localhost:1", "127.0.0.1", false, 1},
                        Case{"[::1]:65535", "::1", true, 65535}}) {
    const SectionRead read = Read({{"listen", c.listen}});
    ASSERT_TRUE(read.settings) << c.listen << ": " << read.problem;
    EXPECT_EQ(read.settings->address, c.address);
    EXPECT_EQ(read.settings->ipv6, c.ipv6);
    EXPECT_EQ(read.settings->port, c.port);
    // A loopback address may go without a password, which leaves the digest unset.
    EXPECT_FALSE(read.settings->passwordDigest);
  }
}

TEST_F(WebSettingsTest, WrongOrUnsafeSectionsAreRefused) {
  // Also serves as a readable file in the certificate and key cases, so that the refusal comes
  // from the other entry.
  const std::string password = File("password", "secret\n");
  // Each case pairs a section with a fragment of the expected reason. Every section needs a listen
  // entry, because the failure messages below call at("listen"), which throws when it is missing.
  const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases = {
      {{{"listen", "8080"}}, "address:port"},
      {{{"listen", "127.0.0.1:0"}}, "port"},
      {{{"listen", "127.0.0.1:65536"}}, "port"},
      {{{"listen", "board.example:80"}}, "address"},
      {{{"listen", "0.0.0.0:8080"}}, "no password_file"},
      {{{"listen", "192.168.1.5:8080"}}, "no password_file"},
      {{{"listen", "[::]:8080"}}, "no password_file"},
      {{{"listen", "0.0.0.0:8080"}, {"password_file", folder_ + "/missing"}}, "does not exist"},
      {{{"listen", "0.0.0.0:8080"}, {"password_file", "/dev/zero"}}, "password_file"},
      {{{"listen", "0.0.0.0:8080"}, {"password_file", File("empty", "\n")}}, "no password"},
      {{{"listen", "0.0.0.0:8080"}, {"password_file", File("bad", "sha256:12ab\n")}}, "64 hex"},
      {{{"listen", "127.0.0.1:8080"}, {"certificate", password}}, "together"},
      {{{"listen", "127.0.0.1:8080"}, {"certificate", folder_ + "/none"}, {"key", password}},
       "cannot be read"},
      {{{"listen", "127.0.0.1:8080"}, {"certificate", "/dev/zero"}, {"key", password}}, "cannot be read"},
      {{{"listen", "127.0.0.1:8080"}, {"certificate", password}, {"key", folder_}}, "cannot be read"},
      {{{"listen", "127.0.0.1:8080"}, {"host_names", "board.example, http://board"}},
       "host_names: \"http://board\" is neither a host name nor an address"},
      // Not UTF-8 text: never served as if there were no password or no certificate.
      {{{"listen", "127.0.0.1:8080"}, {"password_file", "/home/\x82\xA0/pw"}},
       "password_file cannot be read: it must be UTF-8 text"},
      {{{"listen", "127.0.0.1:8080"}, {"certificate", "c\xFF"}, {"key", "k\xFF"}}, "certificate cannot be read"},
  };
  for (const auto& [entries, problem] : cases) {
    const SectionRead read = Read(entries);
    EXPECT_FALSE(read.settings) << entries.at("listen");
    // No fragment is empty, so a section taken as "no server" fails here although it passes the
    // check above.
    EXPECT_NE(read.problem.find(problem), std::string::npos)
        << entries.at("listen") << " gave: " << read.problem;
  }
}

TEST_F(WebSettingsTest, APasswordOrItsHashLetsTheServerListenEverywhere) {
  // Hashed from the bare word: a carriage return or newline left on the password would give a
  // different digest.
  const auto digest = Sha256Of("secret");
  // sha256("secret")
  const std::string hex = "2bb80d537b1da3e38bd30361aa855686bde0eacd7162fef6a25fe97bf527a25b";
  // The second form is the first line of a file with CRLF endings. All three must give the same
  // digest, with the file's second line ignored.
  for (const std::string& line : {std::string("secret"), std::string("secret\r"), "sha256:" + hex}) {
    const SectionRead read =
        Read({{"listen", "0.0.0.0:8080"}, {"password_file", File("p", line + "\nsecond line\n")}});
    ASSERT_TRUE(read.settings) << line << ": " << read.problem;
    ASSERT_TRUE(read.settings->passwordDigest);
    EXPECT_EQ(*read.settings->passwordDigest, digest) << line;
  }
  const SectionRead tls = Read({{"listen", "127.0.0.1:8443"},
                                {"certificate", File("c.pem", "CERT")},
                                {"key", File("k.pem", "KEY")}});
  ASSERT_TRUE(tls.settings) << tls.problem;
  // The settings hold the files' contents, not their paths, and this text shows that reading does
  // not require real PEM data.
  EXPECT_EQ(tls.settings->certificatePem, "CERT");
  EXPECT_EQ(tls.settings->keyPem, "KEY");
  const SectionRead named2 = Read({{"listen", "127.0.0.1:8080"}, {"host_names", "Board.Example, 203.0.113.5"}});
  ASSERT_TRUE(named2.settings) << named2.problem;
  // The list is split at the comma, the blank dropped, the letters lowered and the order kept.
  EXPECT_EQ(named2.settings->extraHostNames, (std::vector<std::string>{"board.example", "203.0.113.5"}));
  // Paths with letters code page 932 lacks are used as they are.
  const SectionRead named = Read({{"listen", "0.0.0.0:8080"}, {"password_file", File("pässwörd é", "secret\n")}});
  ASSERT_TRUE(named.settings) << named.problem;
  EXPECT_EQ(*named.settings->passwordDigest, digest);
}

}  // namespace
