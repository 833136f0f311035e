#pragma once
// What every JSON command (MQTT's set, notify and playlist, and the web API's
// bodies) reads alike from Qt's parse of it and from its text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

// Whether a string or key anywhere in document holds a UTF-16 surrogate
// without its pair (written as an escape such as \ud800, which JSON lets
// through): such a string has no UTF-8 form and is no text, so the command is
// refused instead of taking it with a '?' in its place.
bool HoldsUnpairedSurrogate(const QJsonDocument& document);
inline constexpr char kUnpairedSurrogate[] =
    "it holds an unpaired surrogate escape (\\ud800 to \\udfff without its pair), which is no character";

// The text of each number that is a value of the JSON object json, by key, as
// written (Qt keeps only the value: 1e1, 10.0 and 10 are one to it). json is
// one that Qt has read as an object; for a key given twice, its last value.
std::map<QString, std::string> TopLevelNumbersAsWritten(std::string_view json);

// The value of a number written as a whole number, digits alone with an
// optional minus (20, not 20.0 or 2e1), from min to max; nothing for anything else.
std::optional<int64_t> WholeNumberAsWritten(std::string_view written, int64_t min, int64_t max);

// value as JSON text, for a refusal that quotes it: true, "x", null.
std::string JsonValueText(const QJsonValue& value);
