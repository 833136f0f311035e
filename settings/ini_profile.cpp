/*
 * Serves profile entries from an INI file overlaid with changes the file does not hold yet:
 * pending_ is the newest layer, writing_ the batch on its way to disk, and the file's text lies
 * below both. Reads hold mutex_ throughout and take the first layer that knows the entry. Writes
 * are encoded, gathered in an IniChanges and merged into pending_ by Take, which then writes at
 * once or wakes the pacer. WritePending moves the batch through writing_ and puts it back if the
 * replacement fails. Where both locks are needed, writeMutex_ is taken before mutex_.
 */
#include "settings/ini_profile.h"

#include <charconv>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "settings/ini_profile_file.h"
#include "settings/ini_profile_text.h"

namespace {

// Profile strings, like the C strings they stand for, end at their first NUL.
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// Decimal digits with an optional minus sign, from INT32_MIN to UINT32_MAX;
// values above INT32_MAX keep their low 32 bits.
std::optional<int32_t> ParseStoredInt(std::string_view text) {
  // 64 bits hold both the signed and the unsigned 32-bit range, so the range check comes before
  // any narrowing.
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // The whole text must be the number: "12px" stops short of the end, and from_chars takes neither
  // a leading blank nor a plus sign.
  if (error != std::errc() || ptr != end || text.empty()) return std::nullopt;
  if (value < INT32_MIN || value > int64_t{UINT32_MAX}) return std::nullopt;
  // 4294967295 becomes -1 and 2147483648 becomes -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The value as a string of the program, or nullopt when it holds none.
std::optional<std::string> AsString(const IniValue& value) {
  if (value.kind == IniValue::Kind::kOther) return std::nullopt;
  return std::string(UpToNul(value.bytes));
}


}  // namespace

IniProfile::IniProfile(std::string filePath, ReportSink report, WritePace pace)
    : filePath_(std::move(filePath)), report_(report ? std::move(report) : ReportToStandardError) {
  if (pace.gap.count() > 0 && !filePath_.empty()) {
    // The callback uses this object, so the pacer must be gone before the other members are. A
    // profile without a path gets none, since Take refuses its changes.
    pacer_ = std::make_unique<WritePacer>(pace, [this] { return WritePending(); });
  }
}

IniProfile::~IniProfile() {
  if (pacer_) StopPacing();
}

bool IniProfile::StopPacing() {
  // With pacer_ null, a later Take writes on its caller's thread.
  pacer_.reset();
  if (WritePending()) return true;
  report_("ledboard: profile " + filePath_ + ": the changes that could not be written are lost");
  return false;
}

void IniProfile::ReportProblem(const std::string& problem) {
  // Reads and writes that meet the same cause make the same line.
  const std::string line =
      problem.empty() ? "ledboard: the profile has no location (no home folder is known): the "
                        "board runs on the defaults and saves nothing"
                      : "ledboard: profile " + filePath_ + " " + problem +
                            "; the board runs on with the values in memory";
  // Callers hold mutex_, which guards reported_. The sink therefore runs under that lock and must
  // not call back into this profile's reads or writes.
  if (reported_.insert(line).second) report_(line);
}

void IniProfile::ReportNote(const std::string& note) { report_("ledboard: profile " + filePath_ + ": " + note); }

IniChanges::Found IniProfile::FindTaken(std::string_view section, std::string_view entry) const {
  // A section dropped in pending_ counts as an answer too, so it hides a value that writing_ still
  // has for it.
  const IniChanges::Found newer = pending_.Find(section, entry);
  return newer.kind != IniChanges::Found::Kind::kUntouched ? newer : writing_.Find(section, entry);
}

std::optional<std::string> IniProfile::ReadRaw(std::string_view section, std::string_view entry,
                                              bool* unreadable) {
  *unreadable = false;
  // What is taken but not yet in the file reads as written.
  const IniChanges::Found taken = FindTaken(section, entry);
  if (taken.kind == IniChanges::Found::Kind::kValue) return std::string(taken.value);
  if (taken.kind == IniChanges::Found::Kind::kMissing) return std::nullopt;
  if (filePath_.empty()) {
    ReportProblem({});
    *unreadable = true;
    return std::nullopt;
  }
  // Read under mutex_, so WritePending cannot clear writing_ between the layer lookup above and
  // this read; otherwise the old value could show again for a moment.
  const ProfileFileRead file = ReadProfileFile(filePath_);
  switch (file.status) {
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
  // The view points into file.content, which ends with this function, hence the copy.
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
  // A quoted "5" is text and still counts as a number, while @ByteArray(5) and a list give the
  // default.
  if (!value || value->kind != IniValue::Kind::kText || value->isList) return defaultValue;
  return ParseStoredInt(value->bytes).value_or(defaultValue);
}

std::string IniProfile::GetProfileString(std::string_view section, std::string_view entry,
                                         const std::string& defaultValue) {
  StringEntry read = ReadProfileString(section, entry);
  // The default stands in for a missing and for an unreadable entry alike; an entry that decodes
  // to an empty string is returned empty.
  return read.state == EntryState::kRead ? std::move(read.value) : defaultValue;
}

StringEntry IniProfile::ReadProfileString(std::string_view section, std::string_view entry) {
  std::lock_guard lock(mutex_);
  bool unreadable = false;
  const std::optional<IniValue> value = Read(section, entry, &unreadable);
  if (unreadable) return {EntryState::kUnreadable, {}};
  if (!value) return {};
  std::optional<std::string> text = AsString(*value);
  // The entry exists but holds another type, such as @Variant(...), so the caller can tell it from
  // a missing one.
  if (!text) return {EntryState::kUnreadable, {}};
  return {EntryState::kRead, *std::move(text)};
}

StringEntry IniProfile::ReadProfileText(std::string_view section, std::string_view entry) {
  std::lock_guard lock(mutex_);
  bool unreadable = false;
  const std::optional<std::string> raw = ReadRaw(section, entry, &unreadable);
  if (unreadable) return {EntryState::kUnreadable, {}};
  if (!raw) return {};
  // Decoded from the raw value because Read would convert to code page 932 and split at commas:
  // "a,b" stays "a,b" here, but ReadProfileString gives "a, b".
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
  IniChanges changes;
  // If an entry is named twice, the later value wins, in the place of the first.
  for (const auto& [entry, value] : encoded) changes.Set(section, entry, value);
  return Take(changes);
}

bool IniProfile::ReplaceSections(std::string_view prefix, const std::vector<SectionWrite>& sections) {
  IniChanges changes;
  // Must come before the Set calls: dropping also removes what is already set in such sections,
  // which would take the new ones with it.
  changes.DropNumbered(prefix);
  for (const SectionWrite& s : sections) {
    for (const auto& [entry, value] : Encoded(s.entries)) changes.Set(s.section, entry, value);
  }
  return Take(changes);
}

std::vector<std::string> IniProfile::SectionNames() {
  std::lock_guard lock(mutex_);
  if (filePath_.empty()) return {};
  const ProfileFileRead file = ReadProfileFile(filePath_);
  if (file.status == ProfileFileRead::Status::kRefused) ReportProblem(file.problem);
  std::vector<std::string> names;
  if (file.status == ProfileFileRead::Status::kRead) names = IniSectionNames(file.content);
  // The older layer goes first, so that a drop in pending_ also removes names that writing_ added.
  return pending_.SectionNames(writing_.SectionNames(std::move(names)));
}

bool IniProfile::Take(const IniChanges& changes) {
  {
    // Released before WritePending, which locks mutex_ itself.
    std::lock_guard lock(mutex_);
    if (filePath_.empty()) {
      ReportProblem({});
      return false;
    }
    pending_.Add(changes);
  }
  // The result covers earlier failed changes as well, since they go in the same replacement.
  if (!pacer_) return WritePending();
  pacer_->Wake();
  return true;
}

bool IniProfile::WritePending() {
  // Taken before looking at pending_: a caller whose change is in another thread's batch waits
  // here, then finds it written or back in pending_ to try again.
  std::lock_guard writing(writeMutex_);
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return true;
    // Moved under one hold of mutex_, so no read finds the changes in neither layer.
    writing_ = std::move(pending_);
    pending_ = {};
  }
  // Only this thread changes writing_ now (writeMutex_), so it is read without mutex_.
  const std::string problem =
      ReplaceProfileFile(filePath_, [this](const std::string& content) { return writing_.ApplyTo(content); });
  if (problem.empty()) ++replacements_;
  std::lock_guard lock(mutex_);
  if (!problem.empty()) {
    // Kept for the next write, under what was taken meanwhile.
    ReportProblem(problem);
    // The failed batch is older, so pending_ goes on top: with 3 in writing_ and 5 in pending_ for
    // one entry, 5 is kept.
    writing_.Add(pending_);
    pending_ = std::move(writing_);
  }
  // Cleared only now, when the file holds the batch or pending_ has it back.
  writing_ = {};
  return problem.empty();
}
