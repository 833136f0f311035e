#include "settings/profile.h"

StringEntry Profile::ReadProfileString(std::string_view section, std::string_view entry) {
  std::string first = GetProfileString(section, entry, std::string(1, '\x01'));
  if (first != std::string(1, '\x01')) return {EntryState::kRead, std::move(first)};
  if (GetProfileString(section, entry, std::string(1, '\x02')) == "\x01") {
    return {EntryState::kRead, std::move(first)};
  }
  return {};
}
