// The web API's bodies: each accepted body and the set command it gives, each
// refused body (not JSON, not UTF-8, too large, a message code page 932 cannot
// hold or too long), the live byte count, and the checks against other sites.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/datagram.h"
#include "web/web_api.h"

namespace {

// A row left short of some fields keeps BoardSetCommand's defaults for them, so a row names just
// what its body gives.
struct Accepted {
  std::string body;
  BoardSetCommand command;
};

TEST(WebApi, ABodyIsOneSetCommandOfWhatItGives) {
  const std::vector<Accepted> cases = {
      {R"({"color":3})", {.colorIndex = 3}},
      {R"({"color":"white"})", {.colorIndex = 6}},
      {R"({"speed":250})", {.speed = 250}},
      {R"({"speed":65535})", {.speed = 65535}},
      {R"({"message":"\u672c\u65e5 <b>"})", {.message = "\x96\x7b\x93\xfa <b>"}},
      {R"({"paused":true})", {.paused = true}},
      {R"({"on":false,"brightness":40})", {.lit = false, .brightness = 40}},
      {R"({"speed":1,"color":2,"message":"a"})", {.message = "a", .colorIndex = 2, .speed = 1}},
  };
  for (const Accepted& c : cases) {
    const Result<std::vector<RemoteCommand>> read = CommandsFromJson(c.body);
    ASSERT_TRUE(read) << c.body << ": " << read.reason();
    // A vector of exactly one command: a body with three fields must not become three commands.
    EXPECT_EQ(*read, std::vector<RemoteCommand>{c.command}) << c.body;
  }
}

TEST(WebApi, BadBodiesAreRefusedWithAReason) {
  const std::string longest(kMaxValueLength, 'a');
  // The longest message still passes; the table below adds one more "a" to it and expects a
  // refusal, which pins the limit from both sides.
  EXPECT_TRUE(CommandsFromJson("{\"message\":\"" + longest + "\"}"));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "not JSON"},
      {"{\"message\":", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {"{\"message\":\"\xff\xfe\"}", "not UTF-8"},
      {"{\"message\":\"\xed\xa0\x80\"}", "not UTF-8"},  // a surrogate written in UTF-8
      {"{\"message\":\"" + longest + "a\"}", "more than"},
      {"{\"message\":\"" + std::string(kWebBodyLimit, 'a') + "\"}", "too large"},
      {R"({"message":"smile \ud83d\ude00"})", "code page 932"},
      {R"({"message":"\ud800"})", "unpaired surrogate"},  // refused as MQTT's set refuses it
      {R"({"speed":"20"})", "whole number"},
      {R"({"message":5})", "not a string"},
      {R"({"color":1.5})", "a colour is a number from 0 to 6"},
      {R"({"speed":65536})", "0 to 65535"},  // refused as MQTT refuses it
      {R"({"speed":8.03e23})", "0 to 65535"},
      {R"({"speed":-1e300})", "0 to 65535"},
      {R"({"brightness":0})", "1 to 100"},
      {R"({"paused":"yes"})", "true or false"},
      {R"({"color":"purple"})", "a colour is a number from 0 to 6"},
      {R"({"speed":"fast"})", "0 to 65535"},
      {R"({"paint":1})", "is none of"},
      {R"({})", "no field"},
  };
  for (const auto& [body, reason] : cases) {
    const Result<std::vector<RemoteCommand>> read = CommandsFromJson(body);
    ASSERT_FALSE(read) << body.substr(0, 60);
    // Only a fragment of the reason is compared, so the wording around it may change.
    EXPECT_NE(read.reason().find(reason), std::string::npos)
        << body.substr(0, 60) << " gave: " << read.reason();
  }
}

TEST(WebApi, TheCheckCountsShiftJisBytesAndNamesWhatCannotBeShown) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"message":""})", R"({"bytes":0,"limit":2040,"refused":""})"},
      {R"({"message":"ab\nc"})", R"({"bytes":4,"limit":2040,"refused":""})"},
      {R"({"message":"\u30c6\u30b9\u30c8\uff71"})", R"({"bytes":7,"limit":2040,"refused":""})"},
      {R"({"message":"a\ud83d\ude00b\ud83d\ude00\u00e9"})",
       "{\"bytes\":2,\"limit\":2040,\"refused\":\"\xf0\x9f\x98\x80\xc3\xa9\"}"},
  };
  for (const auto& [body, answer] : cases) {
    const Result<std::string> check = MessageCheckJson(body);
    ASSERT_TRUE(check) << body << ": " << check.reason();
    EXPECT_EQ(*check, answer) << body;
  }
  // These fail outright instead of being reported: no message field, a UTF-8 lead byte with
  // nothing after it, and an unpaired surrogate.
  EXPECT_FALSE(MessageCheckJson(R"({"text":"a"})"));
  EXPECT_FALSE(MessageCheckJson("{\"message\":\"\xc3\"}"));
  EXPECT_FALSE(MessageCheckJson(R"({"message":"a\ud800"})"));
}

TEST(WebApi, OnlyTheServersOwnOriginAndLoopbackNamesPass) {
  // An empty origin stands for a request without that header, and passes. With the last argument
  // true the origin must be https, so the same host over http is refused.
  EXPECT_TRUE(IsSameOrigin("", "board:8080", false));
  EXPECT_TRUE(IsSameOrigin("http://board:8080", "board:8080", false));
  EXPECT_TRUE(IsSameOrigin("https://board:8080", "board:8080", true));
  EXPECT_FALSE(IsSameOrigin("http://board:8080", "board:8080", true));
  EXPECT_FALSE(IsSameOrigin("http://evil.example", "board:8080", false));
  EXPECT_FALSE(IsSameOrigin("null", "board:8080", false));
  EXPECT_FALSE(IsSameOrigin("http://board:8080", "", false));

  for (const char* host : {"127.0.0.1:80", "127.1.2.3", "localhost:8080", "[::1]:8080", "localhost"}) {
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  }
  // Comparing only the beginning would let 127.0.0.1.evil.example through, and an address needs
  // four non-empty parts.
  for (const char* host : {"evil.example:8080", "127.0.0.1.evil.example", "127.0.0:80", "",
                           "[::2]:80", "10.0.0.1:80", "localhost.evil:80", "127..0.1"}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
}

TEST(WebApi, OnlyTheJsonMediaTypeIsJson) {
  for (const char* type : {"application/json", "application/json; charset=utf-8",
                           "Application/JSON", "application/json ;charset=utf-8", " application/json"}) {
    EXPECT_TRUE(IsJsonMediaType(type)) << type;
  }
  // The type must match as a whole and come first, not as a prefix or a parameter. Browsers let a
  // page send text/plain and form bodies to another site without asking that site beforehand, so
  // these must not count as JSON.
  for (const char* type : {"application/jsonx", "application/json-patch+json", "application/jso",
                           "text/plain; application/json", "", "application/json/x",
                           "application/x-www-form-urlencoded"}) {
    EXPECT_FALSE(IsJsonMediaType(type)) << type;
  }
}

}  // namespace
