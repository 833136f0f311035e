/*
 * Turns the raw [Web] entries into checked settings, or into a reason that says what is wrong.
 * WebSettingsOf drives it: the listen address is parsed first, then the password digest, host
 * names and PEM files are added, and the first failure ends the work. The password is kept only as
 * a SHA-256 digest, whether the file holds the text or the digest itself. The loopback test
 * decides both whether a password is required and whether plain HTTP deserves a warning.
 */
#include "web/web_settings.h"

#include <arpa/inet.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "remote/mqtt_settings.h"
#include "web/host_names.h"

namespace {

// Where listen names its address and port; a reason otherwise.
Result<WebSettings> ParseListen(const std::string& listen) {
  const std::string what = "listen \"" + listen + "\"";
  // The last colon separates the port, because an IPv6 address has colons of its own: "[::1]:8080"
  // gives "[::1]" and "8080".
  const size_t colon = listen.rfind(':');
  if (colon == std::string::npos) return Reason{what + ": give address:port"};
  std::string host = listen.substr(0, colon);
  const std::optional<uint16_t> port = ParsePortNumber(std::string_view(listen).substr(colon + 1));
  if (!port) return Reason{what + ": the port must be a number from 1 to 65535"};
  WebSettings s;
  s.port = *port;
  // Only brackets select IPv6. A bare "::1:8080" leaves "::1" to be read as IPv4, which inet_pton
  // refuses.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    s.ipv6 = true;
  }
  // inet_pton reads numeric addresses only and looks up no names.
  if (!s.ipv6 && host == "localhost") host = "127.0.0.1";
  // 16 bytes hold an IPv6 address, the larger of the two; only the success of the parse matters
  // here.
  unsigned char buffer[16];
  if (inet_pton(s.ipv6 ? AF_INET6 : AF_INET, host.c_str(), buffer) != 1) {
    return Reason{what + ": the address must be an IPv4 address, localhost or [IPv6 address]"};
  }
  s.address = host;
  return s;
}

// A PEM file, read only when it is a regular file of at most the size a CA
// file may have, so that a device or a FIFO named there neither blocks nor
// fills the memory.
std::optional<std::string> ReadPemFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > kMaxCaFileSize) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

// The value of a hex digit in either case, so 'b' and 'B' both give 11; -1 for other characters.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digest a password file's first line gives: "sha256:" and 64 hex digits,
// or the password itself.
std::optional<std::array<unsigned char, 32>> DigestOfLine(const std::string& line) {
  static constexpr char kPrefix[] = "sha256:";
  // rfind from position 0 matches only at the start of the line. A line without the prefix is
  // hashed whole, as the password.
  if (line.rfind(kPrefix, 0) != 0) return Sha256Of(line);
  // sizeof counts the closing null, so one is taken off: 7 characters are skipped.
  const std::string hex = line.substr(sizeof kPrefix - 1);
  if (hex.size() != 64) return std::nullopt;
  std::array<unsigned char, 32> digest{};
  for (size_t i = 0; i < digest.size(); ++i) {
    const int high = HexDigit(hex[2 * i]);
    const int low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The high digit comes first: "3f" gives 3 * 16 + 15 = 63.
    digest[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return digest;
}

}  // namespace

std::string WebSettings::ListenName() const {
  // IPv6 gets its brackets back, so the result has the form ParseListen accepts.
  return (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

bool IsLoopbackAddress(const std::string& address, bool ipv6) {
  if (ipv6) {
    in6_addr a{};
    return inet_pton(AF_INET6, address.c_str(), &a) == 1 && IN6_IS_ADDR_LOOPBACK(&a);
  }
  in_addr a{};
  return inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

std::optional<std::string> PlainHttpPasswordWarning(const WebSettings& settings) {
  if (!settings.passwordDigest || !settings.certificatePem.empty() ||
      IsLoopbackAddress(settings.address, settings.ipv6)) {
    return std::nullopt;
  }
  return "listen \"" + settings.ListenName() +
         "\" takes the password over plain HTTP, which anyone on the network can read: "
         "give certificate and key for HTTPS";
}

Result<std::array<unsigned char, 32>> ReadPasswordDigest(const std::string& path) {
  const Result<std::string> line = ReadPasswordFile(path);
  if (!line) return Reason{" " + line.reason()};
  const std::optional<std::array<unsigned char, 32>> digest = DigestOfLine(*line);
  if (!digest) return Reason{": a line beginning sha256: must go on with 64 hex digits"};
  return *digest;
}

std::array<unsigned char, 32> Sha256Of(const std::string& text) {
  std::array<unsigned char, 32> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return digest;
}

Result<std::optional<WebSettings>> WebSettingsOf(const WebEntries& entries) {
  // As for [MQTT]: a password file or certificate that silently became
  // missing would serve without a password or without TLS.
  if (!entries.unreadable.empty() && (!entries.listen.empty() || entries.unreadable == "listen")) {
    return Reason{entries.unreadable + " cannot be read: it must be UTF-8 text"};
  }
  // Success holding no settings means off, as distinct from a Reason.
  if (entries.listen.empty()) return std::optional<WebSettings>();
  Result<WebSettings> parsed = ParseListen(entries.listen);
  if (!parsed) return Reason{parsed.reason()};
  WebSettings s = std::move(*parsed);
  if (!entries.passwordFile.empty()) {
    const Result<std::array<unsigned char, 32>> digest = ReadPasswordDigest(entries.passwordFile);
    if (!digest) return Reason{"password_file \"" + entries.passwordFile + "\"" + digest.reason()};
    s.passwordDigest = *digest;
    s.passwordFile = entries.passwordFile;
  }
  // Must follow the password step, which sets passwordDigest.
  if (!s.passwordDigest && !IsLoopbackAddress(s.address, s.ipv6)) {
    return Reason{"listen \"" + entries.listen +
                  "\" is reachable from other machines and no password_file is given"};
  }
  Result<std::vector<std::string>> hostNames = ParseHostNames(entries.hostNames);
  if (!hostNames) return Reason{hostNames.reason()};
  s.extraHostNames = std::move(*hostNames);
  // True when exactly one of the two is given.
  if (entries.certificate.empty() != entries.key.empty()) {
    return Reason{"certificate and key must be given together"};
  }
  if (!entries.certificate.empty()) {
    std::optional<std::string> certificate = ReadPemFile(entries.certificate);
    if (!certificate) return Reason{"certificate \"" + entries.certificate + "\" cannot be read (a regular file of at most 1 MiB)"};
    std::optional<std::string> key = ReadPemFile(entries.key);
    if (!key) return Reason{"key \"" + entries.key + "\" cannot be read (a regular file of at most 1 MiB)"};
    s.certificatePem = std::move(*certificate);
    s.keyPem = std::move(*key);
  }
  return std::optional<WebSettings>(std::move(s));
}
