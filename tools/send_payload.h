#pragma once
// The datagram that ledboard-send sends: a tag and its value, the message
// converted to code page 932 and held to what one datagram carries.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tools/send_options.h"

struct Payload {
  bool ok = false;
  std::string datagram;  // when ok
  std::string error;     // else why the command cannot be sent
};

// The datagram for options. message is the message's bytes as read (the TEXT
// argument or standard input's contents); unused for color and speed. For
// preview it is the datagram that message would send.
Payload BuildPayload(const SendOptions& options, std::string_view message);

// What --mqtt publishes for options: a command level under the base topic
// ("color", "speed", "message", or "command" for --raw and for an empty
// message, which on "message" would only delete the retained one) and its payload, after
// the same checks as the datagram. A message goes as UTF-8 text, the board
// converting it; --truncate cuts it where the datagram would be cut. pause,
// resume, off, on and brightness go to "set" as a JSON object, never retained:
// a switch from afar is an act of the moment, not a standing value.
// (notify and playlist: signage_publish.h; forget: discovery_removal.h.)
struct MqttPublish {
  bool ok = false;
  std::string level;    // when ok
  std::string payload;  // when ok
  bool retainable = true;  // false: published without retain whatever --no-retain says
  std::string error;    // else why the command cannot be sent
};
MqttPublish BuildMqttPublish(const SendOptions& options, std::string_view message);

// UTF-8 text as code page 932 bytes; nullopt when it has none, and then error
// names the first character that fails, e.g. "U+1F600 '😀' has no code page 932 form".
std::optional<std::string> ToCp932(std::string_view utf8, std::string& error);

// A message read from standard input as text: CR LF becomes LF, and one final
// line break (as echo and editors add) is dropped.
std::string TextFromStandardInput(std::string bytes);

// The longest prefix of Shift-JIS bytes that fits limit without splitting a
// double-byte character.
std::string_view CutAtCharacter(std::string_view bytes, size_t limit);
