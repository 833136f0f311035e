// The INI text of a profile as editors leave it: Windows line ends, a byte
// order mark, no final line end, entries or sections that appear twice.

#include "settings/ini_profile_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <string>

namespace {

// Each row sets one key of section Data to 4 and compares the whole text, so a stray change to any
// other byte fails too. Reading the entry back then ties the writer to the reader.
TEST(IniProfileText, ChangingAnEntryKeepsTheFormOfTheText) {
  struct Case {
    const char* what;
    std::string before;
    const char* key;
    std::string after;
  };
  // An added line ends as the text's lines do, while a changed last line stays without a line end.
  // In the lone carriage return row, the line feed that closes the old last line joins its \r,
  // giving \r\n, yet the new line ends in plain \n like the header. With the section there twice,
  // the new entry goes into the last one. A missing section is appended after one blank line.
  // Blanks in the header stay, but those around a changed key go: "  color =2" becomes "color=4".
  const Case cases[] = {
      {"Windows line ends", "[Data]\r\ncolor=2\r\n", "color", "[Data]\r\ncolor=4\r\n"},
      {"a new entry after Windows line ends", "[Data]\r\ncolor=2\r\n", "port",
       "[Data]\r\ncolor=2\r\nport=4\r\n"},
      {"no line end at the end", "[Data]\ncolor=2", "port", "[Data]\ncolor=2\nport=4\n"},
      {"a changed last line without a line end", "[Data]\ncolor=2", "color", "[Data]\ncolor=4"},
      {"a lone carriage return at the end", "[Data]\ncolor=2\r", "port",
       "[Data]\ncolor=2\r\nport=4\n"},
      {"byte order mark", "\xEF\xBB\xBF[Data]\ncolor=2\n", "color",
       "\xEF\xBB\xBF[Data]\ncolor=4\n"},
      {"the entry twice: the last one counts", "[Data]\ncolor=1\ncolor=2\n", "color",
       "[Data]\ncolor=1\ncolor=4\n"},
      {"the section twice", "[Data]\ncolor=1\n[Font32]\nlfWidth=0\n[Data]\nport=1\n",
       "commentspeed", "[Data]\ncolor=1\n[Font32]\nlfWidth=0\n[Data]\nport=1\ncommentspeed=4\n"},
      {"an entry of another section with the same name", "[Font32]\ncolor=1\n", "color",
       "[Font32]\ncolor=1\n\n[Data]\ncolor=4\n"},
      {"a new section after Windows line ends", "[Font32]\r\ncolor=1\r\n", "color",
       "[Font32]\r\ncolor=1\r\n\r\n[Data]\r\ncolor=4\r\n"},
      {"a new section after a last line without its Windows line end", "[Font32]\r\ncolor=1", "color",
       "[Font32]\r\ncolor=1\r\n\r\n[Data]\r\ncolor=4\r\n"},
      {"blanks around the key and the section name", "[ Data ]\n  color =2\n", "color",
       "[ Data ]\ncolor=4\n"},
      // A new entry goes after the section's last entry (here its header): notes
      // and blank lines below that belong to what follows them.
      {"a note that looks like an entry", "[Data]\n;color=1\n#color=2\n", "color",
       "[Data]\ncolor=4\n;color=1\n#color=2\n"},
      {"an empty text", "", "color", "[Data]\ncolor=4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string after = SetIniEntry(c.before, "Data", c.key, "4");
    EXPECT_EQ(after, c.after);
    // Writer and reader must pick the same line: with color=1 followed by color=4, a reader that
    // stopped at the first would return 1.
    EXPECT_EQ(FindIniEntry(after, "Data", c.key), std::optional<std::string_view>("4"));
  }
}

// In raw, a doubled backslash in the literal is an escape for the decoder to resolve, while a
// single one such as \x95 is already the byte itself.
TEST(IniProfileText, ValuesReadAsQSettingsWritesThem) {
  struct Case {
    const char* what;
    std::string raw;
    IniValue::Kind kind;
    std::string bytes;
  };
  // Octal 101 is 65, the letter A, and octal 60 is 48, the digit 0. In the quoted row the blanks
  // inside the quotes stay, but the one after the closing quote goes, so a single blank precedes
  // c. Byte 0x5C is also the backslash: after the lead byte 0x95 it belongs to a character and
  // must not start an escape, whereas after 0xFF it does, and 0x5C with n becomes a line feed.
  const Case cases[] = {
      {"blanks around do not count", " \t a b \t", IniValue::Kind::kText, "a b"},
      {"escaped blanks at the end stay", "a\\t \\x20", IniValue::Kind::kText, "a\t  "},
      {"an escape that stands for nothing", "a\\zb\\x", IniValue::Kind::kText, "ab"},
      {"octal escapes", "\\101\\60", IniValue::Kind::kText, "A0"},
      {"a quoted part amid text", "a \" b \" c", IniValue::Kind::kText, "a  b c"},
      {"bytes with escapes", "@ByteArray(\\x82\\xa0)", IniValue::Kind::kBytes, "\x82\xA0"},
      {"a list with a typed item", "@ByteArray(a), b", IniValue::Kind::kOther, ""},
      {"a list with a single at sign", "@x, b", IniValue::Kind::kOther, ""},
      {"a list with a doubled at sign", "@@x, b", IniValue::Kind::kText, "@x, b"},
      {"another type", "@Rect(1 2 3 4)", IniValue::Kind::kOther, ""},
      {"an unknown type is text", "@Frame(1)", IniValue::Kind::kText, "@Frame(1)"},
      {"code page 932 with a trail byte 0x5C", "\x95\x5C\x8E\xA6", IniValue::Kind::kText,
       "\x95\x5C\x8E\xA6"},
      {"bytes that are neither", "\xFF\x5Cn", IniValue::Kind::kBytes, "\xFF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IniValue value = DecodeIniValue(c.raw);
    EXPECT_EQ(value.kind, c.kind);
    // For kOther only the kind is checked; the empty bytes in those rows are never compared.
    if (c.kind != IniValue::Kind::kOther) {
      EXPECT_EQ(value.bytes, c.bytes);
    }
  }
  // A value written is read back as it was.
  for (const std::string& bytes : {std::string("a\\b \"c\" ;#="), std::string(" \x82\xA0 "),
                                   std::string("@\x01" "f\xFF" "0")}) {
    // The third sample is split into pieces because a hex escape takes every hex digit after it:
    // \x01f and \xFF0 would each be read as one escape.
    const IniValue value = DecodeIniValue(EncodeIniString(bytes));
    // Either kText or kBytes will do here, as long as the content survives.
    EXPECT_NE(value.kind, IniValue::Kind::kOther) << bytes;
    EXPECT_EQ(value.bytes, bytes);
  }
}

// Dropping sections takes the blank lines that set them apart, so that a file
// whose sections are dropped and added again and again keeps its length.
TEST(IniProfileText, DroppedSectionsTakeTheBlankLinesBeforeThem) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  // Only blank lines above a dropped section go with it, so the one below P1 still sets MQTT
  // apart, or stays above Data when P1 came first. At the end of the text, blank lines below the
  // last dropped section go as well. A line of blanks and tabs counts as blank.
  const Case cases[] = {
      {"the last section", "[Data]\ncolor=1\n\n[P1]\nm=a\n", "[Data]\ncolor=1\n"},
      {"the last sections, each set apart", "[Data]\ncolor=1\n\n[P1]\nm=a\n\n[P2]\nm=b\n\n",
       "[Data]\ncolor=1\n"},
      {"a section amid others", "[Data]\ncolor=1\n\n[P1]\nm=a\n\n[MQTT]\nurl=u\n",
       "[Data]\ncolor=1\n\n[MQTT]\nurl=u\n"},
      {"several blank lines, Windows line ends", "[Data]\r\ncolor=1\r\n\r\n \t\r\n[P1]\r\nm=a\r\n",
       "[Data]\r\ncolor=1\r\n"},
      {"a note before it stays", "[Data]\ncolor=1\n\n; the playlist\n[P1]\nm=a\n",
       "[Data]\ncolor=1\n\n; the playlist\n"},
      {"no blank line before it", "[Data]\ncolor=1\n[P1]\nm=a\n[MQTT]\nurl=u\n",
       "[Data]\ncolor=1\n[MQTT]\nurl=u\n"},
      {"the first section", "\xEF\xBB\xBF[P1]\nm=a\n\n[Data]\ncolor=1\n",
       "\xEF\xBB\xBF\n[Data]\ncolor=1\n"},
      {"only dropped sections", "\n[P1]\nm=a\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // name[0] needs a name of at least one character, which every header in the table has.
    EXPECT_EQ(RemoveIniSections(c.before, [](std::string_view name) { return name[0] == 'P'; }), c.after);
  }
  // Dropped and added again, a section leaves the text as it was.
  const std::string text = "[Data]\ncolor=1\n\n[P1]\nm=a\n";
  std::string again = text;
  for (int i = 0; i < 3; ++i) {
    // Removal takes the blank line above P1 and SetIniEntry puts one back with the header. P1 has
    // to be the last section of the text, since a missing section is added at the end.
    again = SetIniEntry(RemoveIniSections(again, [](std::string_view name) { return name == "P1"; }), "P1", "m", "a");
  }
  EXPECT_EQ(again, text);
}

// Entries that hold text for other programs keep every character and comma.
TEST(IniProfileText, TextValuesStayTheUtf8TheyAre) {
  struct Case {
    const char* what;
    std::string raw;
    std::optional<std::string> text;
  };
  // A hex escape in plain text names a code point, so \x263a becomes the three UTF-8 bytes of ☺,
  // while inside @ByteArray each escape is one byte and \xc3\xa9 together make é. Byte 0x82 cannot
  // start a UTF-8 character and U+D800 has no UTF-8 form, so those rows give no text.
  const Case cases[] = {
      {"a letter code page 932 lacks", "ledboard/café", "ledboard/café"},
      {"a symbol code page 932 lacks", "board-☃", "board-☃"},
      {"a wave dash is not made full-width", "ledboard/〜", "ledboard/〜"},
      {"a comma is text", "a,b", "a,b"},
      {"blanks around do not count, quotes keep them", " \"a, b \" ", "a, b "},
      {"escapes", "p\\\\q\\x263a", "p\\q☺"},
      {"a doubled at sign", "@@x", "@x"},
      {"UTF-8 bytes", "@ByteArray(caf\\xc3\\xa9)", "café"},
      {"bytes that are not UTF-8", "@ByteArray(\\x82\\xa0)", std::nullopt},
      {"code page 932 text", "\x82\xA0", std::nullopt},
      {"a lone surrogate", "\\xd800", std::nullopt},
      {"another type", "@Rect(1 2 3 4)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing the optionals keeps a refused value, nullopt, apart from a value that decodes to
    // an empty string.
    EXPECT_EQ(DecodeIniText(c.raw), c.text);
  }
}

}  // namespace
