// The allow-list entry: what it parses to, what it refuses, and which hosts a
// parsed list lets in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/allow_list.h"

namespace {

// Tables of entries and hosts drive ParseAllowList and the lists it returns: first what an entry
// parses to, then what is refused and with which message, then which hosts get in. Addresses are
// plain 32-bit numbers with the first octet in the top byte, so Ip(192, 168, 1, 0) is 0xC0A80100;
// each octet must be within 0 to 255, as Ip does not mask it.
constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

TEST(AllowList, ParsesAddressesAndNetworks) {
  struct Case {
    const char* entry;
    std::vector<Ipv4Network> networks;
  };
  const Case cases[] = {
      {"127.0.0.1", {{Ip(127, 0, 0, 1), 32}}},
      {"192.168.1.0/24", {{Ip(192, 168, 1, 0), 24}}},
      {"0.0.0.0/0", {{0, 0}}},
      {"255.255.255.255/32", {{0xFFFFFFFFu, 32}}},
      {"10.0.0.0/8,172.16.0.0/12", {{Ip(10, 0, 0, 0), 8}, {Ip(172, 16, 0, 0), 12}}},
      {" 127.0.0.1 ,\t192.168.1.0/24\t", {{Ip(127, 0, 0, 1), 32}, {Ip(192, 168, 1, 0), 24}}},
      {"128.0.0.0/1", {{Ip(128, 0, 0, 0), 1}}},
      {"10.1.2.3/32", {{Ip(10, 1, 2, 3), 32}}},
      {"0.0.0.0", {{0, 32}}},
  };
  for (const Case& c : cases) {
    const auto list = ParseAllowList(c.entry);
    ASSERT_TRUE(list.has_value()) << c.entry;
    EXPECT_FALSE(list->AllowsEveryone()) << c.entry;
    EXPECT_EQ(list->networks(), c.networks) << c.entry;
  }
}

TEST(AllowList, AnEmptyOrBlankEntryLetsEveryoneIn) {
  for (const char* entry : {"", " ", "\t \t"}) {
    const auto list = ParseAllowList(entry);
    ASSERT_TRUE(list.has_value()) << '"' << entry << '"';
    EXPECT_TRUE(list->AllowsEveryone());
    EXPECT_TRUE(list->Allows(Ip(203, 0, 113, 9)));
  }
}

TEST(AllowList, RefusesAMalformedEntryAndNamesTheItem) {
  struct Case {
    const char* entry;
    // The item as the message quotes it: blanks around it are cut, so ", x" gives "x", but a line
    // end is kept and makes the item malformed.
    const char* problem;
  };
  const Case cases[] = {
      {"256.1.1.1", "256.1.1.1"},
      {"1.2.3", "1.2.3"},
      {"1.2.3.4.5", "1.2.3.4.5"},
      {"1..2.3", "1..2.3"},
      {"1.2.3.4.", "1.2.3.4."},
      {"010.0.0.1", "010.0.0.1"},           // octal to inet_aton
      {"10.0.0.0/08", "10.0.0.0/08"},
      {"10.0.0.0/33", "10.0.0.0/33"},
      {"10.0.0.0/", "10.0.0.0/"},
      {"10.0.0.0/-1", "10.0.0.0/-1"},
      {"10.0.0.0/8/8", "10.0.0.0/8/8"},
      {"192.168.1.5/24", "192.168.1.5/24"},  // host bits below the prefix
      {"1.0.0.0/0", "1.0.0.0/0"},
      {"+1.2.3.4", "+1.2.3.4"},
      {"1.2.3.4 5", "1.2.3.4 5"},           // a blank inside an item
      {"1.2. 3.4", "1.2. 3.4"},
      {"localhost", "localhost"},
      {"::1", "::1"},
      {"::ffff:127.0.0.1", "::ffff:127.0.0.1"},
      {"0x7f.0.0.1", "0x7f.0.0.1"},
      {"127.1", "127.1"},
      {"4294967295", "4294967295"},
      {"127.0.0.1,,10.0.0.1", ""},          // an empty item
      {"127.0.0.1,", ""},
      {",127.0.0.1", ""},
      {"127.0.0.1, 10.0.0.0/8, x", "x"},    // the first bad item is named
      {"127.0.0.1;10.0.0.1", "127.0.0.1;10.0.0.1"},
      {"1.2.3.4\n", "1.2.3.4\n"},
  };
  for (const Case& c : cases) {
    const Result<AllowList> list = ParseAllowList(c.entry);
    EXPECT_FALSE(list.has_value()) << c.entry;
    // Compares the whole message, so rewording it in the parser breaks this test; an empty item
    // shows as a bare pair of quotes.
    EXPECT_EQ(list.reason(), "\"" + std::string(c.problem) + "\" is not an IPv4 address or network")
        << c.entry;
  }
}

TEST(AllowList, LetsInExactlyTheHostsOfItsNetworks) {
  const AllowList list = *ParseAllowList("192.168.1.0/24, 10.0.0.7, 172.16.0.0/12");
  struct Case {
    uint32_t host;
    bool allowed;
  };
  // Hosts on both sides of each network's edges. A /12 fixes the top 4 bits of the second octet:
  // 31 is 0001 1111 and shares them with 16, while 32 (0010 0000) and 15 (0000 1111) do not.
  const Case cases[] = {
      {Ip(192, 168, 1, 0), true},    {Ip(192, 168, 1, 255), true},
      {Ip(192, 168, 0, 255), false}, {Ip(192, 168, 2, 0), false},
      {Ip(10, 0, 0, 7), true},       {Ip(10, 0, 0, 6), false},
      {Ip(10, 0, 0, 8), false},      {Ip(172, 31, 255, 255), true},
      {Ip(172, 32, 0, 0), false},    {Ip(172, 15, 255, 255), false},
      {Ip(127, 0, 0, 1), false},     {0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list.Allows(c.host), c.allowed) << std::hex << c.host;
  }
  EXPECT_TRUE(ParseAllowList("0.0.0.0/0")->Allows(Ip(8, 8, 8, 8)));
  EXPECT_TRUE(ParseAllowList("128.0.0.0/1")->Allows(0xFFFFFFFFu));
  EXPECT_FALSE(ParseAllowList("128.0.0.0/1")->Allows(Ip(127, 255, 255, 255)));

  const AllowList loopback = AllowList::LoopbackOnly();
  EXPECT_TRUE(loopback.Allows(Ip(127, 0, 0, 1)));
  EXPECT_TRUE(loopback.Allows(Ip(127, 255, 255, 254)));
  EXPECT_FALSE(loopback.Allows(Ip(128, 0, 0, 1)));
  EXPECT_FALSE(loopback.Allows(Ip(192, 168, 1, 1)));
}

}  // namespace
