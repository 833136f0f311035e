#pragma once
// The per-user profile as an INI file, through QSettings (Qt Core only).
//
// Sections are INI groups ("[Font32]", "[Data]") and entries keep their names.
// Integers are written in decimal. Strings, Shift-JIS bytes in the program,
// are written as UTF-8 text; a byte string that has no exact Unicode form (not
// valid code page 932, or a code that would not convert back to the same
// bytes) is written as @ByteArray(...) and comes back byte for byte.
//
// Reading: a missing, unreadable or malformed entry gives the default, and so
// does every entry of a file that is not UTF-8 (QSettings would replace or drop
// its odd bytes without telling, and so hand back altered values). An
// integer entry must be decimal text from -2147483648 to 4294967295; values
// above 2147483647 wrap to 32 bits, as a stored 32-bit word would. A string
// entry must be text that converts to code page 932, or a byte array; a value
// that QSettings reads as a list (unquoted commas, as in "a, b" typed by hand)
// is its items joined by ", ". Strings end at their first NUL byte, when
// reading and when writing.
//
// Writing: each write is on disk when the call returns (QSettings writes a
// temporary file, syncs it and renames it over the profile, under a lock
// file), and creates the file and its folder on the first write. Nothing is
// written before the first write; construction and reads leave the disk alone.
// A write over a damaged file rewrites it as clean UTF-8 with the entries that
// QSettings could make out in it. The lock file and temporary copy that a killed
// writer left behind are removed before the write instead of being waited for
// (abandoned_write.h).
//
// Every operation opens its own QSettings object, so a failed or malformed
// read cannot colour the status of a later write, and no QSettings object is
// shared between threads. One mutex serialises the operations.

#include <functional>
#include <mutex>
#include <string>

#include <QString>
#include <QVariant>

#include "settings/profile.h"

class IniProfile : public Profile {
 public:
  // filePath: the INI file, in the file system's encoding. An empty path is a
  // profile that cannot be opened: every read gives the default, every write fails.
  using Reporter = std::function<void(const std::string&)>;
  explicit IniProfile(std::string filePath, Reporter report = {});

  int32_t GetProfileInt(std::string_view section, std::string_view entry,
                        int32_t defaultValue) override;
  std::string GetProfileString(std::string_view section, std::string_view entry,
                               const std::string& defaultValue) override;
  bool WriteProfileInt(std::string_view section, std::string_view entry, int32_t value) override;
  bool WriteProfileString(std::string_view section, std::string_view entry,
                          const std::string& value) override;

  const std::string& filePath() const { return filePath_; }

 private:
  bool Write(const QString& key, const QVariant& value);

  // Constant after construction.
  const std::string filePath_;
  const QString qtFilePath_;

  std::mutex mutex_;  // held for the whole of each operation
};
