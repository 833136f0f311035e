// The Host headers that name the board: loopback, the address a request came
// in on, the machine's names and the profile's extra names, in any case, with
// any port; and what does not (another site's name, one that only begins or
// ends like the board's, a malformed header, none at all). The host_names
// entry read, and a wrong one refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/host_names.h"

namespace {

TEST(HostNames, OnlyTheBoardsOwnNamesAndAddressesPass) {
  const std::vector<std::string> machine = {"shopboard", "shopboard.local"};
  const std::vector<std::string> extra = {"board.example.net", "203.0.113.5", "2001:db8::5"};
  struct Case {
    const char* host;
    const char* local;  // where the request came in
    bool passes;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:8080", "127.0.0.1", true},
      {"127.0.0.1", "192.168.1.10", true},
      {"localhost:8080", "127.0.0.1", true},
      {"LOCALHOST.", "127.0.0.1", true},
      {"[::1]:8080", "::1", true},
      {"192.168.1.10:8080", "192.168.1.10", true},
      {"192.168.1.10", "::ffff:192.168.1.10", true},
      {"[fe80::1]:8080", "fe80::1", true},
      {"ShopBoard:8080", "192.168.1.10", true},
      {"shopboard.local", "192.168.1.10", true},
      {"shopboard.local.:8080", "192.168.1.10", true},
      {"board.example.net:443", "192.168.1.10", true},
      {"203.0.113.5:8080", "192.168.1.10", true},
      {"[2001:db8:0::5]:8080", "192.168.1.10", true},
      {"evil.example:8080", "192.168.1.10", false},
      {"192.168.1.11:8080", "192.168.1.10", false},
      {"shopboard.evil.example", "192.168.1.10", false},
      {"evilshopboard", "192.168.1.10", false},
      {"board.example.net.evil.example", "192.168.1.10", false},
      {"127.0.0.1.evil.example", "127.0.0.1", false},
      {"", "127.0.0.1", false},
      {":8080", "127.0.0.1", false},
      {"[::1", "::1", false},
      {"[::1]x", "::1", false},
      {"::1", "::1", false},  // an IPv6 address without its brackets
      {"evil.example", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBoardsOwnHost(c.host, c.local, machine, extra), c.passes) << c.host << " at " << c.local;
  }
}

TEST(HostNames, TheMachinesNamesIncludeItsHostName) {
  const std::vector<std::string> names = MachineHostNames();
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(IsBoardsOwnHost(names[0] + ":8080", "", names, {}));
  EXPECT_EQ(names.back(), names[0].substr(0, names[0].find('.')) + ".local");
}

TEST(HostNames, TheEntryIsAListOfNamesAndAddresses) {
  const Result<std::vector<std::string>> read =
      ParseHostNames("Board.Example.NET, 203.0.113.5  [2001:DB8::5],,\tshop_board.");
  ASSERT_TRUE(read) << read.reason();
  EXPECT_EQ(*read, (std::vector<std::string>{"board.example.net", "203.0.113.5", "2001:db8::5", "shop_board"}));
  EXPECT_TRUE(ParseHostNames("")->empty());
  for (const char* wrong : {"board:8080", "http://board", "board/x", "b\xc3\xa4r", "[nope]"}) {
    const Result<std::vector<std::string>> refused = ParseHostNames(wrong);
    ASSERT_FALSE(refused) << wrong;
    EXPECT_NE(refused.reason().find("is neither a host name nor an address"), std::string::npos) << refused.reason();
  }
}

}  // namespace
