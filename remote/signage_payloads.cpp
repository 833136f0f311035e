/*
 * Reads notifications and playlists from JSON into checked values and writes such values back as
 * JSON. Both readers check in the same order: the size, the JSON itself, unknown keys, the fields
 * the two kinds share through ShownOf, then the fields of their own. The first failure ends the
 * read with a Reason that begins with where it stands, so a caller gets a whole value or none. The
 * writers build on ShownJson and leave out defaults, which the readers put back.
 */
#include "remote/signage_payloads.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <variant>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "remote/json_values.h"
#include "remote/mqtt_payloads.h"

namespace {

// Where a refusal stands: "the notification was rejected: ...",
// "the playlist was rejected: entry 3: ...".
struct Refusal {
  // Ends in ": " at both levels, since the reason is appended to it with nothing in between.
  std::string where;
  Reason operator()(const std::string& why) const { return Reason{where + why}; }
};

// The JSON object json holds; or nothing, with why saying what it is not (a
// file saved in Shift-JIS is told apart from one that is no JSON at all).
std::optional<QJsonObject> ObjectOf(std::string_view json, std::string& why) {
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
  if (error.error == QJsonParseError::IllegalUTF8String) {
    why = "it is not UTF-8 text";
    return std::nullopt;
  }
  // A text such as [1] parses without an error, so the type needs its own test.
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    why = "it is not a JSON object";
    return std::nullopt;
  }
  if (HoldsUnpairedSurrogate(document)) {
    why = kUnpairedSurrogate;
    return std::nullopt;
  }
  return document.object();
}

// The first key of object that is not among known, or nothing.
std::optional<std::string> UnknownKey(const QJsonObject& object, std::initializer_list<const char*> known) {
  // Names are compared whole and with case, so "Color" counts as unknown. QJsonObject is sorted by
  // key: what comes first there need not come first in the text.
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string key = it.key().toStdString();
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; })) return key;
  }
  return std::nullopt;
}

// A JSON number that is a whole number from min to max.
std::optional<int64_t> WholeNumber(const QJsonValue& value, int64_t min, int64_t max) {
  if (!value.isDouble()) return std::nullopt;
  const double d = value.toDouble();
  // The range is tested before the cast, because casting a double that int64_t cannot hold is
  // undefined. Written as a negation, the test turns away NaN too. With 0 to 6, 3.0 gives 3, while
  // 2.5 and 7 give nothing.
  if (!(d >= static_cast<double>(min) && d <= static_cast<double>(max)) || std::floor(d) != d) return std::nullopt;
  return static_cast<int64_t>(d);
}

// The fields a notification and a playlist entry share, checked alike.
struct Shown {
  std::string message;
  // Empty means the key was not given, which differs from a given 0.
  std::optional<int32_t> colorIndex;
  std::optional<uint16_t> speed;
  int passes = 1;
};

// Stops at the first bad field, with refused putting the place before the reason. A key that is
// present with null is refused as a wrong type, not taken as absent.
std::variant<Shown, Reason> ShownOf(const QJsonObject& object, const Refusal& refused) {
  Shown shown;
  if (!object.contains("message")) return refused("it has no message");
  if (!object["message"].isString()) return refused("message is not a string");
  const std::string text = object["message"].toString().toStdString();
  if (text.empty()) return refused("the message is empty");
  const MqttCommand message = CommandFromMqtt("message", text);
  // The message level's own reason, after where it stands.
  if (!message) {
    // Swaps the other level's opening for a short one, so that a notification's reason reads "the
    // notification was rejected: the message: ..." and does not say rejected twice.
    std::string why = message.reason();
    constexpr std::string_view kOwnPrefix = "the message was rejected: ";
    if (why.starts_with(kOwnPrefix)) why = "the message: " + why.substr(kOwnPrefix.size());
    return refused(why);
  }
  shown.message = std::get<MessageCommand>(**message).message;
  if (object.contains("color")) {
    const QJsonValue color = object["color"];
    std::optional<int32_t> index;
    if (color.isString()) index = ColorFromText(color.toString().toStdString());
    // A string yields no number here, so an index found by name stays. The reason below spells out
    // the range and the names, so it has to change along with kColorCount.
    if (const std::optional<int64_t> number = WholeNumber(color, 0, kColorCount - 1)) {
      index = static_cast<int32_t>(*number);
    }
    if (!index) {
      return refused("color is a number from 0 to 6 or red, green, orange, blue, magenta, cyan or white");
    }
    shown.colorIndex = *index;
  }
  if (object.contains("speed")) {
    const std::optional<int64_t> speed = WholeNumber(object["speed"], 0, 65535);
    if (!speed) return refused("speed is a whole number from 0 to 65535");
    shown.speed = static_cast<uint16_t>(*speed);
  }
  if (object.contains("passes")) {
    const std::optional<int64_t> passes = WholeNumber(object["passes"], 1, kMaxNotificationPasses);
    if (!passes) return refused("passes is a whole number from 1 to " + std::to_string(kMaxNotificationPasses));
    shown.passes = static_cast<int>(*passes);
  }
  return shown;
}

QJsonObject ShownJson(const std::string& message, const std::optional<int32_t>& colorIndex,
                      const std::optional<uint16_t>& speed, int passes) {
  QJsonObject object;
  object["message"] = QString::fromStdString(MessageAsTypedUtf8(message));
  if (colorIndex) object["color"] = *colorIndex;
  if (speed) object["speed"] = *speed;
  if (passes != 1) object["passes"] = passes;
  return object;
}

std::string Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string TooLong(size_t limit) { return "it is longer than " + std::to_string(limit) + " bytes"; }

}  // namespace

Result<Notification> NotificationFromJson(std::string_view json) {
  const Refusal refused{"the notification was rejected: "};
  // Tested before parsing, so the parser never sees a longer payload.
  if (json.size() > kNotificationJsonLimit) return refused(TooLong(kNotificationJsonLimit));
  std::string notAnObject;
  const std::optional<QJsonObject> object = ObjectOf(json, notAnObject);
  if (!object) return refused(notAnObject);
  if (const auto key = UnknownKey(*object, {"message", "color", "speed", "passes", "seconds"})) {
    // Quotes at most 32 bytes of the key, which keeps the reason short however long the key is.
    return refused("\"" + key->substr(0, 32) + "\" is none of message, color, speed, passes and seconds");
  }
  // Comes before either value is checked: passes 0 with seconds 5 is refused for the pair, not for
  // the 0.
  if (object->contains("passes") && object->contains("seconds")) {
    return refused("it gives both passes and seconds");
  }
  std::variant<Shown, Reason> shown = ShownOf(*object, refused);
  // The reason already carries the prefix from refused, so it goes on unchanged.
  if (auto* reason = std::get_if<Reason>(&shown)) return std::move(*reason);
  Shown& s = std::get<Shown>(shown);
  Notification notification{std::move(s.message), s.colorIndex, s.speed, s.passes, std::nullopt};
  if (object->contains("seconds")) {
    const std::optional<int64_t> seconds = WholeNumber((*object)["seconds"], 1, kMaxNotificationSeconds);
    if (!seconds) return refused("seconds is a whole number from 1 to " + std::to_string(kMaxNotificationSeconds));
    notification.seconds = static_cast<int>(*seconds);
  }
  return notification;
}

Result<Playlist> PlaylistFromJson(std::string_view json) {
  const Refusal refused{"the playlist was rejected: "};
  if (json.size() > kPlaylistJsonLimit) return refused(TooLong(kPlaylistJsonLimit));
  std::string notAnObject;
  const std::optional<QJsonObject> object = ObjectOf(json, notAnObject);
  if (!object) return refused(notAnObject);
  if (const auto key = UnknownKey(*object, {"entries"})) {
    return refused("\"" + key->substr(0, 32) + "\" is not entries");
  }
  // A missing key reads as an undefined value and is refused here too, while an empty list passes
  // and gives a playlist without entries.
  if (!(*object)["entries"].isArray()) return refused("entries is not a list");
  const QJsonArray entries = (*object)["entries"].toArray();
  if (entries.size() > kMaxPlaylistEntries) {
    return refused("it has " + std::to_string(entries.size()) + " entries, more than " +
                   std::to_string(kMaxPlaylistEntries));
  }
  Playlist playlist;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const Refusal entryRefused{refused.where + "entry " + std::to_string(i + 1) + ": "};
    if (!entries[i].isObject()) return entryRefused("it is not a JSON object");
    const QJsonObject entry = entries[i].toObject();
    if (const auto key = UnknownKey(entry, {"message", "color", "speed", "passes", "days", "hours"})) {
      return entryRefused("\"" + key->substr(0, 32) + "\" is none of message, color, speed, passes, days and hours");
    }
    std::variant<Shown, Reason> shown = ShownOf(entry, entryRefused);
    if (auto* reason = std::get_if<Reason>(&shown)) return std::move(*reason);
    Shown& s = std::get<Shown>(shown);
    // Without days the entry keeps kEveryDay, and without hours both minutes stay empty;
    // PlaylistJson leaves the keys out for these same values.
    PlaylistEntry read{std::move(s.message), s.colorIndex, s.speed, s.passes, kEveryDay, std::nullopt, std::nullopt};
    std::string why;
    if (entry.contains("days")) {
      if (!entry["days"].isString()) return entryRefused("days is not a string");
      const std::optional<uint8_t> days = DaysFromText(entry["days"].toString().toStdString(), &why);
      if (!days) return entryRefused(why);
      read.days = *days;
    }
    if (entry.contains("hours")) {
      if (!entry["hours"].isString()) return entryRefused("hours is not a string");
      const std::optional<MinuteWindow> hours = HoursFromText(entry["hours"].toString().toStdString(), &why);
      if (!hours) return entryRefused(why);
      // Both ends are set together, as PlaylistJson writes hours only when it finds both.
      read.startMinute = hours->start;
      read.endMinute = hours->end;
    }
    playlist.entries.push_back(std::move(read));
  }
  return playlist;
}

std::string NotificationsRefusedReason(uint64_t count) {
  return (count == 1 ? std::string("a notification was") : std::to_string(count) + " notifications were") +
         " refused: " + std::to_string(kMaxWaitingNotifications) + " wait already";
}

std::string NotificationJson(const Notification& n) {
  // NotificationFromJson refuses passes and seconds together, so a set seconds hides passes: 3
  // passes with 20 seconds are written as seconds 20 alone.
  QJsonObject object = ShownJson(n.message, n.colorIndex, n.speed, n.seconds ? 1 : n.passes);
  if (n.seconds) object["seconds"] = *n.seconds;
  return Compact(object);
}

std::string PlaylistJson(const Playlist& playlist) {
  QJsonArray entries;
  for (const PlaylistEntry& e : playlist.entries) {
    QJsonObject entry = ShownJson(e.message, e.colorIndex, e.speed, e.passes);
    if (e.days != kEveryDay) entry["days"] = QString::fromStdString(DaysText(e.days));
    if (e.startMinute && e.endMinute) {
      entry["hours"] = QString::fromStdString(HoursText(MinuteWindow{*e.startMinute, *e.endMinute}));
    }
    entries.append(entry);
  }
  QJsonObject object;
  object["entries"] = entries;
  return Compact(object);
}
