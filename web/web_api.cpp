/*
 * Turns request bodies into commands, notifications, playlists and passwords, and judges the
 * Origin, Host and Content-Type headers. The functions keep no state between calls, and a body
 * that does not fit comes back as a Reason instead of a value. ObjectOf is the common gate of the
 * state, check and login bodies; notifications and playlists get the UTF-8 check and then go to
 * their own readers.
 */
#include "web/web_api.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringDecoder>

#include <optional>

#include "board/codepage.h"
#include "remote/datagram.h"
#include "remote/json_values.h"
#include "remote/mqtt_payloads.h"
#include "remote/signage_payloads.h"

namespace {

// The checks run from cheap to costly: the size is tested before anything is decoded or parsed.
// The surrogate check comes last because it needs the parsed document: a JSON escape can name half
// a pair even in valid UTF-8.
Result<QJsonObject> ObjectOf(std::string_view body) {
  if (body.size() > kWebBodyLimit) return Reason{"the body is too large"};
  if (!IsUtf8(body)) return Reason{"the body is not UTF-8"};
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray(body.data(), static_cast<qsizetype>(body.size())), &error);
  if (error.error != QJsonParseError::NoError) return Reason{"the body is not JSON"};
  if (!document.isObject()) return Reason{"the body is not a JSON object"};
  if (HoldsUnpairedSurrogate(document)) return Reason{std::string("the body: ") + kUnpairedSurrogate};
  return document.object();
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder does its work only when its result becomes a QString, so text is needed although
  // nothing reads it. Stateless makes a sequence cut off at the end an error instead of a wait for
  // more bytes.
  const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return !decoder.hasError();
}

Result<std::vector<RemoteCommand>> CommandsFromJson(std::string_view body) {
  // Only the verdict of this parse is used; CommandFromMqtt reads the body again itself.
  const Result<QJsonObject> object = ObjectOf(body);
  if (!object) return Reason{object.reason()};
  // The body is what MQTT's <topic>/set takes: the same keys, the same checks,
  // applied in one step.
  const MqttCommand command = CommandFromMqtt("set", body);
  if (!command) return Reason{command.reason()};
  // command has two layers: the outer tells whether the body was accepted, the inner whether it
  // holds a command at all. Hence the double dereference below.
  if (!*command) return Reason{"no field to change"};
  return std::vector<RemoteCommand>{**command};
}

Result<Notification> NotificationFromBody(std::string_view body) {
  if (!IsUtf8(body)) return Reason{"the body is not UTF-8"};
  return NotificationFromJson(body);
}

Result<Playlist> PlaylistFromBody(std::string_view body) {
  if (!IsUtf8(body)) return Reason{"the body is not UTF-8"};
  return PlaylistFromJson(body);
}

Result<std::string> MessageCheckJson(std::string_view body) {
  const Result<QJsonObject> object = ObjectOf(body);
  if (!object) return Reason{object.reason()};
  const QJsonValue message = object->value("message");
  if (!message.isString()) return Reason{"message must be text"};
  size_t bytes = 0;
  QString refused;
  const QString text = message.toString();
  // Goes by code point, so a character outside the 16-bit range is tried and reported whole, not
  // as two halves. Refused characters add nothing to bytes: one ASCII letter, one kana and one
  // emoji give 3, with the emoji in refused.
  for (char32_t c : text.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    const std::optional<std::string> encoded = Utf8ToCp932(one.toStdString());
    if (encoded) {
      bytes += encoded->size();
    } else if (!refused.contains(one)) {
      refused += one;
    }
  }
  QJsonObject answer;
  answer["bytes"] = static_cast<qint64>(bytes);
  answer["limit"] = static_cast<qint64>(kMaxValueLength);
  answer["refused"] = refused;
  return QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString();
}

Result<std::string> PasswordFromJson(std::string_view body) {
  const Result<QJsonObject> object = ObjectOf(body);
  if (!object) return Reason{object.reason()};
  const QJsonValue password = object->value("password");
  if (!password.isString()) return Reason{"password must be text"};
  return password.toString().toStdString();
}

bool IsSameOrigin(std::string_view origin, std::string_view host, bool tls) {
  if (origin.empty()) return true;  // not a browser's cross-site request: the other checks hold
  if (host.empty()) return false;
  const std::string own = std::string(tls ? "https://" : "http://") + std::string(host);
  return origin == own;
}

bool IsLoopbackHost(std::string_view host) {
  std::string_view name = host;
  // An IPv6 address stands in brackets because it has colons itself; it is handled before the port
  // is cut off at the last colon.
  if (!name.empty() && name.front() == '[') {
    const size_t end = name.find(']');
    if (end == std::string_view::npos) return false;
    return name.substr(1, end - 1) == "::1";
  }
  const size_t colon = name.rfind(':');
  if (colon != std::string_view::npos) name = name.substr(0, colon);
  if (name == "localhost") return true;
  // 127.x.x.x written as four decimal parts.
  if (name.rfind("127.", 0) != 0) return false;
  // Two more dots must bring the count to 4, each part with a digit: "127.1" stops at 2 and is
  // refused. A letter ends it at once, so a DNS name that merely begins with "127." does not pass.
  int parts = 2;  // the 127 and the one under way
  bool digit = false;
  for (char c : name.substr(4)) {
    if (c == '.') {
      if (!digit) return false;
      ++parts;
      digit = false;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return false;
    }
  }
  return parts == 4 && digit;
}

bool IsJsonMediaType(std::string_view contentType) {
  // Without a semicolon find gives npos, and substr then takes the whole header.
  std::string_view type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  static constexpr std::string_view kJson = "application/json";
  // Equal lengths keep the index below inside kJson.
  if (type.size() != kJson.size()) return false;
  for (size_t i = 0; i < type.size(); ++i) {
    const char c = type[i] >= 'A' && type[i] <= 'Z' ? static_cast<char>(type[i] - 'A' + 'a') : type[i];
    if (c != kJson[i]) return false;
  }
  return true;
}
