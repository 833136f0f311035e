#pragma once
// The [Web] section of the profile (settings/remote_entries.h reads it): where
// the board's web server listens, the password it asks for and, for HTTPS, its
// certificate and key.
//
// Entries (all strings): listen (address:port, the address an IPv4 literal,
// "localhost" or a bracketed IPv6 literal; missing or empty: no web server),
// password_file (its first line is the password, or "sha256:" and the 64 hex
// digits of the password's SHA-256), certificate and key (PEM files; both
// given: HTTPS), host_names (other names and addresses by which browsers
// reach the board, host_names.h). Listening on anything but loopback without a password is
// refused: the web server stays off. Every entry is read as the UTF-8 text it
// is; one that is not UTF-8 text keeps the web server off with a reason.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/result.h"
#include "settings/remote_entries.h"

struct WebSettings {
  std::string address;  // numeric, as inet_pton reads it
  bool ipv6 = false;
  uint16_t port = 0;
  // The SHA-256 of the password; none: no password is asked for.
  std::optional<std::array<unsigned char, 32>> passwordDigest;
  // Where passwordDigest was read; empty: it stays as it is.
  std::string passwordFile;
  std::string certificatePem;  // empty: plain HTTP
  std::string keyPem;
  // Names and addresses the board answers to besides its own (host_names.h).
  std::vector<std::string> extraHostNames;

  // "address:port" as a report names the server.
  std::string ListenName() const;
};

// The settings the section's entries give. No settings: the web server is off;
// the reason: what is wrong with the section.
Result<std::optional<WebSettings>> WebSettingsOf(const WebEntries& entries);

// The warning for settings that take the password over plain HTTP on an
// address other machines reach, where anyone on the way can read it; none
// otherwise.
std::optional<std::string> PlainHttpPasswordWarning(const WebSettings& settings);

// Whether a numeric address is a loopback one (127.0.0.0/8, ::1).
bool IsLoopbackAddress(const std::string& address, bool ipv6);

// The password digest a password_file gives now: its first line is the
// password, or "sha256:" and 64 hex digits; otherwise the reason, worded to
// follow the file's name (" does not exist", ": a line beginning ...").
Result<std::array<unsigned char, 32>> ReadPasswordDigest(const std::string& path);

// The SHA-256 of text.
std::array<unsigned char, 32> Sha256Of(const std::string& text);
