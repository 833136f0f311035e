#pragma once
// The command datagram: a 7-byte tag ("<color>", "<speed>" or "<comme>") and a
// value. Pure functions only, so that a datagram is fully parsed before anything
// shared is touched.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/remote_command.h"

// At most this many bytes of a datagram are read; the rest is lost.
inline constexpr size_t kDatagramReadLimit = 2047;
// Length of every tag.
inline constexpr size_t kTagLength = 7;
// The longest value a datagram can carry.
inline constexpr size_t kMaxValueLength = kDatagramReadLimit - kTagLength;

inline constexpr char kColorTag[] = "<color>";
inline constexpr char kSpeedTag[] = "<speed>";
inline constexpr char kCommentTag[] = "<comme>";

// The text of a datagram: its bytes up to the first NUL, of at most the first
// kDatagramReadLimit bytes.
std::string DatagramText(const char* bytes, size_t length);

// Whether two datagram texts are the same Shift-JIS string: byte for byte, except
// that a lead byte standing alone at the very end does not count.
bool SameDatagramText(std::string_view a, std::string_view b);

// The decimal integer at the start of value, as the C library's atoi reads it in
// the C locale: leading white space skipped, one optional sign, digits up to the
// first other byte; no digits give 0; a number too large wraps around in 32 bits.
int32_t ParseDecimal(std::string_view value);

// The command a datagram text carries; none for anything that does not start
// with one of the tags exactly (letter case included).
std::optional<RemoteCommand> ParseCommand(std::string_view text);
