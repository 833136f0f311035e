#pragma once
// What the board's 48 x 32 LEDs show at one moment, as a watcher outside the
// window draws it (the web page's live picture), and the observer of the steps
// after which it is taken.

#include <array>
#include <cstdint>
#include <functional>

struct LedPicture {
  static constexpr int kColumns = 48;
  // The lit LEDs, column 0 leftmost: bit 31 is row 0 (top), bit 0 row 31. All
  // clear on a dark board, and when the colour index names no colour.
  std::array<uint32_t, kColumns> columns{};
  int32_t color = 0;         // the colour index shown, as the board holds it
  int32_t brightness = 100;  // of the lit LEDs, 1 to 100 %
  bool lit = true;           // false: dark

  friend bool operator==(const LedPicture&, const LedPicture&) = default;
};

// Called on the board's owner thread after every scroll step. It must not
// change the board.
using StepObserver = std::function<void()>;
