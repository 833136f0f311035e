/*
 * Keeps login sessions as a map from random token to time of last use; expiry is checked only when
 * Open or Use runs, against the time the caller passes in.
 */
#include "web/web_sessions.h"

#include <openssl/rand.h>

#include <algorithm>

namespace {

std::string RandomToken() {
  unsigned char bytes[32];
  // On failure the empty token makes Open return before it stores a session.
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

}  // namespace

std::string WebSessions::Open(Clock::time_point now) {
  std::string token = RandomToken();
  if (token.empty()) return token;
  // Idle sessions go first, so a live one is evicted only when 64 live ones remain.
  std::erase_if(lastUsed_, [&](const auto& session) { return now - session.second >= kIdleLimit; });
  if (lastUsed_.size() >= kLimit) {
    lastUsed_.erase(std::min_element(lastUsed_.begin(), lastUsed_.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; }));
  }
  lastUsed_[token] = now;
  return token;
}

bool WebSessions::Use(const std::string& token, Clock::time_point now) {
  const auto found = lastUsed_.find(token);
  if (found == lastUsed_.end()) return false;
  if (now - found->second >= kIdleLimit) {
    lastUsed_.erase(found);
    return false;
  }
  // A time older than the stored one must not shorten the session.
  found->second = std::max(found->second, now);
  return true;
}

void WebSessions::Close(const std::string& token) { lastUsed_.erase(token); }

void WebSessions::CloseAll() { lastUsed_.clear(); }
