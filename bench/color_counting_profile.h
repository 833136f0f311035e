#pragma once
// A profile for the remote-command benchmarks: it passes everything to another
// profile and watches the writes of "color", so a benchmark can tell when a
// command it sent has been applied and saved.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/profile.h"
#include "settings/profile_entries.h"

// Passes everything to a profile and counts the writes of "color".
class CountingProfile : public Profile {
 public:
  explicit CountingProfile(Profile& inner) : inner_(inner) {}
  int32_t GetProfileInt(std::string_view s, std::string_view e, int32_t d) override {
    return inner_.GetProfileInt(s, e, d);
  }
  std::string GetProfileString(std::string_view s, std::string_view e,
                               const std::string& d) override {
    return inner_.GetProfileString(s, e, d);
  }
  bool WriteProfileInt(std::string_view s, std::string_view e, int32_t v) override {
    const bool ok = inner_.WriteProfileInt(s, e, v);
    if (e == profile_entry::kColor) {
      lastColor_ = v;
      ++colorWrites_;
    }
    return ok;
  }
  bool WriteProfileString(std::string_view s, std::string_view e, const std::string& v) override {
    return inner_.WriteProfileString(s, e, v);
  }
  std::vector<std::string> SectionNames() override { return inner_.SectionNames(); }
  bool ReplaceSections(std::string_view prefix, const std::vector<SectionWrite>& sections) override {
    return inner_.ReplaceSections(prefix, sections);
  }
  int32_t lastColor() const { return lastColor_; }
  int64_t colorWrites() const { return colorWrites_; }

 private:
  Profile& inner_;
  std::atomic<int32_t> lastColor_{-1};
  std::atomic<int64_t> colorWrites_{0};
};
