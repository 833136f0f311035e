#pragma once
// The command line of ledboard-send, read into what to send and where.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// kPreview sends nothing: it shows the message as the board would lay it out.
// From kPause on, the commands exist only over MQTT: pause, resume, off, on and
// brightness go to <topic>/set, notify to <topic>/notify, playlist to
// <topic>/playlist; forget removes the board's Home Assistant configurations.
enum class SendCommand {
  kColor, kSpeed, kMessage, kPreview,
  kPause, kResume, kOff, kOn, kBrightness, kNotify, kPlaylist, kForget
};

// What preview shows: TEXT as the standing message, TEXT as a notification
// (--notify), or the entries of the playlist FILE (--playlist).
enum class PreviewOf { kMessage, kNotification, kPlaylist };

struct SendOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 8500;
  bool broadcast = false;  // to every board on the local network segments
  bool raw = false;        // message bytes go out as given, unconverted
  bool truncate = false;   // a message too long for a datagram is cut instead of refused
  std::optional<std::string> font;  // preview: face name (UTF-8) instead of the profile's
  std::optional<int32_t> color;     // preview: colour index 0 to 6 instead of the profile's
  // --mqtt: publish to the board's topics on this broker instead of sending a datagram.
  std::optional<std::string> mqttUrl;
  std::string topic;         // the board's (or a group's) base topic; empty: ledboard/<this host>
  bool retain = true;        // a board that connects later still takes the command
  std::string user;          // broker login, with the password in passwordFile
  std::string passwordFile;
  std::string cafile;        // for mqtts://: the CA that signed the broker's certificate
  // notify and preview --notify: how long the notification shows, in passes
  // (1 to 100) or seconds (1 to 86400); neither: one pass.
  std::optional<int> passes;
  std::optional<int> seconds;
  std::optional<uint16_t> speed;  // notify: its step delay; preview: instead of the profile's
  PreviewOf previewOf = PreviewOf::kMessage;
  std::optional<int> entry;       // preview --playlist: only this entry (from 1)
  // forget: the board's client id and discovery prefix instead of what its profile gives.
  std::optional<std::string> clientId;
  std::optional<std::string> discoveryPrefix;
  SendCommand command = SendCommand::kColor;
  // The number as written, the message or notification ("-": standard input),
  // or the playlist file's name.
  std::string value;
};

// Whether command publishes only over MQTT (it has no datagram).
bool IsMqttOnly(SendCommand command);

struct ParsedArguments {
  enum class Action { kSend, kHelp, kUsageError };
  Action action = Action::kUsageError;
  SendOptions options;
  std::string error;  // for kUsageError: what is wrong, as one sentence
};

// Reads the arguments that follow the program name.
ParsedArguments ParseSendArguments(const std::vector<std::string>& args);

// A host made of digits and dots only, or one that the name lookup would read
// as a number all the same (hexadecimal parts), is an address, never a name to
// look up: ParseDottedQuad gives it when it is four decimal parts 0 to 255
// without leading zeros, and nullopt otherwise (such a host is refused).
bool IsAddressForm(const std::string& host);
std::optional<in_addr> ParseDottedQuad(const std::string& host);

// The text that --help prints.
std::string SendUsage();
