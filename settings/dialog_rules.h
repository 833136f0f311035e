#pragma once
// The checks that the settings dialog runs on OK, and their prompts, as pure
// functions (no widgets), so that they can be tested and fuzzed alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

namespace dialog_rules {

inline constexpr int kSpeedMin = 0;
inline constexpr int kSpeedMax = 100;
inline constexpr size_t kMaxCommentBytes = 1000;
inline constexpr int kPortMin = 1;
inline constexpr int kPortMax = 65535;

// The integer of an edit's text (UTF-8), or nullopt when it holds none. Only the
// first 31 characters count. Blanks and tabs may lead; then a decimal number
// with an optional sign, as strtol reads it (it also skips further white space),
// clamped to the 32-bit range; then only blanks and tabs. A result of 0 counts
// only when the first character after the leading blanks is the digit 0, so
// "", "+0", "-0" and "x" are refused. Non-ASCII text is never a digit or a blank.
std::optional<int32_t> ParseEditInteger(std::string_view text);

// The length of the message edit's text in code page 932 bytes, each line break
// counting 2 (CR LF). Takes the Shift-JIS text; a bare LF counts as CR LF.
size_t EditTextByteCount(std::string_view sjisText);

// The prompts of a failed check.
QString IntegerPrompt();                          // not an integer
QString IntegerRangePrompt(int minimum, int maximum);  // outside minimum..maximum
QString MaxBytesPrompt(size_t maximum);           // a text over maximum bytes
// A character of the message (one, as UTF-16) that code page 932 has no code for.
QString UnencodablePrompt(const QString& character);

}  // namespace dialog_rules
