// The Shift-JIS text conversions of the widgets: bytes to Qt's strings and back.

#include <gtest/gtest.h>

#include <QString>
#include <initializer_list>
#include <string>

#include "board/cp932_text.h"

namespace {

QString Chars(std::initializer_list<char16_t> units) {
  QString s;
  for (char16_t u : units) s.append(QChar(u));
  return s;
}

TEST(Cp932Text, ConvertsBothWaysAndKeepsBytesWithoutCharacters) {
  struct Case {
    std::string bytes;
    QString text;
    std::string back;  // what the text converts back to
  };
  const Case cases[] = {
      {"Thank you\n", QStringLiteral("Thank you\n"), "Thank you\n"},
      {"\x82\xa0\xb1\x5c", QStringLiteral("あｱ\\"), "\x82\xa0\xb1\x5c"},  // 0x5C stays a backslash
      {"\x80\xa0\xfd", Chars({0xF780, 0xF7A0, 0xF7FD}), "\x80\xa0\xfd"},
      {"\x81\x20", Chars({0xF781, ' '}), "\x81\x20"},  // a lead byte, a blank
      {"a\x82", QStringLiteral("a"), "a"},  // the lead byte of a cut pair is dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp932ToQString(c.bytes), c.text);
    EXPECT_EQ(QStringToCp932(Cp932ToQString(c.bytes)), c.back);
  }
  EXPECT_EQ(QStringToCp932(QStringLiteral("é😀")), "??");  // no Shift-JIS for these
}

}  // namespace
