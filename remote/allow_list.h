#pragma once
// Which IPv4 hosts may send commands: the profile entry "allow" of section
// "Remote", a comma-separated list of addresses ("127.0.0.1") and networks
// ("192.168.1.0/24"). A missing, empty or blank entry lets every host in.
//
// The form is strict, so that a typo is caught instead of read as something
// else: four decimal parts 0 to 255 without leading zeros ("010" would be octal
// to inet_aton), an optional "/0" to "/32" without leading zeros, and no host
// bits set below the prefix ("192.168.1.5/24" is refused: it is either a typo of
// an address or of a prefix). Blanks (spaces, tabs) may stand around an item,
// not inside it; an empty item (",," or a comma at either end) is malformed.
// Pure functions only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/result.h"

// An IPv4 network: the address in host byte order, with the bits below the
// prefix clear; prefixLength 32 is a single host, 0 every host.
struct Ipv4Network {
  uint32_t address = 0;
  int prefixLength = 32;

  bool Contains(uint32_t host) const;
  friend bool operator==(const Ipv4Network&, const Ipv4Network&) = default;
};

class AllowList {
 public:
  // Every host.
  AllowList() = default;
  // Exactly the hosts of these networks.
  explicit AllowList(std::vector<Ipv4Network> networks);
  // 127.0.0.0/8: what a malformed entry stands for.
  static AllowList LoopbackOnly();

  // host: an IPv4 address in host byte order.
  bool Allows(uint32_t host) const;
  bool AllowsEveryone() const { return everyone_; }
  const std::vector<Ipv4Network>& networks() const { return networks_; }

 private:
  bool everyone_ = true;
  std::vector<Ipv4Network> networks_;
};

// The list an entry holds; when it is malformed, the reason names the first
// item that is not an address or network.
Result<AllowList> ParseAllowList(std::string_view entry);
