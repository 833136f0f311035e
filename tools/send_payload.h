#pragma once
// The datagram that ledboard-send sends: a tag and its value, the message
// converted to code page 932 and held to what one datagram carries.

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/send_options.h"

struct Payload {
  bool ok = false;
  std::string datagram;  // when ok
  std::string error;     // else why the command cannot be sent
};

// The datagram for options. message is the message's bytes as read (the TEXT
// argument or standard input's contents); unused for color and speed.
Payload BuildPayload(const SendOptions& options, std::string_view message);

// A message read from standard input as text: CR LF becomes LF, and one final
// line break (as echo and editors add) is dropped.
std::string TextFromStandardInput(std::string bytes);

// The longest prefix of Shift-JIS bytes that fits limit without splitting a
// double-byte character.
std::string_view CutAtCharacter(std::string_view bytes, size_t limit);
