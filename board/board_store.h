#pragma once
// Where the board keeps its settings between runs: everything is read once at
// start, and each setting is handed over when it changes, on the owner thread.
// The profile (settings/profile.h) implements it, and holds the entries'
// names; in the program it paces its writes and keeps what it could not write
// (settings/ini_profile.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/log_font.h"
#include "board/schedule.h"
#include "board/signage.h"

// Everything the board reads at its start. A stored value keeps as many low
// bits as its field has.
struct BoardSettings {
  LOGFONT logFont;
  std::string comment;  // Shift-JIS bytes, bare LF line breaks
  uint16_t speed = 0;
  int32_t colorIndex = 0;
  int32_t port = 0;
  bool lit = true;  // false: the board was switched dark
  int32_t brightness = 100;  // of the lit LEDs, 1 to 100 %
  Playlist playlist;
  std::optional<Schedule> schedule;  // none: no opening hours, dark and lit only by hand
  std::vector<std::string> problems;  // entries of the playlist or schedule that were left out, and why
};

// The settings of one command that sets several at once: each that is given.
struct BoardSettingsChange {
  std::optional<std::string> comment;
  std::optional<uint16_t> speed;
  std::optional<int32_t> colorIndex;
  std::optional<bool> lit;
  std::optional<int32_t> brightness;
};

class BoardStore {
 public:
  virtual ~BoardStore() = default;
  virtual BoardSettings LoadBoardSettings() = 0;
  virtual void SaveFont(const LOGFONT& font) = 0;
  virtual void SaveMessage(const std::string& message) = 0;
  virtual void SaveSpeed(uint16_t speed) = 0;
  virtual void SaveColor(int32_t colorIndex) = 0;
  virtual void SavePort(int32_t port) = 0;
  virtual void SaveLit(bool lit) = 0;
  // Replaces the whole playlist in one write of the store.
  virtual void SavePlaylist(const Playlist& playlist) = 0;
  // Writes what change gives in one write of the store.
  virtual void SaveChange(const BoardSettingsChange& change) = 0;
};
