#pragma once
// A command from a command source (the UDP receiver, MQTT): a colour, a speed or
// a message, each in the type the board keeps it in. A source makes the command
// from what it received; the board applies it as it is.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

struct ColorCommand {
  int32_t colorIndex = 0;  // any value can arrive; the board draws 0 to 6
  friend bool operator==(const ColorCommand&, const ColorCommand&) = default;
};

struct SpeedCommand {
  uint16_t speed = 0;
  // The speed the board keeps for a number: its low 16 bits. The one place
  // where a speed is narrowed.
  static uint16_t FromNumber(int32_t number) {
    return static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFFu);
  }
  friend bool operator==(const SpeedCommand&, const SpeedCommand&) = default;
};

struct MessageCommand {
  std::string message;  // Shift-JIS bytes as they came
  friend bool operator==(const MessageCommand&, const MessageCommand&) = default;
};

using RemoteCommand = std::variant<ColorCommand, SpeedCommand, MessageCommand>;

// Where a command source hands each command it takes. Called on the source's
// own thread; may block until the command is applied.
using CommandSink = std::function<void(const RemoteCommand&)>;
