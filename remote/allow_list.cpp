/*
 * Parses an allow entry into networks and tests host addresses against them. ParseAllowList cuts
 * the text at commas, and ParseItem turns each trimmed item into an address and a prefix length.
 * The first bad item ends the parse with a reason, so no partial list comes out. Parsing and
 * matching both take their mask from PrefixMask.
 */
#include "remote/allow_list.h"

#include <charconv>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal number from 0 to max: digits only, no sign, no leading zero.
std::optional<uint32_t> ParseDecimalPart(std::string_view s, uint32_t max) {
  // At most three characters keep the value to 999, so from_chars cannot overflow; a lone "0"
  // still passes the leading-zero test.
  if (s.empty() || s.size() > 3 || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || value > max) return std::nullopt;
  return value;
}

// Four dotted parts, host byte order.
std::optional<uint32_t> ParseAddress(std::string_view s) {
  uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    // The last part takes all that is left: "1.2.3.4.5" ends with "4.5", which ParseDecimalPart
    // refuses.
    const size_t dot = part < 3 ? s.find('.') : s.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const auto value = ParseDecimalPart(s.substr(0, dot), 255);
    if (!value) return std::nullopt;
    address = address << 8 | *value;
    s.remove_prefix(part < 3 ? dot + 1 : dot);
  }
  return address;
}

uint32_t PrefixMask(int prefixLength) {
  // Shifting a 32-bit value by 32 is undefined, so prefix 0 has its own case; 24 gives 0xFFFFFF00.
  return prefixLength == 0 ? 0u : ~uint32_t{0} << (32 - prefixLength);
}

std::optional<Ipv4Network> ParseItem(std::string_view item) {
  const size_t slash = item.find('/');
  const auto address = ParseAddress(item.substr(0, slash));
  if (!address) return std::nullopt;
  Ipv4Network network{*address, 32};
  if (slash != std::string_view::npos) {
    const auto prefix = ParseDecimalPart(item.substr(slash + 1), 32);
    if (!prefix) return std::nullopt;
    network.prefixLength = static_cast<int>(*prefix);
  }
  if ((network.address & ~PrefixMask(network.prefixLength)) != 0) return std::nullopt;
  return network;
}

}  // namespace

bool Ipv4Network::Contains(uint32_t host) const {
  const uint32_t mask = PrefixMask(prefixLength);
  return (host & mask) == (address & mask);
}

AllowList::AllowList(std::vector<Ipv4Network> networks)
    : everyone_(false), networks_(std::move(networks)) {}

AllowList AllowList::LoopbackOnly() { return AllowList({{0x7F000000u, 8}}); }

bool AllowList::Allows(uint32_t host) const {
  if (everyone_) return true;
  for (const Ipv4Network& n : networks_) {
    if (n.Contains(host)) return true;
  }
  return false;
}

Result<AllowList> ParseAllowList(std::string_view entry) {
  // Blank text must be caught here, since ParseItem refuses an empty item.
  if (TrimBlanks(entry).empty()) return AllowList();
  std::vector<Ipv4Network> networks;
  for (;;) {
    const size_t comma = entry.find(',');
    const std::string_view item = TrimBlanks(entry.substr(0, comma));
    const auto network = ParseItem(item);
    if (!network) {
      return Reason{"\"" + std::string(item) + "\" is not an IPv4 address or network"};
    }
    networks.push_back(*network);
    // Tested after the push so that the last item is kept; after a trailing comma the loop runs
    // once more and refuses the empty item.
    if (comma == std::string_view::npos) break;
    entry.remove_prefix(comma + 1);
  }
  return AllowList(std::move(networks));
}
