#include "tools/send_payload.h"

#include <cstdint>

#include "board/sjis.h"
#include "remote/datagram.h"
#include "tools/cp932_encoder.h"

namespace {

Payload Failure(std::string error) {
  Payload p;
  p.error = std::move(error);
  return p;
}

Payload Datagram(std::string_view tag, std::string_view value) {
  Payload p;
  p.ok = true;
  p.datagram.reserve(tag.size() + value.size());
  p.datagram.append(tag).append(value);
  return p;
}

}  // namespace

std::string_view CutAtCharacter(std::string_view bytes, size_t limit) {
  size_t end = 0;
  while (end < bytes.size()) {
    const size_t length =
        IsSjisLeadByte(static_cast<uint8_t>(bytes[end])) && end + 1 < bytes.size() ? 2 : 1;
    if (end + length > limit) break;
    end += length;
  }
  return bytes.substr(0, end);
}

std::string TextFromStandardInput(std::string bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

Payload BuildPayload(const SendOptions& options, std::string_view message) {
  switch (options.command) {
    case SendCommand::kColor:
    case SendCommand::kSpeed: {
      const std::string_view tag = options.command == SendCommand::kColor ? kColorTag : kSpeedTag;
      if (options.value.size() > kMaxValueLength) return Failure("the number is too long for a datagram");
      return Datagram(tag, options.value);
    }
    case SendCommand::kMessage:
      break;
  }
  std::string bytes;
  if (options.raw) {
    bytes = message;
  } else {
    Cp932Encoding encoded = EncodeCp932(message);
    if (!encoded.ok) return Failure(encoded.error);
    bytes = std::move(encoded.bytes);
    // The board's text ends at a NUL byte; the rest would be lost silently.
    if (bytes.find('\0') != std::string::npos) {
      return Failure("the message holds a NUL character, where the board would end it");
    }
  }
  if (bytes.size() > kMaxValueLength) {
    if (!options.truncate) {
      return Failure("the message is " + std::to_string(bytes.size()) +
                     " bytes in code page 932; a datagram holds at most " +
                     std::to_string(kMaxValueLength) + " (--truncate cuts it)");
    }
    return Datagram(kCommentTag, CutAtCharacter(bytes, kMaxValueLength));
  }
  return Datagram(kCommentTag, bytes);
}
