#pragma once
// What the board shows, as it announces it to its observers after every change.

#include <cstdint>
#include <functional>
#include <string>

struct BoardView {
  std::string message;  // Shift-JIS bytes, as the board holds them
  int32_t color = 0;
  uint16_t speed = 0;
  bool paused = false;
  bool lit = true;  // false: dark, every LED unlit
  int32_t brightness = 100;  // of the lit LEDs, 1 to 100 %

  friend bool operator==(const BoardView&, const BoardView&) = default;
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
