#pragma once
// Where a broadcast goes: the broadcast address of every local IPv4 network.

#include <ifaddrs.h>
#include <netinet/in.h>

#include <vector>

// The broadcast addresses of the interfaces in list (as getifaddrs gives it)
// that are up, not loopback, IPv4 and able to broadcast; each address once.
std::vector<in_addr> BroadcastAddresses(const ifaddrs* list);
