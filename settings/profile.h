#pragma once
// The per-user profile: integers and Shift-JIS strings in named sections.
// Every operation stands alone; a read of a missing or malformed entry gives
// the default, and a write is on disk when it returns true.

#include <cstdint>
#include <string>
#include <string_view>

class Profile {
 public:
  virtual ~Profile() = default;

  virtual int32_t GetProfileInt(std::string_view section, std::string_view entry,
                                int32_t defaultValue) = 0;
  virtual std::string GetProfileString(std::string_view section, std::string_view entry,
                                       const std::string& defaultValue) = 0;
  virtual bool WriteProfileInt(std::string_view section, std::string_view entry,
                               int32_t value) = 0;
  virtual bool WriteProfileString(std::string_view section, std::string_view entry,
                                  const std::string& value) = 0;
};
