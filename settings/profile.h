#pragma once
// The per-user profile: integers and Shift-JIS strings in named sections.
// Every operation stands alone; a read of a missing or malformed entry gives
// the default, and a write is on disk when it returns true.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "board/board_store.h"

// What a read found of one entry.
enum class EntryState {
  kMissing,     // no such entry in a profile that was read (or no profile yet)
  kRead,        // the entry's value
  kUnreadable,  // the entry, or the whole profile, could not be read
};

struct StringEntry {
  EntryState state = EntryState::kMissing;
  std::string value;  // the stored text when state is kRead, else empty
};

// One entry's new value, for writing several entries of a section together.
struct ProfileEntryWrite {
  std::string_view entry;
  std::variant<int32_t, std::string> value;
};

// The entries of one section, for replacing several sections together.
struct SectionWrite {
  std::string section;
  std::vector<ProfileEntryWrite> entries;
};

// Whether name is prefix followed by decimal digits ("Playlist3").
bool IsNumberedSection(std::string_view name, std::string_view prefix);

// A profile is the board's store: the board's settings and their entries are
// settings/settings_store.cpp's.
class Profile : public BoardStore {
 public:

  virtual int32_t GetProfileInt(std::string_view section, std::string_view entry,
                                int32_t defaultValue) = 0;
  virtual std::string GetProfileString(std::string_view section, std::string_view entry,
                                       const std::string& defaultValue) = 0;
  virtual bool WriteProfileInt(std::string_view section, std::string_view entry,
                               int32_t value) = 0;
  virtual bool WriteProfileString(std::string_view section, std::string_view entry,
                                  const std::string& value) = 0;

  // A string read that tells a missing entry from one that could not be read,
  // for entries where the two must mean different things. This form asks
  // GetProfileString with two different defaults: a profile that gives its
  // default for both has no value (it is taken as missing).
  virtual StringEntry ReadProfileString(std::string_view section, std::string_view entry);

  // A string entry that holds UTF-8 text for other programs (a topic, a user
  // name, a path) rather than a string of the board: as the text it is, not
  // through code page 932, so that every character stays as written.
  // kUnreadable when the profile cannot be read or the value is not UTF-8
  // text. This form converts ReadProfileString's code page 932 to UTF-8.
  virtual StringEntry ReadProfileText(std::string_view section, std::string_view entry);

  // Writes several entries of one section; true when all reached the profile.
  // This form writes them one by one, in order; a profile kept in a file may
  // write them in one replacement, so that a kill never leaves some of them new.
  virtual bool WriteProfileEntries(std::string_view section,
                                   const std::vector<ProfileEntryWrite>& entries);

  // The names of the profile's sections; this form knows of none.
  virtual std::vector<std::string> SectionNames() { return {}; }
  // Drops every section named prefix followed by a number ("Playlist1",
  // "Playlist12") and writes sections; true when all reached the profile. A
  // profile kept in a file does it in one replacement; this form can drop
  // nothing and writes the sections one by one.
  virtual bool ReplaceSections(std::string_view prefix, const std::vector<SectionWrite>& sections);

  // The board's settings (settings/settings_store.cpp).
  BoardSettings LoadBoardSettings() final;
  void SaveFont(const LOGFONT& font) final;
  void SaveMessage(const std::string& message) final;
  void SaveSpeed(uint16_t speed) final;
  void SaveColor(int32_t colorIndex) final;
  void SaveLit(bool lit) final;
  void SavePlaylist(const Playlist& playlist) final;  // settings/signage_entries.cpp
  void SaveChange(const BoardSettingsChange& change) final;
  void SavePort(int32_t port) final;
};
