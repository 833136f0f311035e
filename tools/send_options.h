#pragma once
// The command line of ledboard-send, read into what to send and where.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// kPreview sends nothing: it shows the message as the board would lay it out.
enum class SendCommand { kColor, kSpeed, kMessage, kPreview };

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
  SendCommand command = SendCommand::kColor;
  std::string value;       // the number as written, or the message ("-": standard input)
};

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
