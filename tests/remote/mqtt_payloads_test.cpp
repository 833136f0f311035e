// The MQTT payloads without a broker: command payloads read as the datagrams'
// rules read them, the state JSON, and the Home Assistant discovery
// configurations checked against the discovery schema as Home Assistant
// documents it for the text, select and number platforms.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <optional>
#include <set>
#include <string>

#include "remote/mqtt_payloads.h"

namespace {

// What a payload gives, none for no command.
std::optional<RemoteCommand> CommandOf(std::string_view level, std::string_view payload) {
  // The result has two layers. It converts to true when the payload was not rejected, and what it
  // then holds is an optional command, empty when the payload asks for nothing.
  const MqttCommand parsed = CommandFromMqtt(level, payload);
  // A rejected payload is reported here, so a test that expects no command cannot pass because the
  // payload was refused.
  EXPECT_TRUE(parsed) << level << " " << payload << ": " << parsed.reason();
  // The result is dereferenced only after it tested true. A rejected payload becomes nullopt, and
  // the failure recorded above tells the two cases apart.
  return parsed ? *parsed : std::nullopt;
}

// Builds on CommandOf for payloads that must give a command: both a rejection and an accepted
// payload without a command fail the calling test.
RemoteCommand Accepted(std::string_view level, std::string_view payload) {
  const std::optional<RemoteCommand> command = CommandOf(level, payload);
  EXPECT_TRUE(command) << level << " " << payload;
  // EXPECT does not stop the test, so a missing command is replaced by a default-made one. The
  // caller goes on with a valid variant instead of reading an empty optional.
  return command.value_or(RemoteCommand{});
}

// The same text can fare differently by topic. Colour and speed strip blanks and check ranges,
// while "command" parses tagged bytes without range checks: 70000 there wraps at 16 bits to 70000
// - 65536 = 4464, and "fast" reads as 0.
TEST(MqttPayloads, ColourAndSpeedAreCheckedAndTheCommandTopicKeepsTheDatagramRules) {
  // The payload is a std::string and not a char pointer, because one case carries a NUL byte in
  // the middle.
  struct Case {
    const char* level;
    std::string payload;
    std::optional<RemoteCommand> expected;  // none: no command
  };
  // The NUL case gives its length, 7 for the tag, 2 for the character, 1 for the NUL and 4 for
  // "tail", since the string would otherwise end at the NUL. The message stops there too. On
  // "command" 3000 characters are cut to 2040 without a rejection. The "message" cases are UTF-8
  // going in and code page 932 coming out.
  const Case cases[] = {
      {"color", "3", ColorCommand{3}},
      {"color", " +6\n", ColorCommand{6}},          // blanks around, a sign as ledboard-send takes it
      {"color", "-0", ColorCommand{0}},
      {"color", "magenta", ColorCommand{4}},         // the select's option names
      {"color", "Green", ColorCommand{1}},           // without letter case
      {"color", " White\t", ColorCommand{6}},
      {"speed", "70", SpeedCommand{70}},
      {"speed", "+0070", SpeedCommand{70}},
      {"speed", "65535\r\n", SpeedCommand{65535}},
      {"speed", "0", SpeedCommand{0}},
      {"message", "\xe9\x9b\xbb\xe5\x85\x89 A", MessageCommand{"\x93\x64\x8c\xf5 A"}},
      {"message", " ", MessageCommand{" "}},
      // An empty payload deletes a retained message: no command.
      {"color", "", std::nullopt},
      {"speed", "", std::nullopt},
      {"message", "", std::nullopt},
      // One datagram's bytes, read exactly as the UDP receiver reads them.
      {"command", "<color>5", ColorCommand{5}},
      {"command", "<speed>70000", SpeedCommand{4464}},
      {"command", "<speed>fast", SpeedCommand{0}},
      {"command", "<comme>", MessageCommand{""}},
      {"command", std::string("<comme>\x93\x64\0tail", 14), MessageCommand{"\x93\x64"}},
      {"command", "<comme>" + std::string(3000, 'x'), MessageCommand{std::string(2040, 'x')}},
      {"command", "<COLOR>5", std::nullopt},
      {"command", "", std::nullopt},
      {"other", "3", std::nullopt},
  };
  for (const Case& c : cases) {
    // The optional variants compare by alternative as well as by value, so a SpeedCommand{0} would
    // not pass for a ColorCommand{0}.
    EXPECT_EQ(CommandOf(c.level, c.payload), c.expected) << c.level << " " << c.payload;
  }
}

// Rejection differs from giving no command: an empty colour payload is accepted as nothing, but a
// single blank is rejected. 4294967297 is 2^32 + 1, which would look like colour 1 if it were cut
// to 32 bits, and the twenty nines do not fit 64 bits. 70000 is refused here although "command"
// wraps it.
TEST(MqttPayloads, AColourOrSpeedOutOfRangeOrNotANumberIsRejected) {
  const struct {
    const char* level;
    std::string payload;
  } cases[] = {
      {"color", "7"},     {"color", "-1"},   {"color", "yellow"}, {"color", "blue\nred"},
      {"color", "1.0"},   {"color", "4294967297"}, {"color", " "}, {"color", "+"},
      {"speed", "fast"},  {"speed", "-1"},   {"speed", "1e3"},    {"speed", "70000"},
      {"speed", "12ms"},  {"speed", "99999999999999999999"}, {"speed", "0x10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " " + c.payload);
    const MqttCommand parsed = CommandFromMqtt(c.level, c.payload);
    // ASSERT leaves the test at once, because the lines after it read reason(), which has a
    // meaning only for a rejected payload.
    ASSERT_FALSE(parsed);
    const std::string& reason = parsed.reason();
    // The level is made a std::string so that == compares the characters and not two pointers. The
    // reason has to name the range of the setting concerned.
    EXPECT_NE(reason.find(std::string(c.level) == "color" ? "0 to 6" : "0 to 65535"), std::string::npos) << reason;
    EXPECT_NE(reason.find("rejected"), std::string::npos) << reason;
  }
  // A long payload is quoted only in part.
  const MqttCommand parsed = CommandFromMqtt("speed", std::string(100000, 'x'));
  ASSERT_FALSE(parsed);
  // The payload is 100000 bytes long, so a reason below 200 bytes cannot contain the whole of it.
  EXPECT_LT(parsed.reason().size(), 200u);
}

// The message topic takes UTF-8 and refuses what it cannot turn into board bytes, instead of
// dropping or replacing characters. The length limit is 2040 bytes: 2041 is refused here, whereas
// "command" cuts an overlong text.
TEST(MqttPayloads, MessagesWithoutACodePage932FormAreRejected) {
  // The reason holds just a fragment of the expected text, so wording around it can change. The
  // length 3 given with "a\0b" keeps the NUL and the b in the payload.
  const struct {
    std::string payload;
    std::string reason;
  } cases[] = {
      {"ok \xf0\x9f\x98\x80", "U+1F600 has no code page 932 form"},
      {"\xff\xfe", "not valid UTF-8"},
      {std::string("a\0b", 3), "NUL"},
      {std::string(2041, 'x'), "2041 bytes"},
  };
  for (const auto& c : cases) {
    const MqttCommand parsed = CommandFromMqtt("message", c.payload);
    ASSERT_FALSE(parsed) << c.reason;
    EXPECT_NE(parsed.reason().find(c.reason), std::string::npos) << parsed.reason();
  }
  // The other side of the limit: exactly 2040 bytes still give a command.
  EXPECT_TRUE(CommandOf("message", std::string(2040, 'x')));
}

// The comparison works on parsed commands, so what counts is the value that would reach the board
// and not the way the payload was written. Each setting is tried with an equal and a different
// value.
TEST(MqttPayloads, EqualValuesChangeNothing) {
  // In order: the message in code page 932, the colour index, the speed and the paused flag.
  const BoardView view{"\x93\x64", 3, 50, false};
  EXPECT_TRUE(CommandChangesNothing(Accepted("color", "3"), view));
  EXPECT_FALSE(CommandChangesNothing(Accepted("color", "4"), view));
  EXPECT_TRUE(CommandChangesNothing(Accepted("command", "<speed>65586"), view));  // 65586 keeps 50
  EXPECT_FALSE(CommandChangesNothing(Accepted("speed", "51"), view));
  // The payload's three UTF-8 bytes become the two bytes 0x93 0x64 held in the view before they
  // are compared.
  EXPECT_TRUE(CommandChangesNothing(Accepted("message", "\xe9\x9b\xbb"), view));
  // Blanks are part of a message, unlike those around a colour or a speed, so one trailing space
  // makes it a different text.
  EXPECT_FALSE(CommandChangesNothing(Accepted("message", "\xe9\x9b\xbb "), view));
}

TEST(MqttPayloads, APassDoneEventSaysWhatPassedAndHowOften) {
  // The initialisers are the kind, the message, the passes done, the number they count towards and
  // the playlist index. The last two are optional, and an empty one leaves its key out of the JSON
  // instead of writing null.
  const struct {
    PassDone pass;
    const char* json;
  } cases[] = {
      {{ShowingKind::kNotification, "\x93\x64", 2, 3, std::nullopt},
       R"({"event":"pass_done","kind":"notification","message":"\u96fb","of":3,"passes":2})"},
      {{ShowingKind::kPlaylist, "lunch", 1, 1, 4},
       R"({"event":"pass_done","index":4,"kind":"playlist","message":"lunch","of":1,"passes":1})"},
      {{ShowingKind::kMessage, "open", 7, std::nullopt, std::nullopt},
       R"({"event":"pass_done","kind":"message","message":"open","passes":7})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(PassDoneJson(c.pass))),
              QJsonDocument::fromJson(c.json))
        << PassDoneJson(c.pass);
  }
}

TEST(MqttPayloads, AStateCutToTheTextEntitysLengthCutsWholeCharacters) {
  std::string kanji;
  for (int i = 0; i < 300; ++i) kanji += "\x93\x64";  // 電
  // The third argument limits the length of the message in the state. The text is 300 characters,
  // 600 bytes in code page 932 and 900 in UTF-8, so it is over the limit however it is counted.
  const QJsonObject cut = QJsonDocument::fromJson(QByteArray::fromStdString(
                                                      StateJson(BoardView{kanji, 1, 5, false}, {}, kShortStateMessage)))
                              .object();
  // The limit counts characters: 255 bytes of UTF-8 would hold just 85 of these three-byte
  // characters.
  EXPECT_EQ(cut["message"].toString(), QString(255, QChar(0x96FB)));
  EXPECT_EQ(cut["message_cut"], true);
  const QJsonObject whole = QJsonDocument::fromJson(QByteArray::fromStdString(
                                                        StateJson(BoardView{"short", 1, 5, false}, {}, kShortStateMessage)))
                                .object();
  EXPECT_EQ(whole["message"], "short");
  // The key is left out when nothing was cut, so a reader must take its absence as false.
  EXPECT_FALSE(whole.contains("message_cut"));
}

// The state's message is what the board shows (its Japanese fonts draw 0x5C as
// a yen sign and 0x7E as a tilde), and sending that text back, on message or
// in set, gives the board the same bytes: a text entity that echoes the state
// changes nothing.
TEST(MqttPayloads, TheStatesTextIsWhatTheBoardShowsAndComesBackUnchanged) {
  // The two texts describe one message in both encodings, and the loop goes from board to state
  // and back to board.
  struct Case {
    const char* what;
    std::string board;  // code page 932
    std::string state;  // UTF-8
  };
  // 0x5C has two roles. Alone it is the yen sign U+00A5, but after the lead byte 0x95 it is the
  // second half of U+8868, so the conversion has to walk by characters and not replace single
  // bytes. The full-width yen sign U+FFE5 has its own bytes 0x81 0x8F and must not fall together
  // with 0x5C on the way back.
  const Case cases[] = {
      {"0x5C is a yen sign", "\\500", "\u00A5500"},
      {"0x7E is a tilde", "a~b", "a~b"},
      {"a double-byte character with a trail byte 0x5C", "\x95\x5C\\", "\u8868\u00A5"},
      {"the full-width yen sign", "\x81\x8F", "\uFFE5"},
      {"half-width katakana", "\xB1\\", "\uFF71\u00A5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QJsonObject state =
        QJsonDocument::fromJson(QByteArray::fromStdString(StateJson(BoardView{c.board, 0, 1, false}))).object();
    EXPECT_EQ(state["message"].toString().toStdString(), c.state);
    // The way back through the message topic: U+00A5 must become 0x5C again, or an echoed state
    // would count as a new message.
    EXPECT_EQ(Accepted("message", c.state), RemoteCommand(MessageCommand{c.board}));
    QJsonObject set;
    set["message"] = state["message"];
    // The same text takes the second way in, as a JSON string within a set command, which has to
    // convert it by the same rules.
    const RemoteCommand fromSet = Accepted("set", QJsonDocument(set).toJson().toStdString());
    // std::get throws on another alternative, so the test stops here if the command is of a
    // different kind.
    ASSERT_TRUE(std::holds_alternative<BoardSetCommand>(fromSet));
    EXPECT_EQ(std::get<BoardSetCommand>(fromSet).message, c.board);
  }
  // A backslash typed by a user is 0x5C too, which the board shows as a yen sign.
  EXPECT_EQ(Accepted("message", "C:\\x"), RemoteCommand(MessageCommand{"C:\\x"}));
  // A byte without a character keeps its place: still a yen sign after it.
  EXPECT_EQ(MessageAsUtf8("\x80\\"), "\uFFFD\u00A5");
}

TEST(MqttPayloads, StateIsJsonWithTheMessageInUtf8) {
  // The last byte, 0x80, stands for no character and must come out as U+FFFD, so that the JSON
  // stays valid UTF-8. The newline before it is kept. The second argument is the reason of a
  // rejection, passed on under "rejected".
  const std::string json = StateJson(BoardView{"\x93\x64\x8c\xf5\n\x80", 2, 65535, true}, "why");
  const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  EXPECT_EQ(state["message"].toString().toStdString(), "\xe9\x9b\xbb\xe5\x85\x89\n\xef\xbf\xbd");
  EXPECT_EQ(state["color"].toInt(), 2);
  EXPECT_EQ(state["color_name"].toString(), "orange");
  EXPECT_EQ(state["speed"].toInt(), 65535);
  EXPECT_EQ(state["paused"].toBool(), true);
  EXPECT_EQ(state["rejected"].toString(), "why");
  // These two come from the defaults of a view that was given just its first four fields: it shows
  // the message and no notification waits.
  EXPECT_EQ(state["showing"], "message");
  EXPECT_EQ(state["notifications_waiting"], 0);
  BoardView showing;
  showing.showing = ShowingKind::kNotification;
  showing.notificationsWaiting = 16;
  showing.playlistEntries = 3;
  showing.scheduled = true;
  const QJsonObject shown = QJsonDocument::fromJson(QByteArray::fromStdString(StateJson(showing))).object();
  EXPECT_EQ(shown["showing"], "notification");
  EXPECT_EQ(shown["notifications_waiting"], 16);
  EXPECT_EQ(shown["playlist_entries"], 3);
  EXPECT_EQ(shown["schedule"], true);
  // Colour 9 lies outside the seven named ones. The state still reports the number as it is, with
  // no name to go with it.
  const QJsonObject plain =
      QJsonDocument::fromJson(QByteArray::fromStdString(StateJson(BoardView{"", 9, 0, false}))).object();
  EXPECT_FALSE(plain.contains("rejected"));
  EXPECT_EQ(plain["color"].toInt(), 9);
  EXPECT_EQ(plain["color_name"].toString(), "");
}

// The configuration variables that Home Assistant's MQTT text, select, number,
// binary sensor, light (default schema), switch, sensor and event platforms document, with the
// ones each requires.
const std::set<std::string> kCommonKeys = {
    "availability",  "availability_mode", "availability_template", "availability_topic",
    "device",        "enabled_by_default", "encoding",             "entity_category",
    "entity_picture", "icon",             "json_attributes_template", "json_attributes_topic",
    "name",          "origin",            "payload_available",     "payload_not_available",
    "qos",           "state_topic",       "unique_id",             "value_template",
    "platform"};
// What the platforms that send commands add.
const std::set<std::string> kCommandKeys = {"command_template", "command_topic", "optimistic", "retain"};
// This set and those for the other platforms hold what a platform has beyond the common keys. The
// schema test accepts a key found in the common set, in the platform's own set or, for entities
// that take commands, in kCommandKeys. A configuration that starts to use another variable needs
// it entered here first.
const std::set<std::string> kTextKeys = {"max", "min", "mode", "pattern"};
const std::set<std::string> kSelectKeys = {"options"};
const std::set<std::string> kNumberKeys = {"max", "min", "mode", "step", "unit_of_measurement",
                                           "device_class", "payload_reset"};
const std::set<std::string> kBinarySensorKeys = {"device_class", "expire_after", "force_update",
                                                 "off_delay", "payload_off", "payload_on"};
const std::set<std::string> kSensorKeys = {"device_class", "expire_after", "force_update",
                                           "last_reset_value_template", "state_class", "unit_of_measurement"};
const std::set<std::string> kEventKeys = {"device_class", "event_types"};
// Checked against the nested "origin" object and not against the top level of a configuration.
const std::set<std::string> kOriginKeys = {"name", "sw_version", "support_url"};
const std::set<std::string> kLightKeys = {"payload_on", "payload_off", "state_value_template",
                                          "brightness_command_topic", "brightness_state_topic",
                                          "brightness_scale", "brightness_value_template",
                                          "brightness_command_template", "on_command_type"};
const std::set<std::string> kSwitchKeys = {"payload_on", "payload_off", "state_on", "state_off",
                                           "device_class"};
// Checked against the nested "device" object, which must be equal in all the configurations.
const std::set<std::string> kDeviceKeys = {"configuration_url", "connections", "hw_version",
                                           "identifiers", "manufacturer", "model", "model_id",
                                           "name", "serial_number", "suggested_area",
                                           "sw_version", "via_device"};

// Works for a missing key as well: its value reads as an empty string and fails the first check. +
// and # are wildcards for subscriptions, and MQTT does not allow them in a topic that is published
// to.
void ExpectTopic(const QJsonObject& config, const char* key) {
  const QString topic = config[key].toString();
  EXPECT_FALSE(topic.isEmpty()) << key;
  EXPECT_FALSE(topic.contains('+') || topic.contains('#')) << key;
}

// Node ids that Home Assistant can hold, which do not collide when client ids
// differ only in characters it cannot; and the configurations under another prefix.
TEST(MqttPayloads, NodeIdsStayApartAndThePrefixIsTheSettings) {
  const QRegularExpression form("^[A-Za-z0-9_-]+$");
  // The first five client ids would all become shop_1 if a forbidden character were merely
  // replaced by an underscore. The set shows such a collision, because insert reports false for an
  // id it already holds.
  std::set<std::string> ids;
  for (const char* clientId : {"shop 1", "shop/1", "shop+1", "shop_1", "shop.1", "caf\xc3\xa9"}) {
    const std::string id = DiscoveryNodeId(clientId);
    EXPECT_TRUE(form.match(QString::fromStdString(id)).hasMatch()) << id;
    EXPECT_TRUE(ids.insert(id).second) << clientId << " collides as " << id;
  }
  EXPECT_EQ(DiscoveryNodeId("shop_1"), "shop_1");  // nothing replaced, nothing added
  MqttSettings s;
  s.topic = "ledboard/shop-1";
  s.clientId = "shop-1";
  s.discoveryPrefix = "ha";
  // rfind with position 0 can match only at the start, so this tests that the topic begins with
  // the prefix and its slash.
  for (const RetainedPublish& p : DiscoveryConfigs(s)) EXPECT_EQ(p.topic.rfind("ha/", 0), 0u) << p.topic;
}

TEST(MqttPayloads, DiscoveryConfigsFollowTheHomeAssistantSchema) {
  MqttSettings s;
  s.topic = "ledboard/shop-1";
  s.clientId = "ledboard-shop.1-abcdef01";
  const std::vector<RetainedPublish> configs = DiscoveryConfigs(s);
  ASSERT_EQ(configs.size(), 9u);
  // <discovery prefix>/<component>/[<node_id>/]<object_id>/config
  const QRegularExpression topicForm(
      "^homeassistant/(text|select|number|binary_sensor|light|switch|sensor|event)/[A-Za-z0-9_-]+/[A-Za-z0-9_-]+/"
      "config$");
  std::set<std::string> components;
  std::set<QString> uniqueIds;
  std::optional<QJsonObject> firstDevice;
  for (const RetainedPublish& p : configs) {
    const QRegularExpressionMatch match = topicForm.match(QString::fromStdString(p.topic));
    ASSERT_TRUE(match.hasMatch()) << p.topic;
    const std::string component = match.captured(1).toStdString();
    components.insert(component);

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(p.payload), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << p.payload;
    const QJsonObject config = doc.object();
    // Entities that show and set nothing.
    const bool sensor = component == "binary_sensor" || component == "sensor" || component == "event";
    const std::set<std::string>& own = component == "text"            ? kTextKeys
                                       : component == "select"        ? kSelectKeys
                                       : component == "binary_sensor" ? kBinarySensorKeys
                                       : component == "sensor"        ? kSensorKeys
                                       : component == "event"         ? kEventKeys
                                       : component == "light"         ? kLightKeys
                                       : component == "switch"        ? kSwitchKeys
                                                                      : kNumberKeys;
    for (const QString& key : config.keys()) {
      EXPECT_TRUE(kCommonKeys.count(key.toStdString()) || own.count(key.toStdString()) ||
                  (!sensor && kCommandKeys.count(key.toStdString())))
          << component << " has no configuration variable " << key.toStdString();
    }
    // The origin needs a name; the device and the origin give the program's version.
    const QJsonObject origin = config["origin"].toObject();
    for (const QString& key : origin.keys()) {
      EXPECT_TRUE(kOriginKeys.count(key.toStdString())) << "origin has no variable " << key.toStdString();
    }
    EXPECT_EQ(origin["name"], "ledboard");
    EXPECT_FALSE(origin["sw_version"].toString().isEmpty());
    EXPECT_EQ(config["device"].toObject()["sw_version"], origin["sw_version"]);
    if (sensor) {
      EXPECT_FALSE(config.contains("command_topic"));
    } else {
      ExpectTopic(config, "command_topic");
      EXPECT_EQ(config["retain"], false);  // commands are not kept on the broker
    }
    ExpectTopic(config, "state_topic");
    ExpectTopic(config, "availability_topic");
    EXPECT_FALSE(config.contains("availability"));  // not together with availability_topic
    EXPECT_EQ(config["availability_topic"].toString().toStdString(), s.topic + "/status");
    EXPECT_EQ(config["payload_available"].toString(), "online");
    EXPECT_EQ(config["payload_not_available"].toString(), "offline");
    EXPECT_EQ(config["state_topic"].toString().toStdString(), s.topic + (component == "event" ? "/event" : "/state"));
    const QString stateTemplate =
        config[component == "light" ? "state_value_template" : "value_template"].toString();
    EXPECT_TRUE(stateTemplate.startsWith("{{ ") && stateTemplate.contains("value_json.")) << stateTemplate.toStdString();
    EXPECT_GE(config["qos"].toInt(-1), 0);
    EXPECT_LE(config["qos"].toInt(-1), 2);
    // A device needs a unique_id on each entity and identifiers or connections.
    const QString id = config["unique_id"].toString();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(uniqueIds.insert(id).second) << "unique_id repeated";
    const QJsonObject device = config["device"].toObject();
    for (const QString& key : device.keys()) {
      EXPECT_TRUE(kDeviceKeys.count(key.toStdString())) << "device has no variable " << key.toStdString();
    }
    ASSERT_TRUE(device["identifiers"].isArray());
    EXPECT_FALSE(device["identifiers"].toArray().isEmpty());
    if (!firstDevice) firstDevice = device;
    EXPECT_TRUE(device == *firstDevice) << "every entity belongs to one device";

    if (component == "binary_sensor") {
      // ON while paused, by the default payloads.
      EXPECT_EQ(config["value_template"].toString(), "{{ 'ON' if value_json.paused else 'OFF' }}");
    } else if (component == "sensor") {
      // Each names a key of the state.
      const QJsonObject state =
          QJsonDocument::fromJson(QByteArray::fromStdString(StateJson(BoardView{}))).object();
      const QString key = config["value_template"].toString().section("value_json.", 1).section(' ', 0, 0);
      EXPECT_TRUE(state.contains(key)) << key.toStdString();
    } else if (component == "event") {
      // Home Assistant takes an event as JSON with an event_type among event_types;
      // the template makes it from the board's event, whose type is "event".
      EXPECT_EQ(config["event_types"].toArray(), QJsonArray{"pass_done"});
      const QString eventTemplate = config["value_template"].toString();
      EXPECT_TRUE(eventTemplate.contains("'event_type': value_json.event"));
      // Every other key of the board's event goes on, those that not every event has as well.
      const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(PassDoneJson(
                                    PassDone{ShowingKind::kPlaylist, "m", 1, 2, 3}))).object();
      EXPECT_EQ(event["event"], "pass_done");
      for (const QString& key : event.keys()) {
        if (key == "event") continue;
        EXPECT_TRUE(eventTemplate.contains("'" + key + "': value_json." + key) ||
                    eventTemplate.contains("'" + key + "': value_json.get('" + key + "')"))
            << key.toStdString() << " is left out: " << eventTemplate.toStdString();
      }
    } else if (component == "text") {
      EXPECT_EQ(config["command_topic"].toString().toStdString(), s.topic + "/message");
      EXPECT_GE(config["min"].toInt(0), 0);
      EXPECT_LE(config["max"].toInt(), 255);  // the longest state Home Assistant keeps
      EXPECT_TRUE(config["mode"].toString() == "text" || config["mode"].toString() == "password");
      // A state longer than max is refused: the template keeps it within.
      EXPECT_EQ(config["value_template"].toString(),
                QString("{{ value_json.message[:%1] }}").arg(config["max"].toInt()));
    } else if (component == "light" || component == "switch") {
      // What Home Assistant sends on <topic>/set is a command the board takes,
      // and sets the one setting the entity stands for.
      EXPECT_EQ(config["command_topic"].toString().toStdString(), s.topic + "/set");
      for (const char* key : {"payload_on", "payload_off"}) {
        const MqttCommand command = CommandFromMqtt("set", config[key].toString().toStdString());
        ASSERT_TRUE(command && *command) << key;
        const auto* set = std::get_if<BoardSetCommand>(&**command);
        ASSERT_NE(set, nullptr);
        const bool on = std::string_view(key) == "payload_on";
        EXPECT_EQ(set->lit, component == "light" ? std::optional<bool>(on) : std::nullopt);
        EXPECT_EQ(set->paused, component == "switch" ? std::optional<bool>(on) : std::nullopt);
        EXPECT_TRUE(stateTemplate.contains(config[key].toString())) << "the state renders as " << key;
      }
    } else if (component == "select") {
      EXPECT_EQ(config["command_topic"].toString().toStdString(), s.topic + "/color");
      QStringList options;
      for (const QJsonValue& o : config["options"].toArray()) options << o.toString();
      EXPECT_EQ(options, (QStringList{"red", "green", "orange", "blue", "magenta", "cyan", "white"}));
      EXPECT_EQ(config["value_template"].toString(), "{{ value_json.color_name }}");
    } else if (component == "number") {
      EXPECT_EQ(config["command_topic"].toString().toStdString(), s.topic + "/speed");
      EXPECT_LT(config["min"].toDouble(), config["max"].toDouble());
      EXPECT_EQ(config["min"].toInt(), 0);
      EXPECT_EQ(config["max"].toInt(), 65535);
      EXPECT_GE(config["step"].toDouble(), 0.001);
      const QString mode = config["mode"].toString();
      EXPECT_TRUE(mode == "auto" || mode == "box" || mode == "slider");
    }
  }
  EXPECT_EQ(components, (std::set<std::string>{"text", "select", "number", "binary_sensor", "light", "switch",
                                               "sensor", "event"}));
}

TEST(MqttPayloads, TheDeviceLinksToTheWebPageOnlyWhenThereIsOne) {
  MqttEntries entries;
  entries.url = "mqtt://127.0.0.1";
  for (const std::string page : {"", "http://shop-pc:8080/"}) {
    entries.webPageUrl = page;
    // The settings are made from entries as a user gives them, so the page address is followed
    // from there to the device. The result is again an optional inside a result, hence the double
    // dereference below.
    const auto read = MqttSettingsOf(entries, "shop-pc", "/profile");
    ASSERT_TRUE(read && *read) << (read ? "" : read.reason());
    for (const RetainedPublish& p : DiscoveryConfigs(**read)) {
      const QJsonObject device = QJsonDocument::fromJson(QByteArray::fromStdString(p.payload)).object()["device"].toObject();
      // Without a page the key must be absent and not empty. The next line holds in both cases, as
      // a missing key reads as an empty string.
      EXPECT_EQ(device.contains("configuration_url"), !page.empty()) << p.topic;
      EXPECT_EQ(device["configuration_url"].toString().toStdString(), page) << p.topic;
    }
  }
}

}  // namespace

namespace {

TEST(MqttPayloads, ASetCommandCarriesWhatItNamesCheckedAsOnItsOwnTopic) {
  const struct {
    const char* payload;
    BoardSetCommand set;
  } cases[] = {
      {R"({"on":false})", {.lit = false}},
      {R"({"paused":true})", {.paused = true}},
      {R"({"message":"Caf\uFF71","color":"Blue","speed":12,"paused":false,"on":true})",
       {.message = "Caf\xb1", .colorIndex = 3, .speed = 12, .paused = false, .lit = true}},
      {R"({"color":6,"speed":65535})", {.colorIndex = 6, .speed = 65535}},
      {R"({"brightness":1})", {.brightness = 1}},
      {R"({"on":true,"brightness":100})", {.lit = true, .brightness = 100}},
      {R"({"color":" 2 "})", {.colorIndex = 2}},  // a string as the colour topic takes it
      {R"({ "message" : "a,\"}{[", "speed" : 7 , "brightness":100})", {.message = "a,\"}{[", .speed = 7, .brightness = 100}},
      {R"({"message":"\u6F22"})", {.message = "\x8a\xbf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    const RemoteCommand command = Accepted("set", c.payload);
    ASSERT_TRUE(std::holds_alternative<BoardSetCommand>(command));
    EXPECT_EQ(std::get<BoardSetCommand>(command), c.set);
  }
  // An empty payload deletes a retained message; an empty object names nothing.
  EXPECT_FALSE(CommandOf("set", ""));
  EXPECT_FALSE(CommandOf("set", "{}"));
}

TEST(MqttPayloads, ASetCommandWithOneBadPartIsRefusedWhole) {
  const struct {
    std::string payload;
    const char* said;
  } cases[] = {
      {"not json", "not a JSON object"},
      {"[1,2]", "not a JSON object"},
      {R"({"on":"yes"})", "on is not true or false"},
      {R"({"paused":1})", "paused is not true or false"},
      {R"({"dim":50})", "\"dim\" is none of"},
      {R"({"brightness":0})", "1 to 100"},
      {R"({"brightness":101})", "1 to 100"},
      {R"({"brightness":50.5})", "1 to 100"},
      {R"({"brightness":true})", "1 to 100"},
      {R"({"color":7,"on":false})", "0 to 6"},
      {R"({"speed":1.5})", "the speed 1.5 was rejected: a speed is a whole number from 0 to 65535"},
      {R"({"speed":-1})", "0 to 65535"},
      // The speed and the brightness are numbers written as whole numbers.
      {R"({"speed":"20"})", "the speed \"20\" was rejected"},
      {R"({"speed":1e1})", "the speed 1e1 was rejected"},
      {R"({"speed":20.0})", "the speed 20.0 was rejected"},
      {R"({"sp\u0065ed":2E1 })", "the speed 2E1 was rejected"},
      {R"({"brightness":"50"})", "the brightness \"50\" was rejected"},
      {R"({"brightness":5e1})", "1 to 100"},
      // A value that is no colour is quoted as written.
      {R"({"color":true})", "the colour true was rejected"},
      {R"({"color":1.5})", "the colour 1.5 was rejected"},
      {R"({"color":[3]})", "the colour [3] was rejected"},
      {R"({"color":null})", "the colour null was rejected"},
      // A surrogate escape without its pair is no character, wherever it stands.
      {R"({"message":"\ud800"})", "unpaired surrogate"},
      {R"({"message":"a\udc00b","on":true})", "unpaired surrogate"},
      {R"({"message":"\ud83d\u0041"})", "unpaired surrogate"},
      {R"({"color":"\udfff"})", "unpaired surrogate"},
      {R"({"message":5})", "message is not a string"},
      {R"({"message":"\u00e9\ud83d\ude00"})", "has no code page 932 form"},
      {R"({"message":")" + std::string(5000, 'x') + R"("})", "more than 2040"},
      {R"({"message":")" + std::string(20000, 'x') + R"("})", "longer than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.substr(0, 60));
    const MqttCommand parsed = CommandFromMqtt("set", c.payload);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.reason().find(c.said), std::string::npos) << parsed.reason();
    EXPECT_LT(parsed.reason().size(), 300u);
  }
}

TEST(MqttPayloads, TheStateSaysWhetherTheBoardIsLitAndHowBright) {
  for (const bool lit : {true, false}) {
    const QJsonObject state =
        QJsonDocument::fromJson(QByteArray::fromStdString(StateJson(BoardView{"m", 1, 2, false, lit, 37}))).object();
    // toBool gives false for a missing key or another type, so without this check the unlit case
    // would pass even if the state said nothing.
    ASSERT_TRUE(state["on"].isBool());
    EXPECT_EQ(state["on"].toBool(), lit);
    // The brightness is reported in both rounds, so it remains known while the board is unlit.
    EXPECT_EQ(state["brightness"], 37);
  }
}

}  // namespace
