#pragma once
// The sessions of the pages that logged in: a random token each, which the
// page's cookie holds. A session unused for kIdleLimit ends; at most kLimit
// are kept, the least recently used going first. Not thread-safe: the web
// server guards it.

#include <chrono>
#include <map>
#include <string>

class WebSessions {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr size_t kLimit = 64;
  static constexpr auto kIdleLimit = std::chrono::hours(1);

  // A new session's token (64 hex digits); empty when no random token could be made.
  std::string Open(Clock::time_point now);
  // Whether token is a session's that has not idled out; using it keeps it on.
  bool Use(const std::string& token, Clock::time_point now);
  // Ends the session of token, if any.
  void Close(const std::string& token);
  // Ends every session: the password changed.
  void CloseAll();
  size_t size() const { return lastUsed_.size(); }

 private:
  std::map<std::string, Clock::time_point> lastUsed_;
};
