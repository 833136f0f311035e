// The address the Home Assistant device links to: the board's own web page as a
// browser elsewhere opens it.

#include <gtest/gtest.h>

#include <string>

#include "settings/remote_entries.h"

namespace {

TEST(WebPageUrl, NamesTheSchemeHostAndPortABrowserOpens) {
  struct Case {
    const char* listen;
    const char* certificate;
    const char* url;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", "", "http://127.0.0.1:8080/"},
      {"localhost:80", "", "http://localhost:80/"},
      {"192.168.1.20:8443", "board.pem", "https://192.168.1.20:8443/"},
      {"[fe80::1]:8080", "", "http://[fe80::1]:8080/"},
      // A wildcard address is no address to open: the machine's name is.
      {"0.0.0.0:8080", "", "http://shop-pc:8080/"},
      {"[::]:8080", "board.pem", "https://shop-pc:8080/"},
      // No port: no address.
      {"", "", ""},
      {"127.0.0.1", "", ""},
      {"127.0.0.1:", "", ""},
  };
  for (const Case& c : cases) {
    WebEntries entries;
    entries.listen = c.listen;
    entries.certificate = c.certificate;
    EXPECT_EQ(WebPageUrl(entries, "shop-pc"), c.url) << c.listen;
  }
}

}  // namespace
