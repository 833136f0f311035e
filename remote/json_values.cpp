/*
 * Checks Qt's parsed JSON for broken UTF-16 and recovers from the raw text how numbers were
 * spelled. The check recurses through the parsed tree. The raw side is a small scanner whose
 * helpers take an index and return the one just past what they skipped, so the top-level walk
 * chains them from key to value to comma. It relies on Qt having accepted the text already and
 * does not validate it.
 */
#include "remote/json_values.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonObject>

namespace {

bool Unpaired(const QString& text) { return !text.isValidUtf16(); }

bool HoldsUnpaired(const QJsonValue& value) {
  if (value.isString()) return Unpaired(value.toString());
  if (value.isArray()) {
    for (const QJsonValue& item : value.toArray()) {
      if (HoldsUnpaired(item)) return true;
    }
  }
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      // Keys are tested along with values, since an escape can leave a lone surrogate in either.
      if (Unpaired(it.key()) || HoldsUnpaired(it.value())) return true;
    }
  }
  return false;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t SkipBlanks(std::string_view s, size_t i) {
  while (i < s.size() && Blank(s[i])) ++i;
  return i;
}

// Past the closing quote of the string whose opening quote is at i.
size_t StringEnd(std::string_view s, size_t i) {
  // A backslash skips the byte after it too, so an escaped quote does not end the string: for
  // "a\"b" the index goes 1, 2, 4, 5 and the result is 6.
  for (++i; i < s.size() && s[i] != '"'; i += s[i] == '\\' ? 2 : 1) {
  }
  return std::min(i + 1, s.size());
}

// Past the value that starts at i.
size_t ValueEnd(std::string_view s, size_t i) {
  if (s[i] == '"') return StringEnd(s, i);
  if (s[i] == '{' || s[i] == '[') {
    int depth = 0;
    while (i < s.size()) {
      const char c = s[i];
      // Strings are jumped whole, so a bracket inside one, as in ["]"], leaves depth alone.
      if (c == '"') {
        i = StringEnd(s, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return i;
  }
  while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && !Blank(s[i])) ++i;
  return i;
}

// The key that the quoted string quoted stands for.
QString KeyOf(std::string_view quoted) {
  const std::string_view inner = quoted.substr(1, quoted.size() >= 2 ? quoted.size() - 2 : 0);
  if (inner.find('\\') == std::string_view::npos) {
    return QString::fromUtf8(inner.data(), static_cast<qsizetype>(inner.size()));
  }
  // Qt decodes the escapes, so the key equals the one in its parsed object; the array gives the
  // string a container to be parsed in.
  const QByteArray list = "[" + QByteArray(quoted.data(), static_cast<qsizetype>(quoted.size())) + "]";
  return QJsonDocument::fromJson(list).array().at(0).toString();
}

}  // namespace

bool HoldsUnpairedSurrogate(const QJsonDocument& document) {
  if (document.isObject()) return HoldsUnpaired(document.object());
  return document.isArray() && HoldsUnpaired(document.array());
}

std::map<QString, std::string> TopLevelNumbersAsWritten(std::string_view json) {
  std::map<QString, std::string> numbers;
  size_t i = SkipBlanks(json, 0);
  if (i >= json.size() || json[i] != '{') return numbers;
  for (i = SkipBlanks(json, i + 1); i < json.size() && json[i] == '"';) {
    const size_t keyEnd = StringEnd(json, i);
    const QString key = KeyOf(json.substr(i, keyEnd - i));
    i = SkipBlanks(json, keyEnd);
    if (i >= json.size() || json[i] != ':') break;
    i = SkipBlanks(json, i + 1);
    if (i >= json.size()) break;
    const size_t end = ValueEnd(json, i);
    if (json[i] == '-' || (json[i] >= '0' && json[i] <= '9')) {
      numbers[key] = std::string(json.substr(i, end - i));
    } else {
      // A later duplicate that is no number removes the earlier entry: {"a":1,"a":"x"} yields
      // nothing for a.
      numbers.erase(key);
    }
    i = SkipBlanks(json, end);
    if (i >= json.size() || json[i] != ',') break;
    i = SkipBlanks(json, i + 1);
  }
  return numbers;
}

std::optional<int64_t> WholeNumberAsWritten(std::string_view written, int64_t min, int64_t max) {
  const bool negative = !written.empty() && written[0] == '-';
  if (negative) written.remove_prefix(1);
  if (written.empty()) return std::nullopt;
  int64_t value = 0;
  const int64_t most = std::max(max, negative ? -min : int64_t{0}) + 1;  // clamped above: no overflow
  for (const char c : written) {
    if (c < '0' || c > '9') return std::nullopt;
    // Once over the limit the value stays there: with 0 to 100, 250 runs 2, 25, 101 and is refused
    // below.
    value = std::min<int64_t>(value * 10 + (c - '0'), most);
  }
  if (negative) value = -value;
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::string JsonValueText(const QJsonValue& value) {
  // QJsonDocument is built from an array or object, so a bare value is wrapped in an array first.
  const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return list.mid(1, list.size() - 2).toStdString();  // without the brackets
}
