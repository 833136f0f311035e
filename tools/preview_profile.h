#pragma once
// The profile as a preview sees it: the board's own profile for reading, with
// entries given on the command line in place of the stored ones. Writes are
// dropped (and report failure), so a preview never changes the board's profile,
// not even where the board itself would write (saving a font after a glyph
// failure).

#include <map>
#include <string>
#include <utility>
#include <variant>

#include "settings/profile.h"

class PreviewProfile : public Profile {
 public:
  // stored must outlive this profile.
  explicit PreviewProfile(Profile& stored) : stored_(stored) {}

  // Reads of section/entry give value instead of what is stored.
  void Override(std::string_view section, std::string_view entry, int32_t value);
  void Override(std::string_view section, std::string_view entry, std::string value);

  int32_t GetProfileInt(std::string_view section, std::string_view entry,
                        int32_t defaultValue) override;
  std::string GetProfileString(std::string_view section, std::string_view entry,
                               const std::string& defaultValue) override;
  bool WriteProfileInt(std::string_view, std::string_view, int32_t) override { return false; }
  bool WriteProfileString(std::string_view, std::string_view, const std::string&) override {
    return false;
  }

 private:
  using Key = std::pair<std::string, std::string>;
  Profile& stored_;
  std::map<Key, std::variant<int32_t, std::string>> overrides_;
};
