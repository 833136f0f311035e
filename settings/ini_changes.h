#pragma once
// Writes of an INI profile that are taken but not yet in its file, kept in the
// least form that makes the same file: the newest value of each entry, in the
// order the entries were first set, and the numbered sections dropped before
// them. The next replacement of the file applies them to its text as it then
// is, so that hand edits made meanwhile stay; reads look here first, so that
// what is taken reads as written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniChanges {
 public:
  // section/key gets the encoded value.
  void Set(std::string_view section, std::string_view key, std::string_view encodedValue);
  // Drops every section named prefix followed by a number, with what is set in them here.
  void DropNumbered(std::string_view prefix);
  // Takes newer's changes after these.
  void Add(const IniChanges& newer);
  bool empty() const { return entries_.empty() && droppedPrefixes_.empty(); }

  // The INI text with the changes made, in one pass of each.
  std::string ApplyTo(std::string_view text) const;

  // What a read of section/key finds here.
  struct Found {
    enum class Kind {
      kUntouched,  // nothing here: the file's entry counts
      kMissing,    // its section is dropped
      kValue,      // value holds the encoded value
    };
    Kind kind = Kind::kUntouched;
    std::string_view value;
  };
  Found Find(std::string_view section, std::string_view key) const;
  // The names of the sections of a text that has fileNames, once the changes are made.
  std::vector<std::string> SectionNames(std::vector<std::string> fileNames) const;

 private:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };
  bool Dropped(std::string_view section) const;

  std::vector<std::string> droppedPrefixes_;  // each once, applied before the entries
  std::vector<Entry> entries_;                // each entry once, in the order first set
};
