/*
 * Turns the command line into a checked ParsedArguments: help, a usage error with its text, or
 * options ready to carry out. ParseSendArguments first walks the words from left to right,
 * checking each option's own value and gathering the rest as operands, then names the command and
 * tests which options may go together. The first problem found ends the parse. No message or
 * playlist is read and no host name is looked up here, so those can still fail in the code that
 * uses them. The sender calls the same address helpers, so both judge a host alike.
 */
#include "tools/send_options.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "remote/mqtt_settings.h"

namespace {

// One optional sign, then at least one ASCII digit: "+5" and "-0" pass, while "", "-", "5 " and
// "1e3" do not. IntegerValue reads s[0] without a check and relies on this having accepted the
// text.
bool IsInteger(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The value of an integer that IsInteger accepts, held to [-2^32, 2^32] so that
// a number of any length stays out of range instead of wrapping into it.
int64_t IntegerValue(std::string_view s) {
  const bool negative = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') s.remove_prefix(1);
  int64_t value = 0;
  for (char c : s) {
    value = value * 10 + (c - '0');
    // Stopping here also keeps the arithmetic from overflowing: value is at most 2^32 before a
    // step, so at most 42949672969 after it. The text 4294967301, which 32 bits would wrap to 5,
    // keeps its full value and fails the caller's range check.
    if (value > (int64_t{1} << 32)) break;
  }
  return negative ? -value : value;
}

// Takes a single character, so "+1" and "01" are refused here, while the color command, which goes
// through IsInteger and IntegerValue, reads both as 1.
std::optional<int32_t> ParseColorIndex(std::string_view s) {
  if (s.size() != 1 || s[0] < '0' || s[0] > '6') return std::nullopt;
  return s[0] - '0';
}

// The number s when it is an integer from low to high.
std::optional<int64_t> IntegerIn(const std::optional<std::string>& s, int64_t low, int64_t high) {
  // A missing value, text that is no integer and a number out of range all come back as nullopt,
  // so a caller needs one message for the three. The callers' casts to narrower types rely on
  // these bounds.
  if (!s || !IsInteger(*s)) return std::nullopt;
  const int64_t value = IntegerValue(*s);
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Ties a command word to its SendCommand; the word is matched exactly, case included.
struct NamedCommand {
  const char* name;
  SendCommand command;
};
constexpr NamedCommand kCommands[] = {
    {"color", SendCommand::kColor},       {"speed", SendCommand::kSpeed},
    {"message", SendCommand::kMessage},   {"preview", SendCommand::kPreview},
    {"pause", SendCommand::kPause},       {"resume", SendCommand::kResume},
    {"off", SendCommand::kOff},           {"on", SendCommand::kOn},
    {"brightness", SendCommand::kBrightness}, {"notify", SendCommand::kNotify},
    {"playlist", SendCommand::kPlaylist}, {"forget", SendCommand::kForget},
};
// The same words as in kCommands, written out for the error messages. A command added to the table
// must be added here by hand.
constexpr char kCommandList[] =
    "color, speed, message, preview, pause, resume, off, on, brightness, notify, playlist or forget";

// Only action and error are set. The options read so far are dropped, so a caller must look at
// action before it uses options.
ParsedArguments UsageError(std::string error) {
  ParsedArguments parsed;
  parsed.action = ParsedArguments::Action::kUsageError;
  parsed.error = std::move(error);
  return parsed;
}

}  // namespace

// Runs in two stages because options may stand before or after the command and in any order:
// whether --color is allowed, for example, is known only once the operands have named the command.
// The checks of combinations must therefore stay behind the loop. An option given again with
// another value keeps the last one.
ParsedArguments ParseSendArguments(const std::vector<std::string>& args) {
  SendOptions options;
  bool hostGiven = false;
  bool portGiven = false;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only "--name" words and -h are options, so that "-1" and "-" stay operands.
    if (optionsEnded || arg == "-" || arg.rfind("--", 0) != 0) {
      // Help wins over whatever follows it, but not over an error already found to its left.
      // Another word with a single dash, such as -x, is an operand even before "--".
      if (arg == "-h" && !optionsEnded) return ParsedArguments{ParsedArguments::Action::kHelp, {}, {}};
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      // Lets a text begin with two dashes: message -- --hello gets the operand "--hello". A second
      // "--" is itself an operand, since the test above catches it first.
      optionsEnded = true;
      continue;
    }
    // Only the first '=' splits the word, so --topic=a=b has the value "a=b". Without one, equals
    // is npos and substr takes the whole word.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    std::optional<std::string> inlineValue;
    if (equals != std::string::npos) inlineValue = arg.substr(equals + 1);
    // Moves i past the word it takes, so it may be called only once per option. The next word is
    // taken whatever it looks like: --font --raw asks for a face named "--raw". With --font= the
    // value is present but empty, and the next word is left alone.
    auto takeValue = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (name == "--help") {
      return ParsedArguments{ParsedArguments::Action::kHelp, {}, {}};
    } else if (name == "--host") {
      const std::optional<std::string> host = takeValue();
      if (!host || host->empty()) return UsageError("--host needs a host name or address");
      // Refuses at once what has the form of an address but is not a full dotted quad, such as
      // 1.2.3. A host name passes untested and is looked up when the datagram is about to be sent.
      if (IsAddressForm(*host) && !ParseDottedQuad(*host)) {
        return UsageError("--host " + *host +
                          " is not an IPv4 address: four decimal parts 0 to 255 without leading zeros");
      }
      options.host = *host;
      hostGiven = true;
    } else if (name == "--port") {
      const std::optional<std::string> port = takeValue();
      const std::optional<uint16_t> number = port ? ParsePortNumber(*port) : std::nullopt;
      if (!number) return UsageError("--port needs a port number from 1 to 65535");
      options.port = *number;
      portGiven = true;
    } else if (name == "--font") {
      const std::optional<std::string> font = takeValue();
      if (!font || font->empty()) return UsageError("--font needs a face name");
      options.font = *font;
    } else if (name == "--color") {
      const std::optional<std::string> color = takeValue();
      const std::optional<int32_t> index = color ? ParseColorIndex(*color) : std::nullopt;
      if (!index) return UsageError("--color needs a colour index from 0 to 6");
      options.color = *index;
    } else if (name == "--passes") {
      const std::optional<int64_t> n = IntegerIn(takeValue(), 1, 100);
      if (!n) return UsageError("--passes needs a number of passes from 1 to 100");
      options.passes = static_cast<int>(*n);
    } else if (name == "--seconds") {
      const std::optional<int64_t> n = IntegerIn(takeValue(), 1, 86400);
      if (!n) return UsageError("--seconds needs a number of seconds from 1 to 86400");
      options.seconds = static_cast<int>(*n);
    } else if (name == "--speed") {
      const std::optional<int64_t> n = IntegerIn(takeValue(), 0, 65535);
      if (!n) return UsageError("--speed needs a step delay from 0 to 65535");
      // 65535 is the largest uint16_t, so the cast loses nothing.
      options.speed = static_cast<uint16_t>(*n);
    } else if (name == "--entry") {
      const std::optional<int64_t> n = IntegerIn(takeValue(), 1, 100);
      if (!n) return UsageError("--entry needs an entry number from 1 to 100");
      // Whether the playlist has that many entries is known only once the preview has read the
      // file, and it is checked there.
      options.entry = static_cast<int>(*n);
    } else if (name == "--client-id") {
      const std::optional<std::string> id = takeValue();
      if (!id || id->empty()) return UsageError("--client-id needs the board's client id");
      options.clientId = *id;
    } else if (name == "--discovery-prefix") {
      const std::optional<std::string> prefix = takeValue();
      if (!prefix || prefix->empty()) return UsageError("--discovery-prefix needs a topic");
      // An empty result means that the topic can be used; other text completes the sentence "it
      // ...".
      if (const std::string problem = BaseTopicProblem(*prefix); !problem.empty()) {
        return UsageError("--discovery-prefix " + *prefix + " cannot be used: it " + problem);
      }
      options.discoveryPrefix = *prefix;
    } else if ((name == "--notify" || name == "--playlist") && inlineValue) {
      // This branch must come before the next one, which looks at the name alone and would drop
      // the value without a word.
      return UsageError(name + " takes no value (the TEXT or FILE follows preview)");
    } else if (name == "--notify" || name == "--playlist") {
      const PreviewOf of = name == "--notify" ? PreviewOf::kNotification : PreviewOf::kPlaylist;
      // kMessage stands for neither flag seen so far. Giving the same flag twice is therefore
      // fine, and two different ones fail in either order.
      if (options.previewOf != PreviewOf::kMessage && options.previewOf != of) {
        return UsageError("--notify and --playlist exclude each other");
      }
      options.previewOf = of;
    } else if (name == "--mqtt" || name == "--topic" || name == "--user" ||
               name == "--password-file" || name == "--cafile") {
      const std::optional<std::string> value = takeValue();
      // Refusing empty values here lets the later checks read an empty topic, user, passwordFile
      // or cafile as not given.
      if (!value || value->empty()) {
        return UsageError(name + (name == "--mqtt" ? " needs a broker URL (mqtt://host[:port] or mqtts://host[:port])"
                                  : name == "--topic" ? " needs a topic"
                                  : name == "--user"  ? " needs a user name"
                                                      : " needs a file name"));
      }
      if (name == "--mqtt") {
        // The parsed settings are thrown away and only the text is kept. SendOverMqtt parses it
        // again and dereferences the result without a test, so it depends on this check.
        if (const Result<MqttSettings> broker = ParseMqttUrl(*value); !broker) {
          // An '@' suggests a login inside the URL, so the message then names the options that
          // take one.
          const bool login = value->find('@') != std::string::npos;
          return UsageError("--mqtt: " + broker.reason() + (login ? " (--user and --password-file)" : ""));
        }
        options.mqttUrl = *value;
      } else if (name == "--topic") {
        if (const std::string problem = BaseTopicProblem(*value); !problem.empty()) {
          return UsageError("--topic " + *value + " cannot be used: it " + problem);
        }
        options.topic = *value;
      } else if (name == "--user") {
        options.user = *value;
      } else if (name == "--password-file") {
        options.passwordFile = *value;
      } else {
        options.cafile = *value;
      }
    } else if ((name == "--broadcast" || name == "--raw" || name == "--truncate" || name == "--no-retain") &&
               inlineValue) {
      // Must come before the flags' own branches, which would otherwise take --raw=no as --raw.
      return UsageError(name + " takes no value");
    } else if (name == "--broadcast") {
      options.broadcast = true;
    } else if (name == "--raw") {
      options.raw = true;
    } else if (name == "--truncate") {
      options.truncate = true;
    } else if (name == "--no-retain") {
      options.retain = false;
    } else {
      return UsageError("unknown option " + name);
    }
  }

  if (hostGiven && options.broadcast) return UsageError("--host and --broadcast exclude each other");
  // Works from the values alone, since the loop let none of these options through with an empty
  // value.
  const bool mqttOnly = !options.topic.empty() || !options.retain || !options.user.empty() ||
                        !options.passwordFile.empty() || !options.cafile.empty();
  if (options.mqttUrl) {
    if (hostGiven || portGiven || options.broadcast) {
      return UsageError("--mqtt publishes to a broker: --host, --port and --broadcast do not apply");
    }
    // The reverse is allowed: --user may stand without a password file.
    if (!options.passwordFile.empty() && options.user.empty()) {
      return UsageError("--password-file needs --user");
    }
    // rfind from position 0 is a test for a prefix. A CA certificate has a use only where the
    // connection runs over TLS.
    if (!options.cafile.empty() && options.mqttUrl->rfind("mqtts://", 0) != 0) {
      return UsageError("--cafile needs an mqtts:// broker URL");
    }
  } else if (mqttOnly) {
    return UsageError("--topic, --no-retain, --user, --password-file and --cafile apply to --mqtt only");
  }
  if (operands.empty()) return UsageError(std::string("no command given (") + kCommandList + ")");
  const std::string& command = operands[0];
  const NamedCommand* named = nullptr;
  // The names differ, so at most one entry matches. The pointer outlives the loop because it
  // refers into the constant table, not to a copy.
  for (const NamedCommand& c : kCommands) {
    if (command == c.name) named = &c;
  }
  if (named == nullptr) return UsageError("unknown command " + command + " (" + kCommandList + ")");
  options.command = named->command;
  const SendCommand c = options.command;
  const bool preview = c == SendCommand::kPreview;
  const bool text = c == SendCommand::kMessage || c == SendCommand::kNotify || preview;
  const bool number = c == SendCommand::kColor || c == SendCommand::kSpeed || c == SendCommand::kBrightness;
  const bool noOperand = c == SendCommand::kPause || c == SendCommand::kResume || c == SendCommand::kOff ||
                         c == SendCommand::kOn || c == SendCommand::kForget;
  if (noOperand) {
    // operands[0] is the command itself, so a size of 1 means no operand and a size of 2 means
    // one.
    if (operands.size() != 1) return UsageError(command + " takes no operand");
  } else if (operands.size() != 2) {
    const bool file = c == SendCommand::kPlaylist || (preview && options.previewOf == PreviewOf::kPlaylist);
    return UsageError(command + (file   ? " takes one FILE"
                                 : text ? " takes one TEXT (quote it, or - for standard input)"
                                        : " takes one number"));
  } else {
    // An empty TEXT counts as given, as in message "". A lone "-" is kept as it is; main puts
    // standard input in its place for the commands that take a text.
    options.value = operands[1];
  }
  if (number) {
    if (!IsInteger(options.value)) return UsageError(command + " needs an integer, not '" + options.value + "'");
    // The board keeps only what it can show: colours 0 to 6, and a speed of 16
    // bits that it would silently wrap.
    const int64_t value = IntegerValue(options.value);
    if (c == SendCommand::kColor && (value < 0 || value > 6)) {
      return UsageError("color needs a colour index from 0 to 6, not " + options.value);
    }
    // The comparison is made in 64 bits, before anything narrows the number: 65536, which 16 bits
    // would turn into 0, is refused.
    if (c == SendCommand::kSpeed && (value < 0 || value > 65535)) {
      return UsageError("speed needs a step delay from 0 to 65535, not " + options.value);
    }
    // The range starts at 1; switching the board dark is the job of the off command.
    if (c == SendCommand::kBrightness && (value < 1 || value > 100)) {
      return UsageError("brightness needs a percentage from 1 to 100, not " + options.value);
    }
  }
  // Narrower than text above: notify and preview --notify read their TEXT as message does, but do
  // not take these two options.
  const bool rawText = c == SendCommand::kMessage || (preview && options.previewOf == PreviewOf::kMessage);
  if ((options.raw || options.truncate) && !rawText) {
    return UsageError("--raw and --truncate apply to message and preview only (not to preview --notify or --playlist)");
  }
  // Without this check, a command that has no datagram form would go on to BuildPayload in main.
  if (IsMqttOnly(c) && !options.mqttUrl) {
    return UsageError(command + " exists over MQTT only: give --mqtt URL");
  }
  if (preview) {
    // The topic, retain and login options need no mention: without --mqtt they were refused above,
    // and with it this test refuses them.
    if (hostGiven || portGiven || options.broadcast || options.mqttUrl) {
      return UsageError("preview sends nothing: --host, --port, --broadcast and --mqtt do not apply");
    }
  } else if (options.font) {
    return UsageError("--font applies to preview only");
  }
  // The loop accepts these two flags beside whatever command, because it does not know the command
  // yet.
  if (options.previewOf != PreviewOf::kMessage && !preview) {
    return UsageError("--notify and --playlist apply to preview only");
  }
  // Covers both ways in which TEXT becomes a notification. Playlist entries are left out because
  // they bring their own number of passes.
  const bool notification = c == SendCommand::kNotify || (preview && options.previewOf == PreviewOf::kNotification);
  // For a preview this is only a fallback: in RunPreview a colour that the showing brings itself
  // comes first.
  if (options.color && !preview && c != SendCommand::kNotify) {
    return UsageError("--color applies to notify and preview only");
  }
  if (options.speed && !preview && c != SendCommand::kNotify) {
    return UsageError("--speed applies to notify and preview only");
  }
  if ((options.passes || options.seconds) && !notification) {
    return UsageError("--passes and --seconds apply to notify and preview --notify only");
  }
  // A notification ends after a count of passes or after a time, so one of the two has to give
  // way.
  if (options.passes && options.seconds) return UsageError("--passes and --seconds exclude each other");
  if (options.entry && !(preview && options.previewOf == PreviewOf::kPlaylist)) {
    return UsageError("--entry applies to preview --playlist only");
  }
  if ((options.clientId || options.discoveryPrefix) && c != SendCommand::kForget) {
    return UsageError("--client-id and --discovery-prefix apply to forget only");
  }
  // Catches only a topic given by hand. Otherwise topic is still empty here, and SendOverMqtt
  // fills in the default.
  if (c == SendCommand::kForget && !options.topic.empty()) {
    return UsageError("forget finds the board's configurations by its client id (--client-id), not by --topic");
  }
  // An empty retained payload is what deletes a configuration.
  if (c == SendCommand::kForget && !options.retain) {
    return UsageError("forget deletes retained configurations: --no-retain does not apply");
  }
  // Reached only when every check above has passed. The text itself is still untested: a message
  // that cannot be sent fails later, when its payload is built, with the same exit status 2 as a
  // usage error.
  return ParsedArguments{ParsedArguments::Action::kSend, options, {}};
}

// A command not listed here counts as MQTT-only, so a new one with a datagram form must be added
// to the cases. preview is among them because it needs no broker, though it sends no datagram
// either.
bool IsMqttOnly(SendCommand command) {
  switch (command) {
    case SendCommand::kColor:
    case SendCommand::kSpeed:
    case SendCommand::kMessage:
    case SendCommand::kPreview:
      return false;
    default:
      return true;
  }
}

// Tells an address from a name that has to be looked up. "10", "1.2.3" and even an empty string
// give true, so true does not mean valid: the callers go on to ParseDottedQuad and report what it
// refuses.
bool IsAddressForm(const std::string& host) {
  const bool digitsAndDots = host.find_first_not_of("0123456789.") == std::string::npos;
  if (digitsAndDots) return true;
  // The lookup also reads hexadecimal parts ("0x7f.1", "0x7f000001") as a
  // number; AI_NUMERICHOST asks it only that, without a name query.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  // A failure means that host is no numeric address and so is treated as a name. There is no list
  // to free in that case.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  ::freeaddrinfo(found);
  return true;
}

std::optional<in_addr> ParseDottedQuad(const std::string& host) {
  // glibc's inet_pton takes exactly four decimal parts 0 to 255 and refuses
  // leading zeros, unlike inet_aton and the name lookup, which read "010" as
  // octal and "1.2.3" as 1.2.0.3.
  in_addr address{};
  // Only 1 means success. The address is then in network byte order, ready to be copied into a
  // sockaddr_in.
  if (::inet_pton(AF_INET, host.c_str(), &address) != 1) return std::nullopt;
  return address;
}

// The adjacent literals join into one string. Ranges, defaults and rules are repeated here by
// hand, so a bound changed in ParseSendArguments, such as the 86400 seconds, must be changed in
// this text too. main prints it for help only; after a usage error it prints the problem and a
// pointer to --help.
std::string SendUsage() {
  return "Usage: ledboard-send [OPTIONS] color N\n"
         "       ledboard-send [OPTIONS] speed N\n"
         "       ledboard-send [OPTIONS] message TEXT\n"
         "       ledboard-send [--font NAME] [--color N] [--speed N] [--raw] [--truncate] preview TEXT\n"
         "       ledboard-send [--font NAME] [--color N] [--speed N] [--passes N | --seconds T]\n"
         "                     preview --notify TEXT\n"
         "       ledboard-send [--font NAME] [--color N] [--speed N] preview --playlist FILE [--entry K]\n"
         "       ledboard-send --mqtt URL [OPTIONS] pause | resume | off | on | brightness N\n"
         "       ledboard-send --mqtt URL [OPTIONS] notify TEXT [--passes N | --seconds T]\n"
         "                     [--color N] [--speed N]\n"
         "       ledboard-send --mqtt URL [OPTIONS] playlist FILE\n"
         "       ledboard-send --mqtt URL [OPTIONS] forget [--client-id ID] [--discovery-prefix P]\n"
         "\n"
         "Sends one command to LED boards, as a UDP datagram or through an MQTT broker,\n"
         "or previews a message.\n"
         "  color N       lit LED colour: 0 red, 1 green, 2 orange, 3 blue, 4 magenta,\n"
         "                5 cyan, 6 white\n"
         "  speed N       step delay, 0 to 65535: the board waits N + 1 milliseconds\n"
         "                per column\n"
         "  message TEXT  the scrolling message, UTF-8, sent as code page 932 (Shift-JIS);\n"
         "                TEXT - reads standard input (CR LF becomes LF, and one final\n"
         "                line break is dropped)\n"
         "  preview TEXT  sends nothing: lays TEXT (read as for message) out as the\n"
         "                board would, in the font of the board's profile, and prints\n"
         "                its LED columns, their number and how long one pass takes\n"
         "                at the profile's speed; --notify: TEXT as a notification, with\n"
         "                the time of all its passes; --playlist: each entry of FILE\n"
         "                (or entry K) with its days, hours and the time of its passes\n"
         "\n"
         "Over MQTT only (--mqtt):\n"
         "  pause, resume stop and continue the scroll from afar ({\"paused\":true|false}\n"
         "                on <topic>/set)\n"
         "  off, on       switch the board dark and lit ({\"on\":false|true})\n"
         "  brightness N  the lit LEDs at N %, 1 to 100 ({\"brightness\":N})\n"
         "  notify TEXT   show TEXT (read as for message) for --passes N (1 to 100,\n"
         "                default 1) or --seconds T (1 to 86400), in colour --color N\n"
         "                and at speed --speed N (default: the board's), then go back\n"
         "                (<topic>/notify, never retained)\n"
         "  playlist FILE replace the board's playlist with the one in FILE, a JSON\n"
         "                object {\"entries\":[{\"message\":...}, ...]} (<topic>/playlist)\n"
         "  forget        delete the board's Home Assistant discovery configurations\n"
         "                from the broker; the node id and prefix come from the board's\n"
         "                profile, or from --client-id ID and --discovery-prefix P\n"
         "The switches from afar and notify are never retained.\n"
         "\n"
         "Options:\n"
         "  --host H      the board's host name or IPv4 address (default 127.0.0.1)\n"
         "  --port P      the board's UDP port (default 8500)\n"
         "  --broadcast   send to the broadcast address of every local IPv4 network,\n"
         "                so that every board there takes the command (not with --host)\n"
         "  --raw         send the message bytes exactly as given, without conversion\n"
         "  --truncate    cut a message over 2040 bytes at a character boundary\n"
         "                instead of refusing it\n"
         "  --font NAME   preview: lay out in font face NAME instead of the profile's\n"
         "  --color N     preview: print in LED colour N instead of the profile's;\n"
         "                notify: the notification's colour\n"
         "  --speed N     preview: step delay N (0 to 65535) instead of the profile's;\n"
         "                notify: the notification's speed\n"
         "  -h, --help    show this help\n"
         "\n"
         "MQTT, instead of a datagram (the board's [MQTT] profile section):\n"
         "  --mqtt URL    publish the command to the broker at URL, mqtt://host[:port]\n"
         "                or mqtts://host[:port] (TLS), on <topic>/color, <topic>/speed\n"
         "                or <topic>/message (UTF-8 text; with --raw, the datagram's\n"
         "                bytes go to <topic>/command)\n"
         "  --topic T     the board's base topic, or a group topic that many boards\n"
         "                share (default ledboard/<this host's name>)\n"
         "  --no-retain   do not keep the command on the broker; by default color,\n"
         "                speed, message and playlist are retained, so that a board\n"
         "                that starts later takes them\n"
         "  --user U      log in to the broker as U\n"
         "  --password-file F  the password: the first line of file F\n"
         "  --cafile F    mqtts://: the CA certificate (PEM) that signed the broker's\n"
         "                certificate (default: the system's CA certificates)\n"
         "\n"
         "A board ignores a datagram equal to the one it received just before.\n"
         "Exit status: 0 sent (or previewed; with --mqtt, acknowledged by the broker),\n"
         "1 the send (or the preview's layout) failed or a file named cannot be read,\n"
         "2 bad usage, or a message, notification or playlist that cannot be sent.\n";
}
