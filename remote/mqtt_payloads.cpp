#include "remote/mqtt_payloads.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "board/codepage.h"
#include "board/sjis.h"
#include "remote/json_values.h"
#include "remote/signage_payloads.h"

namespace {

#ifdef LEDBOARD_VERSION
constexpr char kLedboardVersion[] = LEDBOARD_VERSION;
#else
constexpr char kLedboardVersion[] = "unknown";
#endif

Reason Rejected(std::string reason) { return Reason{std::move(reason)}; }

MqttCommand Command(RemoteCommand command) {
  return std::optional<RemoteCommand>(std::move(command));
}

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

std::string DiscoveryNodeId(const std::string& clientId) {
  // Topic levels and ids Home Assistant accepts: letters, digits, '_' and '-'.
  std::string id;
  bool replaced = false;
  for (char c : clientId) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    id += plain ? c : '_';
    replaced = replaced || !plain;
  }
  // "shop 1", "shop/1" and "shop+1" all become "shop_1": a digest of the id as
  // written keeps them apart.
  if (replaced) id += "_" + CommandMark("", clientId).substr(0, 8);
  return id;
}

std::vector<std::string> DiscoveryTopics(const std::string& prefix, const std::string& node) {
  return {prefix + "/text/" + node + "/message/config", prefix + "/select/" + node + "/color/config",
          prefix + "/number/" + node + "/speed/config", prefix + "/binary_sensor/" + node + "/paused/config",
          prefix + "/light/" + node + "/light/config",  prefix + "/switch/" + node + "/pause/config",
          prefix + "/sensor/" + node + "/showing/config", prefix + "/sensor/" + node + "/waiting/config",
          prefix + "/event/" + node + "/pass/config"};
}

namespace {

}  // namespace

namespace {

// The payload as a refusal quotes it: at most 32 bytes.
std::string Quoted(std::string_view payload) {
  constexpr size_t kShown = 32;
  return "\"" + std::string(payload.substr(0, kShown)) + (payload.size() > kShown ? "...\"" : "\"");
}

std::string_view Trimmed(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const size_t start = s.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return s.substr(start, s.find_last_not_of(kBlanks) - start + 1);
}

// A whole number from 0 to max, written as ledboard-send takes it: an optional
// sign and decimal digits, nothing else.
std::optional<int32_t> NumberUpTo(std::string_view s, int32_t max) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{max} + 1);
  }
  if ((negative && value != 0) || value > max) return std::nullopt;
  return static_cast<int32_t>(value);
}


}  // namespace

std::optional<int32_t> ColorFromText(std::string_view text) {
  for (int32_t i = 0; i < kColorCount; ++i) {
    const std::string_view name = kColorNames[i];
    if (text.size() == name.size() &&
        std::equal(text.begin(), text.end(), name.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
      return i;
    }
  }
  return NumberUpTo(text, kColorCount - 1);
}

size_t MqttPayloadLimit(std::string_view level) {
  if (level == "command") return kDatagramReadLimit;
  // Three UTF-8 bytes for each Shift-JIS byte at most (a half-width katakana).
  if (level == "message") return 3 * kMaxValueLength;
  // The message written with an escape (six bytes) for each UTF-16 unit, and the rest.
  if (level == "set") return 6 * kMaxValueLength + 512;
  if (level == "notify") return kNotificationJsonLimit;
  if (level == "playlist") return kPlaylistJsonLimit;
  return 64;
}

std::string CommandMark(std::string_view topic, std::string_view payload, std::string_view publishId) {
  uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  auto add = [&](unsigned char c) {
    hash ^= c;
    hash *= 1099511628211ull;
  };
  for (unsigned char c : topic) add(c);
  add(0);
  for (unsigned char c : payload) add(c);
  // Without an id, the mark is what it was before ids were given, so that the
  // marks a profile holds already stay valid.
  if (!publishId.empty()) {
    add(0);
    for (unsigned char c : publishId) add(c);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

namespace {

MqttCommand ColorFromPayload(std::string_view payload) {
  const std::optional<int32_t> color = ColorFromText(Trimmed(payload));
  if (!color) {
    return Rejected("the colour " + Quoted(payload) +
                    " was rejected: a colour is a number from 0 to 6 or red, green, orange, blue, "
                    "magenta, cyan or white");
  }
  return Command(ColorCommand{*color});
}

MqttCommand SpeedFromPayload(std::string_view payload) {
  const std::optional<int32_t> speed = NumberUpTo(Trimmed(payload), 65535);
  if (!speed) {
    return Rejected("the speed " + Quoted(payload) + " was rejected: a speed is a whole number from 0 to 65535");
  }
  return Command(SpeedCommand{static_cast<uint16_t>(*speed)});
}

MqttCommand MessageFromPayload(std::string_view payload) {
  Cp932EncodeError at;
  std::optional<std::string> bytes = Utf8ToCp932(payload, &at);
  if (!bytes) {
    if (at.character == 0) return Rejected("the message is not valid UTF-8 at byte " + std::to_string(at.offset + 1));
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(at.character));
    return Rejected(std::string("the message was rejected: ") + code + " has no code page 932 form");
  }
  if (bytes->find('\0') != std::string::npos) return Rejected("the message was rejected: it holds a NUL character");
  if (bytes->size() > kMaxValueLength) {
    return Rejected("the message was rejected: it is " + std::to_string(bytes->size()) +
                    " bytes in code page 932, more than " + std::to_string(kMaxValueLength));
  }
  return Command(MessageCommand{std::move(*bytes)});
}

// The keys of <topic>/set, as Home Assistant's light and switch send them too.
constexpr const char* kSetKeys[] = {"message", "color", "speed", "paused", "on", "brightness"};

// A number of the JSON object, with the text it was written as: only digits
// make a whole number, as on the number's own topic.
struct SetNumber {
  QJsonValue value;
  std::optional<std::string> written;  // for a number
  // The value as a refusal quotes it: as written.
  std::string Shown() const { return written.value_or(JsonValueText(value)); }
  std::optional<int64_t> Whole(int64_t min, int64_t max) const {
    if (!value.isDouble() || !written) return std::nullopt;
    return WholeNumberAsWritten(*written, min, max);
  }
};

// A colour in the JSON object: a name (or a number's text) as its own topic
// takes it, or a whole number.
MqttCommand SetColor(const SetNumber& color) {
  if (color.value.isString()) return ColorFromPayload(color.value.toString().toStdString());
  if (const std::optional<int64_t> index = color.Whole(0, kColorCount - 1)) {
    return Command(ColorCommand{static_cast<int32_t>(*index)});
  }
  return Rejected("the colour " + color.Shown() +
                  " was rejected: a colour is a number from 0 to 6 or red, green, orange, blue, "
                  "magenta, cyan or white");
}

MqttCommand SetFromPayload(std::string_view payload) {
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(payload.data(), static_cast<qsizetype>(payload.size())), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    return Rejected("the set command was rejected: it is not a JSON object");
  }
  if (HoldsUnpairedSurrogate(document)) return Rejected(std::string("the set command was rejected: ") + kUnpairedSurrogate);
  const QJsonObject object = document.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string key = it.key().toStdString();
    if (std::find(std::begin(kSetKeys), std::end(kSetKeys), key) == std::end(kSetKeys)) {
      return Rejected("the set command was rejected: " + Quoted(key) +
                      " is none of message, color, speed, paused, on and brightness");
    }
  }
  const std::map<QString, std::string> written = TopLevelNumbersAsWritten(payload);
  auto number = [&](const char* key) {
    const auto it = written.find(key);
    return SetNumber{object[key], it == written.end() ? std::nullopt : std::optional<std::string>(it->second)};
  };
  BoardSetCommand set;
  // Each value is checked as its own topic checks it; one refused value refuses
  // the whole command, so that nothing of it is applied.
  if (object.contains("message")) {
    if (!object["message"].isString()) return Rejected("the set command was rejected: message is not a string");
    const MqttCommand message = MessageFromPayload(object["message"].toString().toStdString());
    if (!message) return message;
    set.message = std::get<MessageCommand>(**message).message;
  }
  if (object.contains("color")) {
    const MqttCommand color = SetColor(number("color"));
    if (!color) return color;
    set.colorIndex = std::get<ColorCommand>(**color).colorIndex;
  }
  // The speed and the brightness are JSON numbers written as whole numbers.
  if (object.contains("speed")) {
    const SetNumber speed = number("speed");
    const std::optional<int64_t> value = speed.Whole(0, 65535);
    if (!value) {
      return Rejected("the speed " + speed.Shown() +
                      " was rejected: a speed is a whole number from 0 to 65535, written as digits");
    }
    set.speed = static_cast<uint16_t>(*value);
  }
  if (object.contains("brightness")) {
    const SetNumber brightness = number("brightness");
    const std::optional<int64_t> value = brightness.Whole(1, 100);
    if (!value) {
      return Rejected("the brightness " + brightness.Shown() +
                      " was rejected: brightness is a whole number from 1 to 100, written as digits");
    }
    set.brightness = static_cast<int32_t>(*value);
  }
  for (const char* key : {"paused", "on"}) {
    if (!object.contains(key)) continue;
    if (!object[key].isBool()) {
      return Rejected(std::string("the set command was rejected: ") + key + " is not true or false");
    }
    (std::string_view(key) == "paused" ? set.paused : set.lit) = object[key].toBool();
  }
  if (set == BoardSetCommand{}) return std::optional<RemoteCommand>();
  return Command(std::move(set));
}

}  // namespace

MqttCommand CommandFromMqtt(std::string_view level, std::string_view payload) {
  // An empty payload deletes a retained message on the broker; it is no command.
  if (payload.empty() && level != "command") return std::optional<RemoteCommand>();
  if (level != "command" && payload.size() > MqttPayloadLimit(level)) {
    return Rejected("the " + std::string(level == "color" ? "colour" : level) + " was rejected: it is longer than " +
                    std::to_string(MqttPayloadLimit(level)) + " bytes");
  }
  if (level == "color") return ColorFromPayload(payload);
  if (level == "speed") return SpeedFromPayload(payload);
  if (level == "message") return MessageFromPayload(payload);
  if (level == "set") return SetFromPayload(payload);
  if (level == "command") {
    // Past the datagram's read limit nothing is read, as from the UDP port.
    const std::string text = DatagramText(payload.data(), std::min(payload.size(), MqttPayloadLimit(level)));
    return ParseCommand(text);
  }
  return std::optional<RemoteCommand>();
}

bool CommandChangesNothing(const RemoteCommand& command, const BoardView& view) {
  if (const auto* set = std::get_if<BoardSetCommand>(&command)) {
    return (!set->message || *set->message == view.message) && (!set->colorIndex || *set->colorIndex == view.color) &&
           (!set->speed || *set->speed == view.speed) && (!set->paused || *set->paused == view.paused) &&
           (!set->lit || *set->lit == view.lit) && (!set->brightness || *set->brightness == view.brightness);
  }
  if (const auto* color = std::get_if<ColorCommand>(&command)) return color->colorIndex == view.color;
  if (const auto* speed = std::get_if<SpeedCommand>(&command)) return speed->speed == view.speed;
  return std::get<MessageCommand>(command).message == view.message;
}

namespace {

// The yen sign, which the board's Japanese fonts draw for the byte 0x5C.
constexpr char kYenSign[] = "\xC2\xA5";

// text with each backslash as the yen sign. In UTF-8 a backslash byte is
// always the character itself, never part of another one.
std::string WithYenSigns(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') {
      out += kYenSign;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string MessageAsTypedUtf8(std::string_view cp932) {
  if (std::optional<std::string> utf8 = Cp932ToUtf8(cp932)) return *std::move(utf8);
  QString text;
  for (size_t i = 0; i < cp932.size();) {
    const auto lead = static_cast<uint8_t>(cp932[i]);
    // A lone lead byte is a character of its own, which has no Unicode form.
    const size_t length = std::max<size_t>(SjisCharacterLength(cp932, i), 1);
    const uint32_t code = length == 2 ? lead * 256u + static_cast<uint8_t>(cp932[i + 1]) : lead;
    char32_t c = Cp932CodeToUnicode(code);
    if (c == 0 && code != 0) c = 0xFFFD;
    text += QString::fromUcs4(&c, 1);
    i += length;
  }
  return text.toStdString();
}

std::string MessageAsUtf8(std::string_view cp932) { return WithYenSigns(MessageAsTypedUtf8(cp932)); }

std::string StateJson(const BoardView& view, const std::string& rejected,
                      std::optional<size_t> maxMessageCharacters) {
  QJsonObject state;
  QString message = Q(MessageAsUtf8(view.message));
  // Code page 932 has no character outside the BMP: each is one UTF-16 unit.
  if (maxMessageCharacters && static_cast<size_t>(message.size()) > *maxMessageCharacters) {
    message.truncate(static_cast<qsizetype>(*maxMessageCharacters));
    state["message_cut"] = true;
  }
  state["message"] = message;
  state["color"] = view.color;
  state["color_name"] = IsColorIndex(view.color) ? kColorNames[view.color] : "";
  state["speed"] = view.speed;
  state["paused"] = view.paused;
  state["on"] = view.lit;
  state["brightness"] = view.brightness;
  state["showing"] = ShowingName(view.showing);
  state["notifications_waiting"] = view.notificationsWaiting;
  state["playlist_entries"] = view.playlistEntries;
  state["schedule"] = view.scheduled;
  if (!rejected.empty()) state["rejected"] = Q(rejected);
  return Compact(state);
}

const char* ShowingName(ShowingKind kind) {
  switch (kind) {
    case ShowingKind::kNotification: return "notification";
    case ShowingKind::kPlaylist: return "playlist";
    case ShowingKind::kMessage: break;
  }
  return "message";
}

std::string PassDoneJson(const PassDone& pass) {
  QJsonObject event;
  event["event"] = "pass_done";
  event["kind"] = ShowingName(pass.kind);
  event["message"] = Q(MessageAsUtf8(pass.message));
  event["passes"] = pass.passes;
  if (pass.of) event["of"] = *pass.of;
  if (pass.index) event["index"] = *pass.index;
  return Compact(event);
}

std::vector<RetainedPublish> DiscoveryConfigs(const MqttSettings& s) {
  const std::string node = DiscoveryNodeId(s.clientId);
  const QString state = Q(s.topic + "/state");
  QJsonObject device;
  device["identifiers"] = QJsonArray{Q(node)};
  device["name"] = Q("LED board " + s.topic);
  device["manufacturer"] = "Tindarra";
  device["model"] = "ledboard";
  device["sw_version"] = kLedboardVersion;
  // Home Assistant links the device to the board's own web page.
  if (!s.configurationUrl.empty()) device["configuration_url"] = Q(s.configurationUrl);
  // Which program sent the configuration, as Home Assistant logs it.
  QJsonObject origin;
  origin["name"] = "ledboard";
  origin["sw_version"] = kLedboardVersion;

  // An entity that shows part of the state.
  auto shown = [&](const char* object, const char* name, const char* valueTemplate) {
    QJsonObject config;
    config["name"] = name;
    config["unique_id"] = Q(node + "_" + object);
    config["state_topic"] = state;
    config["value_template"] = valueTemplate;
    config["availability_topic"] = Q(s.topic + "/status");
    config["payload_available"] = "online";
    config["payload_not_available"] = "offline";
    config["qos"] = 1;
    config["device"] = device;
    config["origin"] = origin;
    return config;
  };
  // One that also sets it, through a command level.
  auto entity = [&](const char* object, const char* name, const char* commandLevel,
                    const char* valueTemplate) {
    QJsonObject config = shown(object, name, valueTemplate);
    config["command_topic"] = Q(s.topic + "/" + commandLevel);
    // Commands from Home Assistant are not kept on the broker: a retained one
    // would come back at every reconnect of every board.
    config["retain"] = false;
    return config;
  };

  // Home Assistant's text entity holds at most 255 characters and refuses a
  // longer state; the board's message may be longer, so it sees the beginning.
  QJsonObject text = entity("message", "Message", "message", "{{ value_json.message[:255] }}");
  text["max"] = 255;
  text["mode"] = "text";

  QJsonObject select = entity("color", "Colour", "color", "{{ value_json.color_name }}");
  QJsonArray options;
  for (const char* name : kColorNames) options.append(name);
  select["options"] = options;

  QJsonObject number = entity("speed", "Speed", "speed", "{{ value_json.speed }}");
  number["min"] = 0;
  number["max"] = 65535;
  number["step"] = 1;
  number["mode"] = "box";
  number["unit_of_measurement"] = "ms";

  // Paused while the settings dialog is open or the operator paused it.
  QJsonObject paused = shown("paused", "Paused", "{{ 'ON' if value_json.paused else 'OFF' }}");

  // On/off is the board lit or dark, with its brightness; the pause from afar
  // is a switch. Both send <topic>/set.
  QJsonObject light = entity("light", "Light", "set", "");
  light.remove("value_template");
  light["payload_on"] = R"({"on":true})";
  light["payload_off"] = R"({"on":false})";
  light["state_value_template"] = R"({{ '{"on":true}' if value_json.on else '{"on":false}' }})";
  light["brightness_command_topic"] = Q(s.topic + "/set");
  light["brightness_command_template"] = R"({"brightness":{{ value }}})";
  light["brightness_scale"] = 100;
  light["brightness_state_topic"] = state;
  light["brightness_value_template"] = "{{ value_json.brightness }}";

  QJsonObject pause = entity("pause", "Pause", "set",
                             R"({{ '{"paused":true}' if value_json.paused else '{"paused":false}' }})");
  pause["payload_on"] = R"({"paused":true})";
  pause["payload_off"] = R"({"paused":false})";

  // What shows (message, notification or playlist), and how many notifications wait behind it.
  QJsonObject showing = shown("showing", "Showing", "{{ value_json.showing }}");
  QJsonObject waiting = shown("waiting", "Notifications waiting", "{{ value_json.notifications_waiting }}");
  waiting["state_class"] = "measurement";

  // Each pass's end, from <topic>/event, which names its type "event": Home
  // Assistant reads the type from event_type, and keeps the rest as the
  // event's attributes (of and index null where the event has none).
  QJsonObject pass = shown("pass", "Pass done",
                           "{{ {'event_type': value_json.event, 'kind': value_json.kind, "
                           "'message': value_json.message, 'passes': value_json.passes, "
                           "'of': value_json.get('of'), 'index': value_json.get('index')} | tojson }}");
  pass["state_topic"] = Q(s.topic + "/event");
  pass["event_types"] = QJsonArray{"pass_done"};
  pass["qos"] = 0;

  const std::vector<std::string> topics = DiscoveryTopics(s.discoveryPrefix, node);
  return {
      {topics[0], Compact(text)},   {topics[1], Compact(select)}, {topics[2], Compact(number)},
      {topics[3], Compact(paused)}, {topics[4], Compact(light)},  {topics[5], Compact(pause)},
      {topics[6], Compact(showing)}, {topics[7], Compact(waiting)}, {topics[8], Compact(pass)},
  };
}
