#include "tools/send_payload.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "board/codepage.h"
#include "board/sjis.h"
#include "remote/datagram.h"

namespace {

Payload Failure(std::string error) {
  Payload p;
  p.error = std::move(error);
  return p;
}

// The UTF-8 length of a character from its code.
size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Why utf8 cannot become code page 932, naming the first place where it fails.
std::string EncodingError(std::string_view utf8, const Cp932EncodeError& at) {
  char text[80];
  if (at.character == 0) {
    std::snprintf(text, sizeof text, "the text is not valid UTF-8 at byte %zu", at.offset + 1);
    return text;
  }
  const char32_t c = at.character;
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  std::string error = text;
  // A control character would not show; the code alone names it.
  if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
    error += " '" + std::string(utf8.substr(at.offset, Utf8Length(c))) + "'";
  }
  return error + " has no code page 932 form";
}

Payload Datagram(std::string_view tag, std::string_view value) {
  Payload p;
  p.ok = true;
  p.datagram.reserve(tag.size() + value.size());
  p.datagram.append(tag).append(value);
  return p;
}

// The <topic>/set object of pause, resume, off, on and brightness; nullopt for
// the other commands.
std::optional<std::string> SetJson(const SendOptions& options) {
  switch (options.command) {
    case SendCommand::kPause:
      return R"({"paused":true})";
    case SendCommand::kResume:
      return R"({"paused":false})";
    case SendCommand::kOff:
      return R"({"on":false})";
    case SendCommand::kOn:
      return R"({"on":true})";
    case SendCommand::kBrightness: {
      // Checked as 1 to 100 with the arguments; written as a plain JSON number
      // whatever the sign or leading zeros it was given with.
      std::string_view digits = options.value;
      if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
      int value = 0;
      for (char c : digits) value = value * 10 + (c - '0');
      return "{\"brightness\":" + std::to_string(value) + "}";
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> ToCp932(std::string_view utf8, std::string& error) {
  Cp932EncodeError at;
  std::optional<std::string> bytes = Utf8ToCp932(utf8, &at);
  if (!bytes) error = EncodingError(utf8, at);
  return bytes;
}

std::string_view CutAtCharacter(std::string_view bytes, size_t limit) {
  // A lone lead byte at the end is sent as it is: the board drops it itself.
  return SjisWholeCharacters(bytes, limit, LoneLeadByte::kKeep);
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
    default:  // message, and what message would send: preview, notify
      break;
  }
  std::string bytes;
  if (options.raw) {
    bytes = message;
  } else {
    std::string error;
    std::optional<std::string> encoded = ToCp932(message, error);
    if (!encoded) return Failure(error);
    bytes = std::move(*encoded);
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

MqttPublish BuildMqttPublish(const SendOptions& options, std::string_view message) {
  MqttPublish publish;
  if (const std::optional<std::string> set = SetJson(options)) {
    publish.ok = true;
    publish.level = "set";
    publish.payload = *set;
    publish.retainable = false;
    return publish;
  }
  const Payload datagram = BuildPayload(options, message);
  if (!datagram.ok) {
    publish.error = datagram.error;
    return publish;
  }
  const std::string value = datagram.datagram.substr(kTagLength);
  publish.ok = true;
  switch (options.command) {
    case SendCommand::kColor:
      publish.level = "color";
      publish.payload = value;
      return publish;
    case SendCommand::kSpeed:
      publish.level = "speed";
      publish.payload = value;
      return publish;
    default:
      break;
  }
  // An empty payload on <topic>/message would delete the retained message and
  // change no board: the empty message goes as the datagram it is instead.
  if (options.raw || value.empty()) {
    // Bytes as given, which need not be text: the board reads them as a datagram.
    publish.level = "command";
    publish.payload = datagram.datagram;
    return publish;
  }
  // value converted from UTF-8 (and cut at a character), so it converts back.
  publish.level = "message";
  publish.payload = Cp932ToUtf8(value).value_or(std::string(message));
  return publish;
}
