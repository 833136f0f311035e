#include "settings/dialog_rules.h"

#include <limits>

#include <QList>

namespace dialog_rules {

namespace {

constexpr size_t kReadCharacters = 31;  // the edit's text is read into 32 characters

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// White space as strtol skips it in the C locale.
bool IsSpace(char c) { return IsBlank(c) || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int32_t> ParseEditInteger(std::string_view text) {
  // Digits, signs and blanks are ASCII, so cutting at a byte count decides
  // the same as cutting at a character count.
  text = text.substr(0, kReadCharacters);
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const size_t first = i;

  // strtol: white space, a sign, digits. Without digits nothing is read.
  size_t p = first;
  while (p < text.size() && IsSpace(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p >= text.size() || !IsDigit(text[p])) return std::nullopt;  // read 0, not from a "0"

  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; p < text.size() && IsDigit(text[p]); ++p) {
    if (magnitude < kLimit) magnitude = magnitude * 10 + (text[p] - '0');
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();

  while (p < text.size() && IsBlank(text[p])) ++p;
  if (p != text.size()) return std::nullopt;
  if (value == 0 && text[first] != '0') return std::nullopt;
  return static_cast<int32_t>(value);
}

size_t EditTextByteCount(std::string_view sjisText) {
  size_t count = sjisText.size();
  for (size_t i = 0; i < sjisText.size(); ++i) {
    if (sjisText[i] == '\n' && (i == 0 || sjisText[i - 1] != '\r')) ++count;
  }
  return count;
}

QString IntegerPrompt() { return QStringLiteral("整数を入力してください。"); }

QString IntegerRangePrompt(int minimum, int maximum) {
  return QStringLiteral("%1 から %2 までの整数を入力してください。").arg(minimum).arg(maximum);
}

QString MaxBytesPrompt(size_t maximum) {
  return QStringLiteral("%1 文字以内で入力してください。").arg(maximum);
}

QString UnencodablePrompt(const QString& character) {
  const char32_t code = character.toUcs4().value(0);
  const QString hex = QString::number(static_cast<uint>(code), 16).toUpper();
  return QStringLiteral("「%1」(U+%2) はシフト JIS にない文字なので使えません。")
      .arg(character, hex.rightJustified(4, QLatin1Char('0')));
}

}  // namespace dialog_rules
