/*
 * Meters password tries with two waits checked under one lock: a pause for each place, and a
 * credit that the places share. Try refuses with the time left of the wait that holds the try
 * back, the place's own first. Only a heard wrong password spends credit or lengthens a pause.
 * LoginPlaceOf turns a socket address into the text such a place is kept under.
 */
#include "web/login_throttle.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

// Rounds up, so a client that waits the answered time does not come back early: 400 ms gives 1,
// 29.2 s gives 30.
std::chrono::seconds WholeSecondsUntil(LoginThrottle::Clock::duration wait) {
  return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(wait));
}

}  // namespace

LoginThrottle::Verdict LoginThrottle::Try(const std::string& place, Clock::time_point now,
                                          bool right) {
  std::lock_guard lock(mutex_);
  // Credit is counted as time: 8 tries of 30 s make 240 s, and each second that passes pays one
  // second back.
  constexpr Clock::duration kFullCredit = kWrongBurst * kWrongRefill;
  if (!started_) {
    started_ = true;
    credit_ = kFullCredit;
    refilled_ = now;
  }
  // A now older than refilled_, as when threads get the lock out of order, neither adds credit nor
  // moves the mark back.
  if (now > refilled_) {
    credit_ = std::min(kFullCredit, credit_ + (now - refilled_));
    refilled_ = now;
  }
  auto found = places_.find(place);
  if (found != places_.end() && now >= found->second.nextHeard + kForgetAfter) {
    places_.erase(found);
    found = places_.end();
  }
  if (found != places_.end() && now < found->second.nextHeard) {
    return {false, WholeSecondsUntil(found->second.nextHeard - now)};
  }
  // Stands before right is looked at, so this refusal is the same for either password. With 12 s
  // of credit left the answer is 18.
  if (credit_ < kWrongRefill) return {false, WholeSecondsUntil(kWrongRefill - credit_)};
  if (right) {
    if (found != places_.end()) places_.erase(found);
    return {true, {}};
  }
  // Only a wrong password gets here, so a right one costs no credit.
  credit_ -= kWrongRefill;
  if (found == places_.end()) {
    DropForgotten(now);
    if (places_.size() >= kPlaceLimit) {
      places_.erase(std::min_element(places_.begin(), places_.end(), [](const auto& a, const auto& b) {
        return a.second.nextHeard < b.second.nextHeard;
      }));
    }
    found = places_.emplace(place, Place{}).first;
  }
  Place& p = found->second;
  // Pauses run 0.5 s, 1 s, 2 s and so on; the seventh, 32 s, is cut to 30 s. Stopping the count at
  // 30 keeps the shift and the product within 64 bits.
  p.wrong = std::min(p.wrong + 1, 30);
  const auto pause = std::min<Clock::duration>(kFirstPause * (int64_t{1} << (p.wrong - 1)), kLongestPause);
  p.nextHeard = now + pause;
  return {true, {}};
}

void LoginThrottle::DropForgotten(Clock::time_point now) {
  std::erase_if(places_, [&](const auto& entry) { return now >= entry.second.nextHeard + kForgetAfter; });
}

size_t LoginThrottle::PlacesKept() const {
  std::lock_guard lock(mutex_);
  return places_.size();
}

std::string LoginPlaceOf(const sockaddr* address) {
  if (address == nullptr) return "?";
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    return text;
  }
  if (address->sa_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(address);
    // An IPv4 client seen through an IPv6 socket gets the same key as over plain IPv4, not a /64
    // shared with other mapped addresses.
    if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
      in_addr v4{};
      std::memcpy(&v4, a->sin6_addr.s6_addr + 12, sizeof v4);
      inet_ntop(AF_INET, &v4, text, sizeof text);
      return text;
    }
    in6_addr network = a->sin6_addr;
    std::memset(network.s6_addr + 8, 0, 8);
    inet_ntop(AF_INET6, &network, text, sizeof text);
    return std::string(text) + "/64";
  }
  return "?";
}
