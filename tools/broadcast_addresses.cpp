/*
 * Walks the interface list once and collects IPv4 broadcast addresses in list order, skipping
 * entries that fail a test; an empty list gives an empty result.
 */
#include "tools/broadcast_addresses.h"

#include <net/if.h>

#include <algorithm>

std::vector<in_addr> BroadcastAddresses(const ifaddrs* list) {
  std::vector<in_addr> addresses;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    const unsigned flags = i->ifa_flags;
    // The broadcast flag must be checked before ifa_broadaddr is read: on point-to-point links
    // that field holds the peer's address.
    if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_BROADCAST)) continue;
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    const sockaddr* broadcast = i->ifa_broadaddr;
    if (broadcast == nullptr || broadcast->sa_family != AF_INET) continue;
    const in_addr a = reinterpret_cast<const sockaddr_in*>(broadcast)->sin_addr;
    const bool seen = std::any_of(addresses.begin(), addresses.end(),
                                  [&](const in_addr& b) { return b.s_addr == a.s_addr; });
    if (!seen) addresses.push_back(a);
  }
  return addresses;
}
