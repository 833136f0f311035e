// How often logins are heard, on a clock the test moves: one place's wrong
// passwords slow that place alone, doubling its wait up to 30 s, and the right
// one ends it; a quiet place starts afresh; all places together are heard no
// more wrong passwords than one place alone once was; a place guessing as fast
// as it may never keeps the owner out from another; few places are ever kept;
// and one step decides each try, however many arrive at once.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "web/login_throttle.h"

namespace {

using namespace std::chrono_literals;
using Clock = LoginThrottle::Clock;

const Clock::time_point kStart = Clock::time_point() + 1000h;

TEST(LoginThrottle, EachWrongPasswordDoublesItsPlacesWaitUpTo30SecondsAndTheRightOneEndsIt) {
  LoginThrottle throttle;
  Clock::time_point now = kStart;
  const std::vector<Clock::duration> pauses = {500ms, 1s, 2s, 4s, 8s, 16s, 30s, 30s};
  for (const Clock::duration pause : pauses) {
    ASSERT_TRUE(throttle.Try("192.0.2.1", now, false).heard);
    // Even the right password waits out the pause, and is told how long.
    const LoginThrottle::Verdict held = throttle.Try("192.0.2.1", now, true);
    EXPECT_FALSE(held.heard);
    EXPECT_EQ(held.retryAfter, std::max<std::chrono::seconds>(1s, std::chrono::ceil<std::chrono::seconds>(pause)));
    EXPECT_FALSE(throttle.Try("192.0.2.1", now + pause - 1ms, true).heard);
    now += pause;
    // Another place is heard all the while.
    EXPECT_TRUE(throttle.Try("192.0.2.2", now - 1ms, true).heard);
  }
  EXPECT_TRUE(throttle.Try("192.0.2.1", now, true).heard);
  // The right one started the place afresh.
  EXPECT_TRUE(throttle.Try("192.0.2.1", now, false).heard);
  EXPECT_FALSE(throttle.Try("192.0.2.1", now + 499ms, false).heard);
  EXPECT_TRUE(throttle.Try("192.0.2.1", now + 500ms, false).heard);
}

TEST(LoginThrottle, APlaceQuietLongAfterItsWaitStartsAfresh) {
  LoginThrottle throttle;
  Clock::time_point now = kStart;
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(throttle.Try("192.0.2.1", now, false).heard);
    now += 30s;
  }
  now += LoginThrottle::kForgetAfter;
  ASSERT_TRUE(throttle.Try("192.0.2.1", now, false).heard);
  EXPECT_TRUE(throttle.Try("192.0.2.1", now + 500ms, false).heard);
}

TEST(LoginThrottle, AllPlacesTogetherAreHeardNoFasterThanOne) {
  LoginThrottle throttle;
  // Each try from a new place: only the whole's bound holds them back.
  int heard = 0;
  int place = 0;
  const auto name = [](int n) { return "10.0." + std::to_string(n / 256 % 256) + "." + std::to_string(n % 256); };
  for (int i = 0; i < LoginThrottle::kWrongBurst + 3; ++i) heard += throttle.Try(name(place++), kStart, false).heard;
  EXPECT_EQ(heard, LoginThrottle::kWrongBurst);
  // Used up: every try waits, the right password too, until the next one is due.
  const LoginThrottle::Verdict held = throttle.Try(name(place++), kStart, true);
  EXPECT_FALSE(held.heard);
  EXPECT_EQ(held.retryAfter, std::chrono::duration_cast<std::chrono::seconds>(LoginThrottle::kWrongRefill));
  EXPECT_TRUE(throttle.Try(name(place++), kStart + LoginThrottle::kWrongRefill, true).heard);

  // An hour of new places guessing every 50 ms: the burst and one each 30 s.
  heard = 0;
  const Clock::time_point later = kStart + 2h;
  for (Clock::time_point now = later; now < later + 1h; now += 50ms) {
    heard += throttle.Try(name(place++), now, false).heard;
  }
  EXPECT_LE(heard, LoginThrottle::kWrongBurst + 1h / LoginThrottle::kWrongRefill + 1);
  EXPECT_GE(heard, 1h / LoginThrottle::kWrongRefill);
}

// The case that kept the owner out for as long as a guesser ran.
TEST(LoginThrottle, OnePlaceGuessingAsFastAsItMayNeverKeepsTheOwnerOut) {
  LoginThrottle throttle;
  int ownerHeard = 0;
  int ownerTries = 0;
  for (Clock::time_point now = kStart; now < kStart + 2h; now += 50ms) {
    throttle.Try("192.0.2.66", now, false);
    if ((now - kStart) % 2s == 0s) {
      ++ownerTries;
      ownerHeard += throttle.Try("192.0.2.10", now, true).heard;
    }
  }
  EXPECT_EQ(ownerHeard, ownerTries);
}

TEST(LoginThrottle, FewPlacesAreKeptHoweverManyGuess) {
  LoginThrottle throttle;
  size_t most = 0;
  // A new place every second for a day: each heard one is kept only while it may wait.
  for (int i = 0; i < 86400; ++i) {
    throttle.Try("p" + std::to_string(i), kStart + i * 1s, false);
    most = std::max(most, throttle.PlacesKept());
  }
  EXPECT_LE(most, LoginThrottle::kPlaceLimit);
  // Heard: at most the burst and one each 30 s, each kept up to 30 s and 15 minutes.
  EXPECT_LE(most, LoginThrottle::kWrongBurst + (30s + LoginThrottle::kForgetAfter) / LoginThrottle::kWrongRefill + 1);
}

TEST(LoginThrottle, ManyTriesAtOnceFromOnePlaceAreHeardOnce) {
  LoginThrottle throttle;
  std::atomic<int> heard{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] { heard += throttle.Try("192.0.2.1", kStart, false).heard; });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(heard, 1);
}

TEST(LoginThrottle, APlaceIsAnIpv4AddressOrAnIpv6Network) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  inet_pton(AF_INET, "192.0.2.7", &v4.sin_addr);
  EXPECT_EQ(LoginPlaceOf(reinterpret_cast<sockaddr*>(&v4)), "192.0.2.7");
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  inet_pton(AF_INET6, "2001:db8:1:2:3:4:5:6", &v6.sin6_addr);
  EXPECT_EQ(LoginPlaceOf(reinterpret_cast<sockaddr*>(&v6)), "2001:db8:1:2::/64");
  inet_pton(AF_INET6, "::ffff:192.0.2.7", &v6.sin6_addr);
  EXPECT_EQ(LoginPlaceOf(reinterpret_cast<sockaddr*>(&v6)), "192.0.2.7");
}

}  // namespace
