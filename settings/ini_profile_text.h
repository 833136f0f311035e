#pragma once
// The text of an INI profile: finding one entry's value, changing one entry's
// line, and the value syntax. Pure functions on bytes; no file access.
//
// Lines (a line ends at "\n"; a "\r" before it belongs to the line end):
// - blank, or a note: the first character that is not a blank (space, tab) is
//   ";" or "#";
// - "[name]": a section; blanks around the name do not count;
// - "key=value": an entry of the section above it; blanks around the key and
//   before the value do not count. ";" and "#" inside a value are text;
// - anything else is kept and means nothing.
// An entry that appears twice is read from its last line, and that line is the
// one a write changes; sections of the same name count as one.
//
// Values, in the form that QSettings writes and reads (so that profiles written
// before stay readable, and these files stay readable by it):
// - blanks at either end do not count; a part in double quotes keeps its
//   blanks and commas;
// - escapes: \n \t \r \a \b \f \v \" \\ \' \?, \x followed by hexadecimal digits
//   (a Unicode code point), \ followed by octal digits;
// - an unquoted comma separates the items of a list;
// - "@@" at the start stands for a single "@"; "@ByteArray(...)" holds bytes
//   (each escape or character one byte); "@Invalid()", "@Variant(...)" and the
//   other "@Type(...)" forms hold values that are neither text nor bytes.
//
// Each entry is decoded on its own: a value that is UTF-8 is Unicode text; one
// that is not, but is valid code page 932 (as a Japanese Windows editor saves
// it), is that text; any other value is its bytes as they stand.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What an entry's value holds.
struct IniValue {
  enum class Kind {
    kText,   // text (or a list of texts); bytes holds it in code page 932
    kBytes,  // bytes that are not text: @ByteArray(...), or a value that is
             // neither UTF-8 nor code page 932
    kOther,  // a value of another type, or text without a code page 932 form
  };
  Kind kind = Kind::kOther;
  bool isList = false;  // items joined by ", " in bytes
  std::string bytes;
};

// The value of section/key in the INI text, undecoded (what follows "=" on its
// line); nullopt when there is no such entry.
std::optional<std::string_view> FindIniEntry(std::string_view text, std::string_view section,
                                             std::string_view key);

// The INI text with section/key set to the encoded value: the entry's line
// replaced, or a new line after the last entry of its section, or a new section
// at the end. Every other byte of the text stays as it was.
std::string SetIniEntry(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view encodedValue);

// The names of the text's sections, each once, in the order they first appear.
std::vector<std::string> IniSectionNames(std::string_view text);

// The INI text without the sections whose name drop says so: each such header,
// the lines under it up to the next header, and the blank lines just before it
// (which set it apart) go; every other byte stays. So a section dropped and
// added again at the end leaves the text as it was.
std::string RemoveIniSections(std::string_view text, const std::function<bool(std::string_view)>& drop);

// The meaning of an undecoded value.
IniValue DecodeIniValue(std::string_view raw);

// The meaning of an undecoded value that holds UTF-8 text for other programs
// (a topic, a user name, a path): quotes and escapes as above, but an unquoted
// comma is text and the text stays Unicode, never passing through code page
// 932. "@@" stands for "@"; @ByteArray(...) of UTF-8 bytes is that text.
// nullopt when the value is not UTF-8 or holds a value of another type.
std::optional<std::string> DecodeIniText(std::string_view raw);

// Whether bytes are valid UTF-8.
bool IsUtf8Text(std::string_view bytes);

// The value form of an integer: decimal.
std::string EncodeIniInt(int32_t value);

// The value form of a string of code page 932 bytes: its UTF-8 text when the
// bytes convert to Unicode and back unchanged, else @ByteArray(...) of them.
std::string EncodeIniString(std::string_view cp932);
