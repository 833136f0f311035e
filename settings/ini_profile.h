#pragma once
// The per-user profile as an INI file that a person can read and edit.
//
// Sections are INI groups ("[Font32]", "[Data]") and entries keep their names.
// Integers are written in decimal. Strings, Shift-JIS bytes in the program,
// are written as UTF-8 text; a byte string that has no exact Unicode form (not
// valid code page 932, or a code that would not convert back to the same
// bytes) is written as @ByteArray(...) and comes back byte for byte. The lines,
// the value syntax and how each entry is decoded: ini_profile_text.h.
//
// Reading: every operation reads the file afresh. A missing, unreadable or
// malformed entry gives the default; each entry is read on its own, so one odd
// value spoils no other. An integer entry must be decimal text from
// -2147483648 to 4294967295; values above 2147483647 wrap to 32 bits, as a
// stored 32-bit word would. A string entry must be text that converts to code
// page 932, or bytes; a list (unquoted commas, as in "a, b" typed by hand) is
// its items joined by ", ". Strings end at their first NUL byte, when reading
// and when writing.
//
// Writing changes the entry's own line and leaves every other byte of the file
// as it was: the user's notes, sections and odd values stay. Each write is on
// disk when the call returns true; any failure (no space, a read-only folder or
// file system, a file where a folder should be) leaves the file byte for byte
// as it was and returns false. Nothing is written before the first write;
// construction and reads leave the disk alone. The file system side, and which
// files are neither read nor replaced: ini_profile_file.h.
//
// Problems are reported through the reporter, one line per cause, once: the
// board runs on its values in memory. One mutex serialises the operations.

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "board/report_sink.h"
#include "settings/ini_profile_text.h"
#include "settings/profile.h"

class IniProfile : public Profile {
 public:
  // filePath: the INI file, as bytes. An empty path is a profile that cannot be
  // opened: every read gives the default, every write fails. report: where
  // problems go, one line each, without a line end; standard error by default.
  explicit IniProfile(std::string filePath, ReportSink report = {});

  int32_t GetProfileInt(std::string_view section, std::string_view entry,
                        int32_t defaultValue) override;
  std::string GetProfileString(std::string_view section, std::string_view entry,
                               const std::string& defaultValue) override;
  bool WriteProfileInt(std::string_view section, std::string_view entry, int32_t value) override;
  bool WriteProfileString(std::string_view section, std::string_view entry,
                          const std::string& value) override;
  // kUnreadable when the file is not read (ini_profile_file.h) or the entry's
  // value is not a string.
  StringEntry ReadProfileString(std::string_view section, std::string_view entry) override;
  // The value's own UTF-8 text (DecodeIniText, ini_profile_text.h), up to its
  // first NUL.
  StringEntry ReadProfileText(std::string_view section, std::string_view entry) override;
  // All entries in one replacement of the file: each entry's line changes as
  // its own write would change it, and a failure leaves the file as it was.
  bool WriteProfileEntries(std::string_view section,
                           const std::vector<ProfileEntryWrite>& entries) override;

  std::vector<std::string> SectionNames() override;
  // In one replacement of the file.
  bool ReplaceSections(std::string_view prefix, const std::vector<SectionWrite>& sections) override;

  const std::string& filePath() const { return filePath_; }

 private:
  // The entry's undecoded value; nullopt when missing. *unreadable: the file
  // was not read.
  std::optional<std::string> ReadRaw(std::string_view section, std::string_view entry,
                                     bool* unreadable);
  // The entry's value; nullopt when missing. *unreadable: the file was not read.
  std::optional<IniValue> Read(std::string_view section, std::string_view entry,
                               bool* unreadable);
  // Replaces the file with each (entry, encoded value) of section set.
  bool Write(std::string_view section,
             const std::vector<std::pair<std::string_view, std::string>>& encoded);
  // Replaces the file with what change makes of its text.
  bool Replace(const std::function<std::string(const std::string&)>& change);
  // Reports a problem of ini_profile_file.h once; "" is a profile without a location.
  void ReportProblem(const std::string& problem);

  // Constant after construction.
  const std::string filePath_;
  const ReportSink report_;

  std::mutex mutex_;                 // held for the whole of each operation
  std::set<std::string> reported_;   // guarded by mutex_
};
