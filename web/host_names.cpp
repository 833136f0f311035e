/*
 * Decides whether a request's Host header names this board. The header is cut down to its host,
 * put in canonical form and compared with loopback, the address the request arrived on, the
 * machine's names and the configured extras. Both name lists are built through the same canonical
 * form, so the final comparison needs no case handling. Numeric addresses are compared as 16
 * bytes, so different spellings of one address match.
 */
#include "web/host_names.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "web/web_api.h"

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A name or address as compared: lowercased, without brackets or a final dot.
std::string Canonical(std::string_view name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return Lower(name);
}

// The 16 bytes of a numeric address, an IPv4 one as IPv4-mapped IPv6.
std::optional<in6_addr> NumericAddress(const std::string& text) {
  in6_addr address{};
  if (inet_pton(AF_INET6, text.c_str(), &address) == 1) return address;
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) != 1) return std::nullopt;
  std::memset(&address, 0, sizeof address);
  address.s6_addr[10] = 0xff;
  address.s6_addr[11] = 0xff;
  std::memcpy(address.s6_addr + 12, &v4, sizeof v4);
  return address;
}

// Equal text settles plain names; otherwise both sides must be numeric, as with ::1 and
// 0:0:0:0:0:0:0:1.
bool SameName(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::optional<in6_addr> x = NumericAddress(a);
  const std::optional<in6_addr> y = NumericAddress(b);
  return x && y && std::memcmp(&*x, &*y, sizeof *x) == 0;
}

// The host of a Host header, without its port; empty when it is malformed.
std::string HostOf(std::string_view header) {
  if (!header.empty() && header.front() == '[') {
    const size_t end = header.find(']');
    if (end == std::string_view::npos) return {};
    // After the bracket only a port may follow, so "[::1]x" is malformed while "[::1]:80" gives
    // "::1".
    const std::string_view rest = header.substr(end + 1);
    if (!rest.empty() && rest.front() != ':') return {};
    return Canonical(header.substr(0, end + 1));
  }
  const size_t colon = header.find(':');
  // A second colon means an IPv6 address without brackets, whose port could not be told apart, so
  // it counts as malformed.
  if (colon != std::string_view::npos && header.find(':', colon + 1) != std::string_view::npos) return {};
  return Canonical(header.substr(0, colon));
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

Result<std::vector<std::string>> ParseHostNames(std::string_view entry) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < entry.size()) {
    const size_t end = entry.find_first_of(", \t", at);
    const std::string_view item = entry.substr(at, end == std::string_view::npos ? entry.npos : end - at);
    // Steps past one separator; in "a, b" the space after the comma then yields an empty item,
    // which is skipped.
    at = end == std::string_view::npos ? entry.size() : end + 1;
    if (item.empty()) continue;
    const std::string name = Canonical(item);
    const bool numeric = NumericAddress(name).has_value();
    const bool bracketed = item.front() == '[';
    // Brackets are only for addresses: "[board]" is refused although "board" alone would pass.
    if (!numeric && (bracketed || name.empty() || !std::all_of(name.begin(), name.end(), IsNameCharacter))) {
      return Reason{"host_names: \"" + std::string(item) + "\" is neither a host name nor an address"};
    }
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> MachineHostNames() {
  char buffer[256] = {};
  // The last byte stays zero, so a name that fills the buffer is still terminated.
  if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return {};
  const std::string name = Canonical(buffer);
  const std::string label = name.substr(0, name.find('.'));
  std::vector<std::string> names = {name};
  // "board.lan" gives board.lan, board and board.local; a name without a dot is its own label and
  // is not added twice.
  if (label != name) names.push_back(label);
  names.push_back(label + ".local");
  return names;
}

bool IsBoardsOwnHost(std::string_view host, std::string_view localAddress,
                     const std::vector<std::string>& machineNames,
                     const std::vector<std::string>& extraNames) {
  const std::string name = HostOf(host);
  // A missing or malformed host must not reach the comparisons below; it is refused here.
  if (name.empty()) return false;
  if (name == "localhost" || IsLoopbackHost(host)) return true;
  if (const std::optional<in6_addr> numeric = NumericAddress(name)) {
    if (IN6_IS_ADDR_LOOPBACK(&*numeric)) return true;
  }
  if (!localAddress.empty() && SameName(name, Canonical(localAddress))) return true;
  const auto matches = [&](const std::string& own) { return SameName(name, own); };
  return std::any_of(machineNames.begin(), machineNames.end(), matches) ||
         std::any_of(extraNames.begin(), extraNames.end(), matches);
}
