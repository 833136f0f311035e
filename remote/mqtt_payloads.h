#pragma once
// What travels over MQTT, as pure functions: a command topic's payload read into
// a board command, the board's state as JSON, and the Home Assistant discovery
// configurations that describe the board as a device.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "board/board_view.h"
#include "board/led_colors.h"
#include "board/result.h"
#include "remote/datagram.h"
#include "remote/mqtt_settings.h"

// The command levels under a base topic.
inline constexpr const char* kMqttCommandLevels[] = {"color",  "speed",  "message", "command",
                                                     "set",    "notify", "playlist"};

// The seven colour names, by colour index.
inline constexpr const char* kColorNames[kColorCount] = {"red",     "green", "orange", "blue",
                                              "magenta", "cyan",  "white"};

// The colour index of a colour's name (letter case does not count) or of a
// number from 0 to 6 as ledboard-send takes it; nothing for anything else.
std::optional<int32_t> ColorFromText(std::string_view text);

// What a payload on a command level gives: a command; none (a datagram without
// a tag, an unknown level); or the reason why it is refused.
using MqttCommand = Result<std::optional<RemoteCommand>>;

// The command that payload carries on a command level ("color", "speed",
// "message", "command", "set"). set takes a JSON object with any of message,
// color, speed (each checked as on its own level), paused and on (true or
// false), brightness (1 to 100); an unknown key or a refused value refuses all of it. color takes a number from 0 to 6 or a colour's name
// (as Home Assistant's select sends it; letter case and surrounding blanks do
// not count), speed a number from 0 to 65535, both as ledboard-send takes them
// (an optional sign, decimal digits); anything else is refused. message takes
// UTF-8 text, converted to code page 932. An empty payload on these three is
// the deletion of a retained message and carries no command. command takes
// the bytes of one datagram, parsed exactly as the UDP receiver parses them.
MqttCommand CommandFromMqtt(std::string_view level, std::string_view payload);

// The most of a payload on level that a command can need: a number's text on
// color and speed, the UTF-8 form of the longest message on message, and one
// datagram's read limit on command (the rest of a datagram is never read). A
// longer payload is copied only to one byte more than this; CommandFromMqtt
// refuses it, except on command, where the rest is lost as in a datagram.
size_t MqttPayloadLimit(std::string_view level);

// The MQTT 5 user property that tells one publish from another of the same
// payload: ledboard-send gives each publish a value of its own, and the broker
// keeps it with a retained message.
inline constexpr char kPublishIdProperty[] = "ledboard-publish-id";

// A short digest of a command as topic, payload and the publish's id (empty:
// none given), to tell whether a retained message is the one taken before.
std::string CommandMark(std::string_view topic, std::string_view payload, std::string_view publishId = {});

// Whether applying command would leave view as it is.
bool CommandChangesNothing(const RemoteCommand& command, const BoardView& view);

// The retained JSON of <topic>/state: message (UTF-8), color, color_name,
// speed, paused, on (false: dark), brightness, showing ("message",
// "notification" or "playlist"), notifications_waiting, playlist_entries,
// schedule (opening hours are set), and rejected when the last command was refused.
// With maxMessageCharacters, a longer message is cut to that many characters
// (none at all for 0), and message_cut is true.
std::string StateJson(const BoardView& view, const std::string& rejected = {},
                      std::optional<size_t> maxMessageCharacters = std::nullopt);

// The JSON of <topic>/event for the end of a pass: {"event":"pass_done",
// "kind": what showed, "message": its text (UTF-8), "passes": its passes so
// far, "of": the passes it is shown for when known, "index": its place in the
// playlist, from 1}.
std::string PassDoneJson(const PassDone& pass);

// The name of what shows, as the state and the events give it.
const char* ShowingName(ShowingKind kind);

// The characters of the message that Home Assistant's text entity holds: the
// state is cut to these when the broker refuses it whole.
inline constexpr size_t kShortStateMessage = 255;

// The board's message as UTF-8, as the board shows it: the byte 0x5C, which
// its Japanese fonts draw as a yen sign, is U+00A5 (and a yen sign, like a
// backslash, comes back as 0x5C: code page 932 maps both there); a byte that
// code page 932 has no character for shows as U+FFFD.
std::string MessageAsUtf8(std::string_view cp932);

// The message as UTF-8 in a command that carries it (a notification or a
// playlist that ledboard-send publishes): 0x5C is the backslash it was typed
// as; the board reads either as 0x5C.
std::string MessageAsTypedUtf8(std::string_view cp932);

struct RetainedPublish {
  std::string topic;
  std::string payload;
};

// The discovery configurations (homeassistant/<component>/<node>/<object>/config):
// a text entity for the message, a select for the colour, a number for the speed,
// a binary sensor for paused, a light for dark and lit with its brightness and a
// switch for the pause from afar, sensors for what shows and the
// notifications waiting, and an event entity for the passes' ends, each tied to one device (with the program's
// version) and to the availability topic, and naming ledboard as their origin.
std::vector<RetainedPublish> DiscoveryConfigs(const MqttSettings& settings);

// The node id of the board's configurations: the client id with what Home
// Assistant cannot hold as '_', and then a digest of the client id, so that
// ids that differ only there do not collide.
std::string DiscoveryNodeId(const std::string& clientId);

// The configuration topics of node under prefix, in DiscoveryConfigs' order.
std::vector<std::string> DiscoveryTopics(const std::string& prefix, const std::string& node);
