/*
 * Finds and decodes single entries of an INI profile, and rewrites the file with entries or whole
 * sections changed. The getters go through ReadRaw, which fetches an entry's undecoded value, and
 * differ in how they decode it. The writers encode their values first and hand Replace a function
 * from the old text to the new one, which ReplaceProfileFile applies. Public operations take
 * mutex_ once, directly or through the method they call; ReadRaw, Read and ReportProblem rely on
 * the caller holding it.
 */
#include "settings/ini_profile.h"

#include <charconv>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "settings/ini_profile_file.h"

namespace {

// Profile strings, like the C strings they stand for, end at their first NUL.
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// Decimal digits with an optional minus sign, from INT32_MIN to UINT32_MAX;
// values above INT32_MAX keep their low 32 bits.
std::optional<int32_t> ParseStoredInt(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes neither leading white space nor a plus sign, and the check of ptr against end
  // refuses trailing characters, so "+5", " 5" and "5a" all give nullopt.
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || text.empty()) return std::nullopt;
  if (value < INT32_MIN || value > int64_t{UINT32_MAX}) return std::nullopt;
  // Going through uint32_t keeps the low 32 bits: 4294967295 becomes -1, and 2147483648 becomes
  // -2147483648. Negative values come back unchanged.
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The value as a string of the program, or nullopt when it holds none.
std::optional<std::string> AsString(const IniValue& value) {
  if (value.kind == IniValue::Kind::kOther) return std::nullopt;
  return std::string(UpToNul(value.bytes));
}


}  // namespace

IniProfile::IniProfile(std::string filePath, ReportSink report)
    : filePath_(std::move(filePath)), report_(report ? std::move(report) : ReportToStandardError) {}

void IniProfile::ReportProblem(const std::string& problem) {
  // Reads and writes that meet the same cause make the same line.
  const std::string line =
      problem.empty() ? "ledboard: the profile has no location (no home folder is known): the "
                        "board runs on the defaults and saves nothing"
                      : "ledboard: profile " + filePath_ + " " + problem +
                            "; the board runs on with the values in memory";
  // The whole line is the key, so a cause that goes away and returns stays silent for the life of
  // the object, while a different problem text is reported anew.
  if (reported_.insert(line).second) report_(line);
}

std::optional<std::string> IniProfile::ReadRaw(std::string_view section, std::string_view entry,
                                              bool* unreadable) {
  *unreadable = false;
  if (filePath_.empty()) {
    ReportProblem({});
    *unreadable = true;
    return std::nullopt;
  }
  const ProfileFileRead file = ReadProfileFile(filePath_);
  switch (file.status) {
    // A missing file is an ordinary state: nothing is reported and *unreadable stays false, so
    // callers see a missing entry.
    case ProfileFileRead::Status::kMissing:
      return std::nullopt;
    case ProfileFileRead::Status::kRefused:
      ReportProblem(file.problem);
      *unreadable = true;
      return std::nullopt;
    case ProfileFileRead::Status::kRead:
      break;
  }
  const std::optional<std::string_view> raw = FindIniEntry(file.content, section, entry);
  if (!raw) return std::nullopt;
  // Copied because the view points into file.content, which ends with this call.
  return std::string(*raw);
}

std::optional<IniValue> IniProfile::Read(std::string_view section, std::string_view entry,
                                         bool* unreadable) {
  const std::optional<std::string> raw = ReadRaw(section, entry, unreadable);
  if (!raw) return std::nullopt;
  return DecodeIniValue(*raw);
}

int32_t IniProfile::GetProfileInt(std::string_view section, std::string_view entry,
                                  int32_t defaultValue) {
  std::lock_guard lock(mutex_);
  bool unreadable = false;
  const std::optional<IniValue> value = Read(section, entry, &unreadable);
  // An unreadable file needs no check of its own, since value is then empty. Bytes and lists give
  // the default even when their content looks like a number.
  if (!value || value->kind != IniValue::Kind::kText || value->isList) return defaultValue;
  return ParseStoredInt(value->bytes).value_or(defaultValue);
}

std::string IniProfile::GetProfileString(std::string_view section, std::string_view entry,
                                         const std::string& defaultValue) {
  // No lock here: ReadProfileString takes mutex_, which is not recursive.
  StringEntry read = ReadProfileString(section, entry);
  return read.state == EntryState::kRead ? std::move(read.value) : defaultValue;
}

StringEntry IniProfile::ReadProfileString(std::string_view section, std::string_view entry) {
  std::lock_guard lock(mutex_);
  bool unreadable = false;
  const std::optional<IniValue> value = Read(section, entry, &unreadable);
  // Tested before value, which is empty both for a refused file and for a missing entry.
  if (unreadable) return {EntryState::kUnreadable, {}};
  if (!value) return {};
  std::optional<std::string> text = AsString(*value);
  if (!text) return {EntryState::kUnreadable, {}};
  return {EntryState::kRead, *std::move(text)};
}

StringEntry IniProfile::ReadProfileText(std::string_view section, std::string_view entry) {
  std::lock_guard lock(mutex_);
  bool unreadable = false;
  const std::optional<std::string> raw = ReadRaw(section, entry, &unreadable);
  if (unreadable) return {EntryState::kUnreadable, {}};
  if (!raw) return {};
  const std::optional<std::string> text = DecodeIniText(*raw);
  if (!text) return {EntryState::kUnreadable, {}};
  return {EntryState::kRead, std::string(UpToNul(*text))};
}

bool IniProfile::WriteProfileInt(std::string_view section, std::string_view entry,
                                 int32_t value) {
  return Write(section, {{entry, EncodeIniInt(value)}});
}

bool IniProfile::WriteProfileString(std::string_view section, std::string_view entry,
                                    const std::string& value) {
  return Write(section, {{entry, EncodeIniString(UpToNul(value))}});
}

namespace {

// The names in the result are views, so what they refer to must outlive it; the encoded values are
// its own.
std::vector<std::pair<std::string_view, std::string>> Encoded(const std::vector<ProfileEntryWrite>& entries) {
  std::vector<std::pair<std::string_view, std::string>> encoded;
  for (const ProfileEntryWrite& e : entries) {
    const int32_t* number = std::get_if<int32_t>(&e.value);
    encoded.emplace_back(e.entry, number ? EncodeIniInt(*number)
                                         : EncodeIniString(UpToNul(std::get<std::string>(e.value))));
  }
  return encoded;
}

}  // namespace

bool IniProfile::WriteProfileEntries(std::string_view section,
                                     const std::vector<ProfileEntryWrite>& entries) {
  return Write(section, Encoded(entries));
}

bool IniProfile::Write(std::string_view section,
                       const std::vector<std::pair<std::string_view, std::string>>& encoded) {
  return Replace([&](const std::string& content) {
    std::string changed = content;
    // Each step edits the text left by the one before, so all entries reach the file together.
    for (const auto& [entry, value] : encoded) changed = SetIniEntry(changed, section, entry, value);
    return changed;
  });
}

bool IniProfile::ReplaceSections(std::string_view prefix, const std::vector<SectionWrite>& sections) {
  return Replace([&](const std::string& content) {
    // Removal comes first, or it would take the new sections away too. An empty list of sections
    // therefore only removes, and a section without entries adds nothing.
    std::string changed =
        RemoveIniSections(content, [prefix](std::string_view name) { return IsNumberedSection(name, prefix); });
    for (const SectionWrite& s : sections) {
      for (const auto& [entry, value] : Encoded(s.entries)) changed = SetIniEntry(changed, s.section, entry, value);
    }
    return changed;
  });
}

std::vector<std::string> IniProfile::SectionNames() {
  std::lock_guard lock(mutex_);
  // Unlike the reads of entries, this reports nothing when the profile has no location.
  if (filePath_.empty()) return {};
  const ProfileFileRead file = ReadProfileFile(filePath_);
  if (file.status == ProfileFileRead::Status::kRefused) ReportProblem(file.problem);
  if (file.status != ProfileFileRead::Status::kRead) return {};
  return IniSectionNames(file.content);
}

// change runs with mutex_ held, so it must not call back into this object. It gets empty text when
// the file does not exist yet, and is not called when the file is refused. Waiting for another
// process's folder lock, up to ten seconds, also holds up reads on other threads.
bool IniProfile::Replace(const std::function<std::string(const std::string&)>& change) {
  std::lock_guard lock(mutex_);
  if (filePath_.empty()) {
    ReportProblem({});
    return false;
  }
  const std::string problem = ReplaceProfileFile(filePath_, change);
  if (problem.empty()) return true;
  ReportProblem(problem);
  return false;
}
