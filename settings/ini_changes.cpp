/*
 * Collects edits to an INI text and answers lookups as if they were already made. One order holds
 * throughout: drops of numbered sections come first, then entries are set. An entry set before a
 * drop of its section is erased, and one set after it survives; ApplyTo, Find and SectionNames
 * rely on this.
 */
#include "settings/ini_changes.h"

#include <algorithm>

#include "settings/ini_profile_text.h"
#include "settings/profile.h"

void IniChanges::Set(std::string_view section, std::string_view key, std::string_view encodedValue) {
  // Overwriting in place keeps one entry for a section and key, at the position of its first Set.
  for (Entry& e : entries_) {
    if (e.section == section && e.key == key) {
      e.value = encodedValue;
      return;
    }
  }
  entries_.push_back({std::string(section), std::string(key), std::string(encodedValue)});
}

void IniChanges::DropNumbered(std::string_view prefix) {
  std::erase_if(entries_, [prefix](const Entry& e) { return IsNumberedSection(e.section, prefix); });
  // The prefix is kept even if no entry matched, since it also covers sections of the text given
  // later.
  if (std::find(droppedPrefixes_.begin(), droppedPrefixes_.end(), prefix) == droppedPrefixes_.end()) {
    droppedPrefixes_.emplace_back(prefix);
  }
}

void IniChanges::Add(const IniChanges& newer) {
  // newer's entries were all set after its drops: dropping first keeps them.
  for (const std::string& prefix : newer.droppedPrefixes_) DropNumbered(prefix);
  for (const Entry& e : newer.entries_) Set(e.section, e.key, e.value);
}

bool IniChanges::Dropped(std::string_view section) const {
  return std::any_of(droppedPrefixes_.begin(), droppedPrefixes_.end(),
                     [section](const std::string& prefix) { return IsNumberedSection(section, prefix); });
}

std::string IniChanges::ApplyTo(std::string_view text) const {
  std::string changed(text);
  if (!droppedPrefixes_.empty()) {
    changed = RemoveIniSections(changed, [this](std::string_view name) { return Dropped(name); });
  }
  for (const Entry& e : entries_) changed = SetIniEntry(changed, e.section, e.key, e.value);
  return changed;
}

IniChanges::Found IniChanges::Find(std::string_view section, std::string_view key) const {
  // Entries go before drops, because a key set after a drop has a value although its section
  // counts as dropped.
  for (const Entry& e : entries_) {
    if (e.section == section && e.key == key) return {Found::Kind::kValue, e.value};
  }
  return {Dropped(section) ? Found::Kind::kMissing : Found::Kind::kUntouched, {}};
}

std::vector<std::string> IniChanges::SectionNames(std::vector<std::string> fileNames) const {
  std::erase_if(fileNames, [this](const std::string& name) { return Dropped(name); });
  for (const Entry& e : entries_) {
    if (std::find(fileNames.begin(), fileNames.end(), e.section) == fileNames.end()) fileNames.push_back(e.section);
  }
  return fileNames;
}
