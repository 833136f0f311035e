#pragma once
// Code page 932 bytes to and from Qt's Unicode strings, for the widgets that
// show and edit the board's Shift-JIS texts (Qt Core only, so in the core).

#include <QString>
#include <string>
#include <string_view>

// Each byte, or byte pair, that has no Unicode character (0x80, 0xA0, 0xFD to
// 0xFF, an unassigned pair) becomes the private-use character U+F700 + byte, so
// that the text converts back to the same bytes. A lead byte at the very end,
// whose trail byte was cut off, is dropped.
QString Cp932ToQString(std::string_view bytes);

// The inverse: every character in code page 932 becomes its bytes, U+F780 to
// U+F7FF the byte it stands for, and any other character "?".
std::string QStringToCp932(const QString& text);
