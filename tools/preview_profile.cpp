/*
 * Answers profile reads from a map of overrides keyed by section and entry, and passes a read with
 * no matching override on to the stored profile.
 */
#include "tools/preview_profile.h"

void PreviewProfile::Override(std::string_view section, std::string_view entry, int32_t value) {
  // Replaces an earlier override of the same entry, even one of the other type.
  overrides_[Key(section, entry)] = value;
}

void PreviewProfile::Override(std::string_view section, std::string_view entry,
                              std::string value) {
  overrides_[Key(section, entry)] = std::move(value);
}

int32_t PreviewProfile::GetProfileInt(std::string_view section, std::string_view entry,
                                      int32_t defaultValue) {
  const auto found = overrides_.find(Key(section, entry));
  if (found != overrides_.end()) {
    // The type must match too: an integer read of an entry overridden with a string gets the
    // stored value.
    if (const auto* value = std::get_if<int32_t>(&found->second)) return *value;
  }
  return stored_.GetProfileInt(section, entry, defaultValue);
}

std::string PreviewProfile::GetProfileString(std::string_view section, std::string_view entry,
                                             const std::string& defaultValue) {
  const auto found = overrides_.find(Key(section, entry));
  if (found != overrides_.end()) {
    if (const auto* value = std::get_if<std::string>(&found->second)) return *value;
  }
  return stored_.GetProfileString(section, entry, defaultValue);
}
