#pragma once
// How often the web server hears a password, so that guessing it takes ages
// while a wrong guess from one place never keeps the owner out from another.
//
// Each place (a client's IPv4 address, or the /64 network of its IPv6 address,
// as one machine holds a whole /64) that sends a wrong password waits before
// its next try is heard: 0.5 s, doubling with each wrong one up to 30 s; the
// right one ends its wait. A place quiet for kForgetAfter after its wait is
// forgotten and starts afresh. All places together are heard at most
// kWrongBurst wrong passwords at once and one more each kWrongRefill, so that
// many places guess no faster than one did when every client shared one wait;
// while that is used up, every try waits. Only a wrong password heard adds or
// keeps a place, and forgotten places are dropped, so few are ever kept.

#include <chrono>
#include <map>
#include <mutex>
#include <string>

struct sockaddr;

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kFirstPause = std::chrono::milliseconds(500);
  static constexpr auto kLongestPause = std::chrono::seconds(30);
  static constexpr auto kForgetAfter = std::chrono::minutes(15);
  static constexpr int kWrongBurst = 8;
  static constexpr auto kWrongRefill = std::chrono::seconds(30);
  // The most places kept, however the clock runs: the least recently waiting
  // one goes first.
  static constexpr size_t kPlaceLimit = 256;

  struct Verdict {
    bool heard = false;
    std::chrono::seconds retryAfter{0};  // when not heard: at least 1
  };

  // One login try from place at now, whose password was right or not: the
  // check of the waits and, when heard, their update, in one step. A try that
  // is not heard changes nothing, and its password tells nothing. Any thread.
  Verdict Try(const std::string& place, Clock::time_point now, bool right);

  // How many places are kept now.
  size_t PlacesKept() const;

 private:
  struct Place {
    int wrong = 0;
    Clock::time_point nextHeard{};
  };
  void DropForgotten(Clock::time_point now);

  mutable std::mutex mutex_;
  std::map<std::string, Place> places_;
  bool started_ = false;
  // What all places together may still get wrong, in kWrongRefill per try, as of refilled_.
  Clock::duration credit_{};
  Clock::time_point refilled_{};
};

// The place a client's address belongs to, as LoginThrottle counts it.
std::string LoginPlaceOf(const sockaddr* address);
