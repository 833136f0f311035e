#pragma once
// A command from a command source (the UDP receiver, MQTT): a colour, a speed or
// a message, as the board applies it.

#include <cstdint>
#include <functional>
#include <string>

struct RemoteCommand {
  enum class Kind { kNone, kColor, kSpeed, kComment };
  Kind kind = Kind::kNone;
  int32_t value = 0;  // kColor: the colour index; kSpeed: already cut to 16 bits
  std::string text;   // kComment: the new message, Shift-JIS bytes as they came

  friend bool operator==(const RemoteCommand&, const RemoteCommand&) = default;
};

// Where a command source hands each command it takes. Called on the source's
// own thread; may block until the command is applied.
using CommandSink = std::function<void(const RemoteCommand&)>;

// The speed the board keeps for a number: its low 16 bits.
inline uint16_t SpeedFromValue(int32_t value) {
  return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}
