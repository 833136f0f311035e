// The sessions, on a clock the test moves: a session in use stays, one unused
// for the idle limit ends, a closed one and all of them at a password change
// end at once, and the least recently used goes when the limit is reached.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "web/web_sessions.h"

namespace {

using namespace std::chrono_literals;
const WebSessions::Clock::time_point kStart = WebSessions::Clock::time_point() + 1000h;

TEST(WebSessions, ASessionInUseStaysAndOneLeftIdleEnds) {
  WebSessions sessions;
  const std::string kept = sessions.Open(kStart);
  const std::string left = sessions.Open(kStart);
  ASSERT_EQ(kept.size(), 64u);
  EXPECT_NE(kept, left);
  // Used every half of the idle limit for a day: never ends.
  for (auto now = kStart; now < kStart + 24h; now += std::chrono::duration_cast<std::chrono::seconds>(WebSessions::kIdleLimit) / 2) {
    EXPECT_TRUE(sessions.Use(kept, now));
  }
  EXPECT_FALSE(sessions.Use(left, kStart + WebSessions::kIdleLimit));
  EXPECT_FALSE(sessions.Use(left, kStart));  // gone for good
  const std::string late = sessions.Open(kStart + 30h);
  EXPECT_TRUE(sessions.Use(late, kStart + 30h + WebSessions::kIdleLimit - 1s));
  EXPECT_FALSE(sessions.Use("guessed", kStart));
}

TEST(WebSessions, ClosedSessionsEndAtOnce) {
  WebSessions sessions;
  const std::string a = sessions.Open(kStart);
  const std::string b = sessions.Open(kStart);
  const std::string c = sessions.Open(kStart);
  sessions.Close(a);
  EXPECT_FALSE(sessions.Use(a, kStart));
  EXPECT_TRUE(sessions.Use(b, kStart));
  sessions.CloseAll();
  EXPECT_FALSE(sessions.Use(b, kStart));
  EXPECT_FALSE(sessions.Use(c, kStart));
}

TEST(WebSessions, TheLeastRecentlyUsedGoesAtTheLimit) {
  WebSessions sessions;
  std::vector<std::string> tokens;
  for (size_t i = 0; i < WebSessions::kLimit; ++i) tokens.push_back(sessions.Open(kStart + i * 1s));
  ASSERT_TRUE(sessions.Use(tokens[0], kStart + 100s));  // the oldest, but in use
  const std::string extra = sessions.Open(kStart + 101s);
  EXPECT_EQ(sessions.size(), WebSessions::kLimit);
  EXPECT_TRUE(sessions.Use(tokens[0], kStart + 102s));
  EXPECT_FALSE(sessions.Use(tokens[1], kStart + 102s));
  EXPECT_TRUE(sessions.Use(extra, kStart + 102s));
}

}  // namespace
