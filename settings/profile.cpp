/*
 * Builds the state-telling reads and the grouped writes from a concrete profile's single-entry
 * calls. The text read goes through the virtual string read, and the section write through the
 * virtual entry write, so overriding the lower one changes the upper one too.
 */
#include "settings/profile.h"

#include "board/codepage.h"

StringEntry Profile::ReadProfileString(std::string_view section, std::string_view entry) {
  std::string first = GetProfileString(section, entry, std::string(1, '\x01'));
  if (first != std::string(1, '\x01')) return {EntryState::kRead, std::move(first)};
  // A stored "\x01" looks just like the first default. Asked again with "\x02", a stored value
  // still gives "\x01", while a missing one gives "\x02".
  if (GetProfileString(section, entry, std::string(1, '\x02')) == "\x01") {
    return {EntryState::kRead, std::move(first)};
  }
  return {};
}

StringEntry Profile::ReadProfileText(std::string_view section, std::string_view entry) {
  StringEntry read = ReadProfileString(section, entry);
  if (read.state != EntryState::kRead) return read;
  std::optional<std::string> text = Cp932ToUtf8(read.value);
  if (!text) return {EntryState::kUnreadable, {}};
  return {EntryState::kRead, *std::move(text)};
}

bool Profile::WriteProfileEntries(std::string_view section,
                                  const std::vector<ProfileEntryWrite>& entries) {
  bool written = true;
  for (const ProfileEntryWrite& e : entries) {
    if (const int32_t* number = std::get_if<int32_t>(&e.value)) {
      // The &= does not short-circuit: after a failed write the later entries are still written.
      written &= WriteProfileInt(section, e.entry, *number);
    } else {
      written &= WriteProfileString(section, e.entry, std::get<std::string>(e.value));
    }
  }
  return written;
}

bool Profile::ReplaceSections(std::string_view, const std::vector<SectionWrite>& sections) {
  bool written = true;
  for (const SectionWrite& s : sections) written &= WriteProfileEntries(s.section, s.entries);
  return written;
}

bool IsNumberedSection(std::string_view name, std::string_view prefix) {
  // At least one digit must follow: "Playlist12" passes, "Playlist" and "Playlist1a" do not.
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  return name.substr(prefix.size()).find_first_not_of("0123456789") == std::string_view::npos;
}
