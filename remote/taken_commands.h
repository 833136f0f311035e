#pragma once
// What the board last took from each command topic as a retained message, kept
// with the profile, so that a retained command changes the board once: at a
// reconnect or a restart the broker hands it over again, and it is not taken
// again unless it changed meanwhile.

#include <map>
#include <mutex>
#include <string>

class TakenCommands {
 public:
  virtual ~TakenCommands() = default;
  // The mark remembered for slot ("color", "group_message", ...), or empty.
  virtual std::string Mark(const std::string& slot) = 0;
  virtual void Remember(const std::string& slot, const std::string& mark) = 0;
};

// Kept in memory only, for as long as the object lives.
class MemoryTakenCommands : public TakenCommands {
 public:
  std::string Mark(const std::string& slot) override {
    std::lock_guard lock(mutex_);
    const auto it = marks_.find(slot);
    return it == marks_.end() ? std::string() : it->second;
  }
  void Remember(const std::string& slot, const std::string& mark) override {
    std::lock_guard lock(mutex_);
    marks_[slot] = mark;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> marks_;  // guarded by mutex_
};
