#include "settings/ini_profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

// "電光掲示板" in Shift-JIS and in UTF-8.
const std::string kBoardSjis = "\x93\x64\x8C\xF5\x8C\x66\x8E\xA6\x94\xC2";
const char kBoardUtf8[] = "電光掲示板";

class IniProfileTest : public testing::Test {
 protected:
  // The file lies in a folder that does not exist yet.
  std::string FilePath() const { return dir_.filePath("Tindarra/app.ini").toStdString(); }
  std::string FolderPath() const { return dir_.filePath("Tindarra").toStdString(); }

  bool FileExists() const { return QFileInfo::exists(QString::fromStdString(FilePath())); }

  QByteArray FileContent() const {
    QFile file(QString::fromStdString(FilePath()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  void WriteFile(const QByteArray& content) const {
    QDir().mkpath(QString::fromStdString(FolderPath()));
    QFile file(QString::fromStdString(FilePath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  }

  QTemporaryDir dir_;
};

TEST_F(IniProfileTest, MissingFileGivesDefaultsAndReadsCreateNothing) {
  IniProfile profile(FilePath());
  EXPECT_EQ(profile.GetProfileInt("Font32", "lfHeight", -32), -32);
  EXPECT_EQ(profile.GetProfileInt("Data", "port", 8500), 8500);
  EXPECT_EQ(profile.GetProfileString("Data", "comment", "Thank you"), "Thank you");
  EXPECT_FALSE(FileExists());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(FolderPath())));
}

TEST_F(IniProfileTest, IntegersComeBackAndAreWrittenInDecimal) {
  const int32_t values[] = {0, 1, -1, -32, 400, 70000, INT32_MIN, INT32_MAX};
  IniProfile profile(FilePath());
  for (size_t i = 0; i < std::size(values); ++i) {
    ASSERT_TRUE(profile.WriteProfileInt("Font32", "e" + std::to_string(i), values[i]));
  }
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(profile.GetProfileInt("Font32", "e" + std::to_string(i), 12345), values[i]) << i;
  }
  const QByteArray content = FileContent();
  EXPECT_TRUE(content.contains("[Font32]\n"));
  EXPECT_TRUE(content.contains("\ne3=-32\n"));
  EXPECT_TRUE(content.contains("\ne6=-2147483648\n"));
}

TEST_F(IniProfileTest, StringsComeBackByteForByte) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"INI punctuation", "a, b;c #d \"q\" \\ =e [x]"},
      {"blanks around", "  lead and trail  "},
      {"at sign", "@ByteArray(zz)"},
      {"line breaks", "one\ntwo\r\nthree\r"},
      {"control bytes", "\x01" "a\t\x7f"},
      {"Japanese", kBoardSjis},
      {"trail byte 0x5C", "\x95\x5C\x8E\xA6"},  // 表示
      {"half-width katakana", "\xB6\xC0\xB6\xC5"},
      {"user-defined area", "\xF0\x40"},
      {"lone lead byte", "\x82"},
      {"text ending in a lead byte", "ab\x82"},
      {"unassigned bytes", "\xFF\x80"},
      {"duplicate code that converts back to another", "\xFA\x54"},
      {"NEC-selected IBM code", "\xED\x40"},
  };
  IniProfile profile(FilePath());
  for (const Case& c : cases) {
    ASSERT_TRUE(profile.WriteProfileString("Data", c.what, c.bytes)) << c.what;
  }
  IniProfile other(FilePath());
  for (const Case& c : cases) {
    EXPECT_EQ(other.GetProfileString("Data", c.what, "default"), c.bytes) << c.what;
  }
}

TEST_F(IniProfileTest, StringsEndAtTheirFirstNul) {
  IniProfile profile(FilePath());
  ASSERT_TRUE(profile.WriteProfileString("Data", "comment", "ab\0cd"s));
  EXPECT_EQ(profile.GetProfileString("Data", "comment", "x"), "ab");
  EXPECT_FALSE(FileContent().contains("cd"));
}

TEST_F(IniProfileTest, FileIsReadableUtf8Text) {
  IniProfile profile(FilePath());
  ASSERT_TRUE(profile.WriteProfileInt("Font32", "lfWeight", 700));
  ASSERT_TRUE(profile.WriteProfileString("Font32", "lfFaceName", kBoardSjis));
  ASSERT_TRUE(profile.WriteProfileString("Data", "comment", "\xFF\x80"));
  const QByteArray content = FileContent();
  EXPECT_TRUE(content.contains("[Font32]\n"));
  EXPECT_TRUE(content.contains("[Data]\n"));
  EXPECT_TRUE(content.contains("\nlfWeight=700\n"));
  EXPECT_TRUE(content.contains("\nlfFaceName="s + kBoardUtf8 + "\n"));
  EXPECT_TRUE(content.contains("\ncomment=@ByteArray(\\xff\\x80)\n"));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(content);
  EXPECT_FALSE(utf8.hasError());
}

TEST_F(IniProfileTest, EachWriteIsOnDiskAndSeenByAnotherProfileAtOnce) {
  IniProfile writer(FilePath());
  ASSERT_TRUE(writer.WriteProfileInt("Data", "commentspeed", 70));
  EXPECT_TRUE(FileContent().contains("\ncommentspeed=70\n"));
  ASSERT_TRUE(writer.WriteProfileString("Data", "comment", kBoardSjis));
  EXPECT_TRUE(FileContent().contains("\ncomment="s + kBoardUtf8 + "\n"));
  EXPECT_TRUE(FileContent().contains("\ncommentspeed=70\n"));

  IniProfile reader(FilePath());
  EXPECT_EQ(reader.GetProfileInt("Data", "commentspeed", 50), 70);
  EXPECT_EQ(reader.GetProfileString("Data", "comment", "x"), kBoardSjis);
  ASSERT_TRUE(writer.WriteProfileInt("Data", "commentspeed", 5));
  EXPECT_EQ(reader.GetProfileInt("Data", "commentspeed", 50), 5);
}

// Entries that a person or another program left in the file.
TEST_F(IniProfileTest, MalformedEntriesGiveTheirDefaults) {
  WriteFile(
      "[Data]\n"
      "n1=12abc\n"
      "n2=abc\n"
      "n3=\"x\"\n"
      "n4=\n"
      "n5=0x10\n"
      "n6=1, 2\n"
      "n7=@ByteArray(12)\n"
      "n8=4294967296\n"
      "n9=-2147483649\n"
      "n10=4294967295\n"
      "n11=2147483648\n"
      "n12= 42 \n"
      "n13=-2147483648\n"
      "s2=\xF0\x9F\x98\x80\n"
      "s3=1, 2\n"
      "s4=@Invalid()\n"
      "s5=@ByteArray(\\x82)\n"
      "s6=\"a, b\"\n"
      "s7=" + QByteArray(kBoardUtf8) + "\n"
      "s8=12\n");
  IniProfile profile(FilePath());
  struct IntCase {
    const char* entry;
    int32_t expected;  // 777 is the default
  };
  const IntCase ints[] = {
      {"n1", 777}, {"n2", 777}, {"n3", 777}, {"n4", 777}, {"n5", 777}, {"n6", 777},
      {"n7", 777}, {"n8", 777}, {"n9", 777}, {"n10", -1}, {"n11", INT32_MIN},
      {"n12", 42}, {"n13", INT32_MIN}, {"s7", 777}, {"missing", 777},
  };
  for (const IntCase& c : ints) {
    EXPECT_EQ(profile.GetProfileInt("Data", c.entry, 777), c.expected) << c.entry;
  }
  struct StringCase {
    const char* entry;
    std::string expected;  // "dflt" is the default
  };
  const StringCase strings[] = {
      {"s2", "dflt"},        // no code page 932 form
      {"s3", "1, 2"},        // read as a list by QSettings
      {"s4", "dflt"},
      {"s5", "\x82"},
      {"s6", "a, b"},
      {"s7", kBoardSjis},
      {"s8", "12"},
      {"missing", "dflt"},
  };
  for (const StringCase& c : strings) {
    EXPECT_EQ(profile.GetProfileString("Data", c.entry, "dflt"), c.expected) << c.entry;
  }
}

TEST_F(IniProfileTest, FileThatIsNotUtf8GivesDefaultsEverywhere) {
  std::mt19937 random(7);
  QByteArray garbage;
  for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>(random() & 0xFF));
  struct Case {
    const char* what;
    QByteArray content;
  };
  const Case cases[] = {
      {"saved as Shift-JIS", "[Data]\ncomment=" + QByteArray::fromStdString(kBoardSjis) +
                                 "\nport=123\n"},
      // QSettings would drop the incomplete sequence and read "caf".
      {"Latin-1 byte at a value's end", "[Data]\ncomment=caf\xE9\nport=123\n"},
      {"binary garbage", "[Data]\nport=123\ncomment=x\n" + garbage},
  };
  for (const Case& c : cases) {
    WriteFile(c.content);
    IniProfile profile(FilePath());
    EXPECT_EQ(profile.GetProfileInt("Data", "port", 8500), 8500) << c.what;
    EXPECT_EQ(profile.GetProfileString("Data", "comment", "dflt"), "dflt") << c.what;
  }
}

TEST_F(IniProfileTest, WriteOverAMalformedFileSucceedsAndLeavesAReadableFile) {
  WriteFile("\x00\x01[Data\nport=1\n\xFF\xFEjunk\n[[\n");
  IniProfile profile(FilePath());
  ASSERT_TRUE(profile.WriteProfileInt("Data", "port", 9000));
  EXPECT_EQ(IniProfile(FilePath()).GetProfileInt("Data", "port", 8500), 9000);
}

TEST_F(IniProfileTest, DirectoryInPlaceOfTheFileReadsDefaultsAndRefusesWrites) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(FilePath())));
  IniProfile profile(FilePath());
  EXPECT_EQ(profile.GetProfileInt("Data", "port", 8500), 8500);
  EXPECT_EQ(profile.GetProfileString("Data", "comment", "dflt"), "dflt");
  EXPECT_FALSE(profile.WriteProfileInt("Data", "port", 9000));
  EXPECT_FALSE(profile.WriteProfileString("Data", "comment", "x"));
}

TEST_F(IniProfileTest, UnusableLocationsRefuseWrites) {
  // A file where the folder should be.
  QFile blocker(dir_.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  IniProfile underFile(dir_.filePath("blocker/app.ini").toStdString());
  EXPECT_EQ(underFile.GetProfileInt("Data", "port", 8500), 8500);
  EXPECT_FALSE(underFile.WriteProfileInt("Data", "port", 9000));

  IniProfile noLocation("");
  EXPECT_EQ(noLocation.GetProfileInt("Data", "port", 8500), 8500);
  EXPECT_FALSE(noLocation.WriteProfileString("Data", "comment", "x"));
}

TEST_F(IniProfileTest, UnreadableFileGivesDefaults) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  WriteFile("[Data]\nport=123\n");
  ASSERT_EQ(chmod(FilePath().c_str(), 0), 0);
  IniProfile profile(FilePath());
  EXPECT_EQ(profile.GetProfileInt("Data", "port", 8500), 8500);
}

TEST_F(IniProfileTest, WritesFromSeveralThreadsAllLand) {
  IniProfile profile(FilePath());
  constexpr int kThreads = 4;
  constexpr int kWrites = 8;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&profile, t] {
      for (int i = 0; i <= kWrites; ++i) {
        profile.WriteProfileInt("Data", "int" + std::to_string(t), t * 100 + i);
        profile.WriteProfileString("Font32", "str" + std::to_string(t),
                                   kBoardSjis + std::to_string(i));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  IniProfile reader(FilePath());
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(reader.GetProfileInt("Data", "int" + std::to_string(t), -1), t * 100 + kWrites);
    EXPECT_EQ(reader.GetProfileString("Font32", "str" + std::to_string(t), ""),
              kBoardSjis + std::to_string(kWrites));
  }
}

}  // namespace
