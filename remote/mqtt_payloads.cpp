#include "remote/mqtt_payloads.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "board/codepage.h"
#include "board/sjis.h"

namespace {

Reason Rejected(std::string reason) { return Reason{std::move(reason)}; }

MqttCommand Command(RemoteCommand command) {
  return std::optional<RemoteCommand>(std::move(command));
}

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Topic levels and ids Home Assistant accepts: letters, digits, '_' and '-'.
std::string NodeId(const std::string& text) {
  std::string id;
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-';
    id += plain ? c : '_';
  }
  return id;
}

}  // namespace

MqttCommand CommandFromMqtt(std::string_view level, std::string_view payload) {
  if (level == "color") {
    ColorCommand command{ParseDecimal(payload)};
    for (int32_t i = 0; i < kColorCount; ++i) {
      if (payload == kColorNames[i]) command.colorIndex = i;
    }
    return Command(command);
  }
  if (level == "speed") {
    return Command(SpeedCommand{SpeedCommand::FromNumber(ParseDecimal(payload))});
  }
  if (level == "message") {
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
  if (level == "command") {
    const std::string text = DatagramText(payload.data(), payload.size());
    return ParseCommand(text);
  }
  return std::optional<RemoteCommand>();
}

bool CommandChangesNothing(const RemoteCommand& command, const BoardView& view) {
  if (const auto* color = std::get_if<ColorCommand>(&command)) return color->colorIndex == view.color;
  if (const auto* speed = std::get_if<SpeedCommand>(&command)) return speed->speed == view.speed;
  return std::get<MessageCommand>(command).message == view.message;
}

std::string MessageAsUtf8(std::string_view cp932) {
  if (std::optional<std::string> utf8 = Cp932ToUtf8(cp932)) return *utf8;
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

std::string StateJson(const BoardView& view, const std::string& rejected) {
  QJsonObject state;
  state["message"] = Q(MessageAsUtf8(view.message));
  state["color"] = view.color;
  state["color_name"] = IsColorIndex(view.color) ? kColorNames[view.color] : "";
  state["speed"] = view.speed;
  state["paused"] = view.paused;
  if (!rejected.empty()) state["rejected"] = Q(rejected);
  return Compact(state);
}

std::vector<RetainedPublish> DiscoveryConfigs(const MqttSettings& s) {
  const std::string node = NodeId(s.clientId);
  const QString state = Q(s.topic + "/state");
  QJsonObject device;
  device["identifiers"] = QJsonArray{Q(node)};
  device["name"] = Q("LED board " + s.topic);
  device["manufacturer"] = "Tindarra";
  device["model"] = "ledboard";

  auto entity = [&](const char* object, const char* name, const char* commandLevel,
                    const char* valueTemplate) {
    QJsonObject config;
    config["name"] = name;
    config["unique_id"] = Q(node + "_" + object);
    config["command_topic"] = Q(s.topic + "/" + commandLevel);
    config["state_topic"] = state;
    config["value_template"] = valueTemplate;
    config["availability_topic"] = Q(s.topic + "/status");
    config["payload_available"] = "online";
    config["payload_not_available"] = "offline";
    config["retain"] = true;
    config["qos"] = 1;
    config["device"] = device;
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

  const std::string prefix = "homeassistant/";
  return {
      {prefix + "text/" + node + "/message/config", Compact(text)},
      {prefix + "select/" + node + "/color/config", Compact(select)},
      {prefix + "number/" + node + "/speed/config", Compact(number)},
  };
}
