#pragma once
// A command from a command source (the UDP receiver, MQTT): a colour, a speed or
// a message, each in the type the board keeps it in. A source makes the command
// from what it received; the board applies it as it is.

#include <cstdint>
#include <functional>
#include <optional>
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

// Several settings at once (MQTT's <topic>/set): what is given is applied in
// one step, with one write of the store and one announcement of the state.
// paused false is a resume, refused while the settings dialog is open; lit
// false switches the board dark.
struct BoardSetCommand {
  std::optional<std::string> message{};
  std::optional<int32_t> colorIndex{};
  std::optional<uint16_t> speed{};
  std::optional<bool> paused{};
  std::optional<bool> lit{};
  std::optional<int32_t> brightness{};  // 1 to 100 %
  friend bool operator==(const BoardSetCommand&, const BoardSetCommand&) = default;
};

using RemoteCommand = std::variant<ColorCommand, SpeedCommand, MessageCommand, BoardSetCommand>;

// Where a command source hands each command it takes. Called on the source's
// own thread; may block until the command is applied.
using CommandSink = std::function<void(const RemoteCommand&)>;
