#pragma once
// What the board shows, as it announces it to its observers after every change.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What the board scrolls now: its standing message, a notification or an
// entry of the playlist.
enum class ShowingKind { kMessage, kNotification, kPlaylist };

struct BoardView {
  std::string message;  // Shift-JIS bytes, as the board holds them
  int32_t color = 0;
  uint16_t speed = 0;
  bool paused = false;
  bool lit = true;  // false: dark, every LED unlit
  int32_t brightness = 100;  // of the lit LEDs, 1 to 100 %
  ShowingKind showing = ShowingKind::kMessage;
  int notificationsWaiting = 0;  // behind the one shown
  int playlistEntries = 0;
  bool scheduled = false;  // opening hours switch the board dark and lit

  friend bool operator==(const BoardView&, const BoardView&) = default;
};

// One pass of what the board shows came to its end: the text left the board.
struct PassDone {
  ShowingKind kind = ShowingKind::kMessage;
  std::string message;  // Shift-JIS bytes
  int passes = 0;       // passes of this showing done so far, this one included
  std::optional<int> of;     // the passes it is shown for, when that is known
  std::optional<int> index;  // the playlist entry's place, from 1
  friend bool operator==(const PassDone&, const PassDone&) = default;
};

// Where a change came from.
enum class ChangeSource {
  kRemote,    // a command source (the UDP receiver, MQTT)
  kDialog,    // the settings dialog's OK
  kOperator,  // a left click paused or resumed the board
};

// Called on the owner thread with the new state after every change. It must
// not change the board.
using BoardObserver = std::function<void(const BoardView& view, ChangeSource source)>;

// Called on the owner thread at the end of every pass. It must not change the board.
using PassObserver = std::function<void(const PassDone& pass)>;
