#pragma once
// The names and addresses by which a browser reaches the board's own page. A
// request whose Host header names anything else is refused, so that a page of
// another site whose name was made to point at the board (DNS rebinding)
// cannot reach it, with or without a password.
//
// The board's own: loopback (localhost, 127.0.0.0/8, ::1), the address the
// request came in on (the listen address, or for a wildcard listen the
// machine's address that the client connected to), the machine's host name
// (also its first label, and that label under .local, as mDNS names it), and
// the profile's extra names (host_names: a router's or a proxy's name or
// address, say). Names are compared without regard to case or a final dot;
// the port is not compared.

#include <string>
#include <string_view>
#include <vector>

#include "board/result.h"

// The extra names of a host_names entry: names or addresses, separated by
// commas or white space, an IPv6 address with or without brackets; each
// lowercased. A reason when one is neither a name nor an address.
Result<std::vector<std::string>> ParseHostNames(std::string_view entry);

// The names the machine goes by now: its host name, its first label, and that
// label under .local.
std::vector<std::string> MachineHostNames();

// Whether host, a request's Host header, names the board, which the request
// reached at localAddress (numeric, as inet_ntop writes it; empty when unknown).
bool IsBoardsOwnHost(std::string_view host, std::string_view localAddress,
                     const std::vector<std::string>& machineNames,
                     const std::vector<std::string>& extraNames);
