/*
 * Keeps typed values in a map keyed by section and entry, beside a set of keys marked unreadable
 * and a log of writes. Getters consult both the map and the set, while the profile writers update
 * the map, clear the mark and append to the log. One mutex guards all three, so a reader sees a
 * write whole or not at all.
 */
#include "settings/memory_profile.h"

#include "settings/ini_profile_text.h"

int32_t MemoryProfile::GetProfileInt(std::string_view section, std::string_view entry,
                                     int32_t defaultValue) {
  std::lock_guard lock(mutex_);
  const std::pair<std::string, std::string> key{section, entry};
  auto it = values_.find(key);
  if (it == values_.end() || unreadable_.count(key) != 0) return defaultValue;
  // Types are not converted: an entry holding the string "12" gives defaultValue here, not 12.
  const int32_t* v = std::get_if<int32_t>(&it->second);
  return v ? *v : defaultValue;
}

std::string MemoryProfile::GetProfileString(std::string_view section, std::string_view entry,
                                            const std::string& defaultValue) {
  std::lock_guard lock(mutex_);
  const std::pair<std::string, std::string> key{section, entry};
  auto it = values_.find(key);
  if (it == values_.end() || unreadable_.count(key) != 0) return defaultValue;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : defaultValue;
}

bool MemoryProfile::WriteProfileInt(std::string_view section, std::string_view entry,
                                    int32_t value) {
  std::lock_guard lock(mutex_);
  values_[{std::string(section), std::string(entry)}] = value;
  unreadable_.erase({std::string(section), std::string(entry)});
  writes_.push_back({std::string(section), std::string(entry), value});
  return true;
}

bool MemoryProfile::WriteProfileString(std::string_view section, std::string_view entry,
                                       const std::string& value) {
  std::lock_guard lock(mutex_);
  values_[{std::string(section), std::string(entry)}] = value;
  unreadable_.erase({std::string(section), std::string(entry)});
  writes_.push_back({std::string(section), std::string(entry), value});
  return true;
}

void MemoryProfile::Set(std::string_view section, std::string_view entry, Value value) {
  std::lock_guard lock(mutex_);
  values_[{std::string(section), std::string(entry)}] = std::move(value);
}

// Returns a copy made under the lock, so the caller can walk it while other threads write.
std::vector<MemoryProfile::Write> MemoryProfile::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void MemoryProfile::SetUnreadable(std::string_view section, std::string_view entry) {
  std::lock_guard lock(mutex_);
  // The empty string replaces any earlier value and keeps the key in the map, so SectionNames
  // still lists its section.
  values_[{std::string(section), std::string(entry)}] = std::string();
  unreadable_.insert({std::string(section), std::string(entry)});
}

StringEntry MemoryProfile::ReadProfileString(std::string_view section, std::string_view entry) {
  std::lock_guard lock(mutex_);
  const std::pair<std::string, std::string> key{section, entry};
  // Tested before the map, where a marked key holds an empty string that would otherwise come back
  // as kRead.
  if (unreadable_.count(key) != 0) return {EntryState::kUnreadable, {}};
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? StringEntry{EntryState::kRead, *v} : StringEntry{EntryState::kUnreadable, {}};
}

StringEntry MemoryProfile::ReadProfileText(std::string_view section, std::string_view entry) {
  // Takes no lock here: ReadProfileString locks mutex_, which is not recursive.
  StringEntry read = ReadProfileString(section, entry);
  if (read.state == EntryState::kRead && !IsUtf8Text(read.value)) return {EntryState::kUnreadable, {}};
  return read;
}

std::vector<std::string> MemoryProfile::SectionNames() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [key, value] : values_) {
    // The map sorts by section first, so equal names are adjacent and comparing with the last one
    // suffices: keys (A,x), (A,y), (B,x) give A, B.
    if (names.empty() || names.back() != key.first) names.push_back(key.first);
  }
  return names;
}

bool MemoryProfile::ReplaceSections(std::string_view prefix, const std::vector<SectionWrite>& sections) {
  std::lock_guard lock(mutex_);
  // Erasing comes first, or the new entries could be removed too. The log records only the writes
  // below, not these removals.
  std::erase_if(values_, [prefix](const auto& entry) { return IsNumberedSection(entry.first.first, prefix); });
  for (const SectionWrite& s : sections) {
    for (const ProfileEntryWrite& e : s.entries) {
      const std::pair<std::string, std::string> key{s.section, std::string(e.entry)};
      const Value value = std::visit([](const auto& v) { return Value(v); }, e.value);
      // If an entry is given twice, the later value stays, but both are logged.
      values_[key] = value;
      unreadable_.erase(key);
      writes_.push_back({key.first, key.second, value});
    }
  }
  return true;
}
