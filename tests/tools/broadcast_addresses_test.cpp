// Which interfaces a broadcast goes out on, from a hand-made interface list.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>

#include <deque>
#include <string>
#include <vector>

#include "tools/broadcast_addresses.h"

namespace {

// A linked interface list like getifaddrs's.
class InterfaceList {
 public:
  // Stores the addresses as IPv4 whatever the family, which is only a tag, so both texts must be
  // dotted IPv4. A null broadcast leaves ifa_broadaddr null.
  void Add(unsigned flags, int family, const char* address, const char* broadcast) {
    sockaddr_in& a = addresses_.emplace_back();
    a.sin_family = static_cast<sa_family_t>(family);
    inet_pton(AF_INET, address, &a.sin_addr);
    ifaddrs& i = entries_.emplace_back();
    i.ifa_flags = flags;
    i.ifa_addr = reinterpret_cast<sockaddr*>(&a);
    i.ifa_broadaddr = nullptr;
    if (broadcast) {
      sockaddr_in& b = addresses_.emplace_back();
      b.sin_family = AF_INET;
      inet_pton(AF_INET, broadcast, &b.sin_addr);
      i.ifa_broadaddr = reinterpret_cast<sockaddr*>(&b);
    }
    // The new entry's own ifa_next is already null, because emplace_back() value-initializes it,
    // so the list stays terminated after each Add.
    if (entries_.size() > 1) entries_[entries_.size() - 2].ifa_next = &i;
  }
  const ifaddrs* head() const { return entries_.empty() ? nullptr : &entries_.front(); }

 private:
  std::deque<sockaddr_in> addresses_;  // stable addresses as entries are added
  // Also a deque: ifa_next points at its elements, and growth at the end does not move them. A
  // copied list would still point into the original.
  std::deque<ifaddrs> entries_;
};

std::vector<std::string> Names(const std::vector<in_addr>& addresses) {
  std::vector<std::string> names;
  for (const in_addr& a : addresses) {
    char text[INET_ADDRSTRLEN];
    names.push_back(inet_ntop(AF_INET, &a, text, sizeof text));
  }
  return names;
}

TEST(BroadcastAddresses, TakesEveryUpNonLoopbackIpv4InterfaceThatBroadcasts) {
  InterfaceList list;
  const unsigned upBroadcast = IFF_UP | IFF_BROADCAST;
  list.Add(IFF_UP | IFF_LOOPBACK, AF_INET, "127.0.0.1", nullptr);
  list.Add(upBroadcast, AF_INET, "192.168.1.20", "192.168.1.255");
  list.Add(upBroadcast, AF_INET6, "0.0.0.0", "10.9.9.255");        // not IPv4
  list.Add(IFF_BROADCAST, AF_INET, "10.0.0.5", "10.0.0.255");      // down
  list.Add(IFF_UP | IFF_POINTOPOINT, AF_INET, "10.8.0.2", "10.8.0.1");  // no broadcast
  // Up, IPv4 and with a broadcast address, so only the loopback flag can rule it out.
  list.Add(upBroadcast | IFF_LOOPBACK, AF_INET, "127.0.0.2", "127.255.255.255");
  list.Add(upBroadcast, AF_INET, "172.16.4.1", "172.16.255.255");
  list.Add(upBroadcast, AF_INET, "192.168.1.21", "192.168.1.255");  // same network again
  list.Add(upBroadcast, AF_INET, "172.17.0.1", nullptr);             // no address given
  EXPECT_EQ(Names(BroadcastAddresses(list.head())),
            (std::vector<std::string>{"192.168.1.255", "172.16.255.255"}));
  EXPECT_TRUE(BroadcastAddresses(nullptr).empty());
}

}  // namespace
