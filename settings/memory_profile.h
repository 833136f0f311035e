#pragma once
// A profile held in memory, with a log of every write in order. For tests and
// tools that must not touch the user's profile.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "settings/profile.h"

class MemoryProfile : public Profile {
 public:
  using Value = std::variant<int32_t, std::string>;
  struct Write {
    std::string section;
    std::string entry;
    Value value;
  };

  int32_t GetProfileInt(std::string_view section, std::string_view entry,
                        int32_t defaultValue) override;
  std::string GetProfileString(std::string_view section, std::string_view entry,
                               const std::string& defaultValue) override;
  bool WriteProfileInt(std::string_view section, std::string_view entry, int32_t value) override;
  bool WriteProfileString(std::string_view section, std::string_view entry,
                          const std::string& value) override;

  StringEntry ReadProfileString(std::string_view section, std::string_view entry) override;
  // The string as it was set, taken to be UTF-8 text (kUnreadable when it is not).
  StringEntry ReadProfileText(std::string_view section, std::string_view entry) override;
  std::vector<std::string> SectionNames() override;
  bool ReplaceSections(std::string_view prefix, const std::vector<SectionWrite>& sections) override;

  // Stores a value without logging a write (to set up a test's profile).
  void Set(std::string_view section, std::string_view entry, Value value);
  // Makes an entry one that cannot be read: reads give the default, and
  // ReadProfileString says kUnreadable. A write makes it readable again.
  void SetUnreadable(std::string_view section, std::string_view entry);
  std::vector<Write> writes() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Value> values_;  // guarded by mutex_
  std::set<std::pair<std::string, std::string>> unreadable_;     // guarded by mutex_
  std::vector<Write> writes_;                                    // guarded by mutex_
};
