#pragma once
// What the MQTT link remembers of retained commands when no store is given:
// kept in memory, for as long as the object lives.

#include <map>
#include <mutex>
#include <string>

#include "settings/remote_entries.h"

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
