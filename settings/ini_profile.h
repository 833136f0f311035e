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
// Reading: every operation reads the file afresh, under what is taken and not
// yet written (below), which reads as written. A missing, unreadable or
// malformed entry gives the default; each entry is read on its own, so one odd
// value spoils no other. An integer entry must be decimal text from
// -2147483648 to 4294967295; values above 2147483647 wrap to 32 bits, as a
// stored 32-bit word would. A string entry must be text that converts to code
// page 932, or bytes; a list (unquoted commas, as in "a, b" typed by hand) is
// its items joined by ", ". Strings end at their first NUL byte, when reading
// and when writing.
//
// Writing changes the entry's own line and leaves every other byte of the file
// as it was: the user's notes, sections and odd values stay. A write is taken,
// and then written with everything taken before that is not in the file yet:
// a change that could not be written (no space, a read-only folder or file
// system, a file where a folder should be) is not lost, but goes with the next
// write that lands, so the file ends up with the whole state taken. Any
// failure leaves the file byte for byte as it was. Nothing is written before
// the first write; construction and reads leave the disk alone. The file
// system side, and which files are neither read nor replaced:
// ini_profile_file.h.
//
// Unpaced (the default), each write replaces the file before it returns, and
// returns true when that replacement landed. Paced (WritePace, write_pacer.h),
// a write returns at once, true when it is taken, and a thread of the profile
// replaces the file at the pace, retrying a failed write with or without a new
// change; whatever is still pending when the profile goes is written then.
//
// Problems are reported through the reporter, one line per cause, once: the
// board runs on its values in memory. Writes replace the file one at a time.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "board/report_sink.h"
#include "settings/ini_changes.h"
#include "settings/ini_profile_text.h"
#include "settings/profile.h"
#include "settings/write_pacer.h"

class IniProfile : public Profile {
 public:
  // filePath: the INI file, as bytes. An empty path is a profile that cannot be
  // opened: every read gives the default, every write fails. report: where
  // problems go, one line each, without a line end; standard error by default.
  // pace: how writes reach the file; unpaced by default.
  explicit IniProfile(std::string filePath, ReportSink report = {}, WritePace pace = {});
  // Paced, ends the pacing first (StopPacing).
  ~IniProfile() override;
  IniProfile(const IniProfile&) = delete;
  IniProfile& operator=(const IniProfile&) = delete;

  // Replaces the file now with everything taken and not yet in it, on the
  // caller's thread. True when that landed, or nothing was pending.
  bool WritePending();
  // Ends the pacing, as the program ends: a write under way finishes, then
  // everything pending is written, and every later write is written at once.
  // True when nothing is left pending; else the changes left are said to be
  // lost. Only while no other thread writes.
  bool StopPacing();
  // How many replacements of the file landed since construction: what a storm
  // of changes cost the disk.
  int replacements() const { return replacements_.load(); }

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
  void ReportNote(const std::string& note) override;

  const std::string& filePath() const { return filePath_; }

 private:
  // The entry's undecoded value; nullopt when missing. *unreadable: the file
  // was not read.
  std::optional<std::string> ReadRaw(std::string_view section, std::string_view entry,
                                     bool* unreadable);
  // The entry's value; nullopt when missing. *unreadable: the file was not read.
  std::optional<IniValue> Read(std::string_view section, std::string_view entry,
                               bool* unreadable);
  // What pending_, then writing_, say of an entry. Needs mutex_.
  IniChanges::Found FindTaken(std::string_view section, std::string_view entry) const;
  // Takes each (entry, encoded value) of section and writes them.
  bool Write(std::string_view section,
             const std::vector<std::pair<std::string_view, std::string>>& encoded);
  // Takes changes, after those taken before, and writes what is pending.
  bool Take(const IniChanges& changes);
  // Reports a problem of ini_profile_file.h once; "" is a profile without a location.
  void ReportProblem(const std::string& problem);

  // Constant after construction.
  const std::string filePath_;
  const ReportSink report_;

  // Writes replace the file one at a time, each with everything pending then.
  std::mutex writeMutex_;
  // Held for the whole of each read, and to take a change or hand it to a write.
  std::mutex mutex_;
  std::set<std::string> reported_;   // guarded by mutex_
  IniChanges pending_;               // guarded by mutex_: taken, not yet being written
  IniChanges writing_;               // being written: changed with both mutexes held, read with either
  std::atomic<int> replacements_{0};
  // Paced only, until StopPacing; last, so that it goes first. Set before any
  // write; reset only by StopPacing, when no other thread may write.
  std::unique_ptr<WritePacer> pacer_;
};
