#include "settings/ini_profile.h"
#include "settings/remote_entries.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <functional>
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

  // A profile whose reports are collected.
  IniProfile Reporting(const std::string& path) {
    return IniProfile(path, [this](const std::string& line) { reports_.push_back(line); });
  }

  QTemporaryDir dir_;
  std::vector<std::string> reports_;
};

// What lies at a path, by lstat(): its type and content, to tell that nothing changed.
std::string Describe(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    return "link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
  }
  if (S_ISCHR(st.st_mode)) {
    return "character device " + std::to_string(major(st.st_rdev)) + "," +
           std::to_string(minor(st.st_rdev));
  }
  if (S_ISFIFO(st.st_mode)) return "FIFO";
  if (S_ISSOCK(st.st_mode)) return "socket";
  if (S_ISDIR(st.st_mode)) return "folder";
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? "file " + file.readAll().toStdString() : "unreadable";
}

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

// Each entry is read on its own: bytes that are not UTF-8 in one value (a file
// saved by a Shift-JIS or Latin-1 editor) leave the other entries as they are.
TEST_F(IniProfileTest, ValueThatIsNotUtf8IsReadOnItsOwn) {
  std::mt19937 random(7);
  QByteArray garbage;
  for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>(random() & 0xFF));
  const std::string kClosedSjis = "\x96\x7B\x93\xFA\x8B\x78\x8B\xC6";  // 本日休業
  struct Case {
    const char* what;
    QByteArray content;
    std::string comment;
  };
  const Case cases[] = {
      {"saved as Shift-JIS", "[Data]\ncomment=" + QByteArray::fromStdString(kClosedSjis) +
                                 "\nport=123\n", kClosedSjis},
      {"Latin-1 byte at a value's end", "[Data]\ncomment=caf\xE9\nport=123\n", "caf\xE9"},
      {"Shift-JIS in a quoted value", "[Data]\nport=123\ncomment=\"" +
                                          QByteArray::fromStdString(kClosedSjis) + ", \"\n",
       kClosedSjis + ", "},
      {"binary garbage after the entries", "[Data]\nport=123\ncomment=x\n\n" + garbage, "x"},
  };
  for (const Case& c : cases) {
    WriteFile(c.content);
    IniProfile profile(FilePath());
    EXPECT_EQ(profile.GetProfileInt("Data", "port", 8500), 123) << c.what;
    EXPECT_EQ(profile.GetProfileString("Data", "comment", "dflt"), c.comment) << c.what;
  }
}

// A write changes its own line and leaves every other byte of the file alone:
// values that are not UTF-8, the user's notes and sections, the order of lines.
TEST_F(IniProfileTest, WriteKeepsEveryOtherLineByteForByte) {
  const QByteArray sjis = "\x96\x7B\x93\xFA\x8B\x78\x8B\xC6";  // 本日休業
  const QByteArray before =
      "; written by hand\n"
      "# my board\n"
      "[Data]\n"
      "comment=" + sjis + "\n"
      "  ; the port of the shop\n"
      "port=123\n"
      "color=2\n"
      "\n"
      "[Mine]\n"
      "note=caf\xE9, \"x\"\n";
  WriteFile(before);
  IniProfile profile(FilePath());
  ASSERT_TRUE(profile.WriteProfileInt("Data", "color", 4));
  QByteArray expected = before;
  expected.replace("color=2\n", "color=4\n");
  EXPECT_EQ(FileContent(), expected);
  EXPECT_EQ(profile.GetProfileString("Data", "comment", "dflt"), sjis.toStdString());

  // A new entry goes at the end of its section; a new section at the end of the file.
  ASSERT_TRUE(profile.WriteProfileInt("Data", "commentspeed", 9));
  ASSERT_TRUE(profile.WriteProfileString("Font32", "lfFaceName", kBoardSjis));
  expected.replace("color=4\n", "color=4\ncommentspeed=9\n");
  expected += "\n[Font32]\nlfFaceName="s + kBoardUtf8 + "\n";
  EXPECT_EQ(FileContent(), expected);

  // Rewriting the value that was not UTF-8 stores it in the file's own form.
  ASSERT_TRUE(profile.WriteProfileString("Data", "comment", sjis.toStdString()));
  expected.replace("comment=" + sjis, "comment=本日休業");
  EXPECT_EQ(FileContent(), expected);
  ASSERT_TRUE(profile.WriteProfileString("Data", "comment", "caf\xE9"));
  expected.replace("comment=本日休業", "comment=@ByteArray(caf\\xe9)");
  EXPECT_EQ(FileContent(), expected);
  EXPECT_EQ(profile.GetProfileString("Data", "comment", "dflt"), "caf\xE9");
}

// What a hand-edited line means: whole lines starting with ";" or "#" are notes;
// inside a value, ";" and "#" are text; quotes and escapes as QSettings writes them.
TEST_F(IniProfileTest, HandWrittenValuesReadAsWritten) {
  WriteFile(
      "[Data]\n"
      "s1=Sale; 50% off\n"
      "s2=Room #4 ; upstairs\n"
      "s3=  blanks around  \n"
      "s4=\"  quoted, kept  \"\n"
      "s5=a\\nb\\tc\\\\d\\\"e\n"
      "s6=a, b ,c\n"
      "s7=x=y\n"
      "s8=@@at\n"
      "s10=\\x41\\x3042\n"
      "  s11  =  spaced key\n"
      ";s12=a note, not an entry\n"
      "#s13=a note, not an entry\n"
      "n1=42\n"
      "n2=\"42\"\n");
  IniProfile profile(FilePath());
  struct Case {
    const char* entry;
    std::string expected;
  };
  const Case cases[] = {
      {"s1", "Sale; 50% off"},
      {"s2", "Room #4 ; upstairs"},
      {"s3", "blanks around"},
      {"s4", "  quoted, kept  "},
      {"s5", "a\nb\tc\\d\"e"},
      {"s6", "a, b, c"},
      {"s7", "x=y"},
      {"s8", "@at"},
      {"s10", "A\x82\xA0"},  // \x escapes are Unicode code points: U+3042 is あ
      {"s11", "spaced key"},
      {"s12", "dflt"},
      {"s13", "dflt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(profile.GetProfileString("Data", c.entry, "dflt"), c.expected) << c.entry;
  }
  EXPECT_EQ(profile.GetProfileInt("Data", "n1", 7), 42);
  EXPECT_EQ(profile.GetProfileInt("Data", "n2", 7), 42);
}

// The [MQTT] and [Web] entries as an editor saves them in UTF-8: each is read
// as the text it is, while [Data] strings still go through code page 932.
TEST_F(IniProfileTest, MqttAndWebEntriesAreReadAsTheirOwnUtf8Text) {
  WriteFile(
      "[Data]\n"
      "comment=a,b 〜\n"
      "[MQTT]\n"
      "url=mqtt://broker\n"
      "topic=ledboard/café\n"
      "group=ledboard/〜\n"
      "client_id=board ☃\n"
      "username=jörg\n"
      "password_file=/home/jörg/pässwörd,1\n"
      "cafile=\"/etc/ca, ☃.pem\"\n"
      "[Web]\n"
      "listen=127.0.0.1:8080\n"
      "password_file=/home/josé/web\n");
  IniProfile profile(FilePath());
  const MqttEntries mqtt = ReadMqttEntries(profile);
  EXPECT_EQ(mqtt.unreadable, "");
  EXPECT_EQ(mqtt.topic, "ledboard/café");
  EXPECT_EQ(mqtt.group, "ledboard/〜");
  EXPECT_EQ(mqtt.clientId, "board ☃");
  EXPECT_EQ(mqtt.username, "jörg");
  EXPECT_EQ(mqtt.passwordFile, "/home/jörg/pässwörd,1");
  EXPECT_EQ(mqtt.cafile, "/etc/ca, ☃.pem");
  const WebEntries web = ReadWebEntries(profile);
  EXPECT_EQ(web.unreadable, "");
  EXPECT_EQ(web.passwordFile, "/home/josé/web");
  // The board's own strings keep their reading: a list, and the code page 932 wave dash.
  EXPECT_EQ(profile.GetProfileString("Data", "comment", ""), "a, b \x81\x60");

  // Shift-JIS bytes (a Japanese editor's) are not UTF-8 text: named, and empty.
  WriteFile("[MQTT]\nurl=mqtt://broker\ntopic=ledboard/\x93\x64\nusername=\x82\xA0\n"
            "[Web]\nlisten=127.0.0.1:8080\nkey=\xFF\n");
  const MqttEntries sjis = ReadMqttEntries(profile);
  EXPECT_EQ(sjis.unreadable, "topic");
  EXPECT_EQ(sjis.topic, "");
  EXPECT_EQ(sjis.url, "mqtt://broker");
  EXPECT_EQ(ReadWebEntries(profile).unreadable, "key");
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

// A write that fails is kept, and written with the next one that can be.
TEST_F(IniProfileTest, AFailedWriteLandsWithTheNextOne) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(FilePath())));
  IniProfile profile = Reporting(FilePath());
  EXPECT_FALSE(profile.WriteProfileInt("Data", "color", 3));
  EXPECT_FALSE(profile.WriteProfileEntries("Font32", {{"lfHeight", -20}, {"lfFaceName", "IPAGothic"s}}));
  EXPECT_EQ(profile.GetProfileInt("Data", "color", 0), 3);
  ASSERT_TRUE(QDir().rmdir(QString::fromStdString(FilePath())));
  ASSERT_TRUE(profile.WriteProfileInt("Data", "port", 9000));
  EXPECT_EQ(FileContent().toStdString(), "[Data]\ncolor=3\nport=9000\n\n[Font32]\nlfHeight=-20\nlfFaceName=IPAGothic\n");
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

// Only a regular file is read, and only one of at most 1 MiB; only a regular file
// is replaced. Anything else gives the defaults, refuses writes and is left as it
// was, and each cause is reported once.
TEST_F(IniProfileTest, OnlyARegularFileIsReadOrReplaced) {
  const std::string path = FilePath();
  const std::string elsewhere = dir_.filePath("elsewhere").toStdString();
  struct Case {
    const char* what;
    std::function<bool()> make;  // false: cannot be made here (skipped)
    const char* reported;        // a word of the report
  };
  const auto deviceCopy = [&](const std::string& at, unsigned minorNumber) {
    // A copy of /dev/null or /dev/zero: a test must never risk the real one.
    return geteuid() == 0 && ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, minorNumber)) == 0;
  };
  const Case cases[] = {
      {"link to a device", [&] { return deviceCopy(elsewhere, 3) &&
                                        ::symlink(elsewhere.c_str(), path.c_str()) == 0; },
       "not a regular file"},
      {"link to an endless device", [&] { return deviceCopy(elsewhere, 5) &&
                                                 ::symlink(elsewhere.c_str(), path.c_str()) == 0; },
       "not a regular file"},
      {"device", [&] { return deviceCopy(path, 3); }, "not a regular file"},
      {"FIFO", [&] { return ::mkfifo(path.c_str(), 0600) == 0; }, "not a regular file"},
      {"socket", [&] {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         const bool bound = path.size() < sizeof address.sun_path &&
             ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
       }, "not a regular file"},
      {"folder", [&] { return QDir().mkpath(QString::fromStdString(path)); }, "not a regular file"},
      {"file over 1 MiB", [&] {
         WriteFile("[Data]\nport=123\n" + QByteArray(1 << 20, '\n'));
         return true;
       }, "1 MiB"},
      {"dangling link", [&] { return ::symlink(elsewhere.c_str(), path.c_str()) == 0; },
       "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(QString::fromStdString(FolderPath())).removeRecursively();
    ::unlink(elsewhere.c_str());
    QDir().mkpath(QString::fromStdString(FolderPath()));
    if (!c.make()) {
      std::printf("skipped \"%s\": cannot be made by this user\n", c.what);
      continue;
    }
    const std::string atPath = Describe(path);
    const std::string atTarget = Describe(elsewhere);
    reports_.clear();
    {
      IniProfile profile = Reporting(path);
      // Never blocks: a FIFO would hold the open for ever, so a writer unblocks it.
      auto read = std::async(std::launch::async, [&] {
        return profile.GetProfileInt("Data", "port", 8500) +
               profile.GetProfileInt("Data", "color", 0);
      });
      if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
        ADD_FAILURE() << "the read blocked";
      }
      EXPECT_EQ(read.get(), 8500);
      EXPECT_FALSE(profile.WriteProfileInt("Data", "port", 9000));
      EXPECT_FALSE(profile.WriteProfileString("Data", "comment", "x"));
    }
    EXPECT_EQ(Describe(path), atPath);
    EXPECT_EQ(Describe(elsewhere), atTarget);
    // One cause, told once, in the same words whether a read or a write met it.
    ASSERT_EQ(reports_.size(), 1u) << testing::PrintToString(reports_);
    EXPECT_NE(reports_.front().find(c.reported), std::string::npos) << reports_.front();
  }
  QDir(QString::fromStdString(FolderPath())).removeRecursively();
}

// A link to a regular file is followed: the target is replaced in its own
// folder, as an editor saves it, and the link stays.
TEST_F(IniProfileTest, LinkToARegularFileHasItsTargetReplaced) {
  QDir().mkpath(QString::fromStdString(FolderPath()));
  const std::string target = dir_.filePath("shared.ini").toStdString();
  {
    QFile file(QString::fromStdString(target));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("; shared between boards\n[Data]\nport=123\n");
  }
  ASSERT_EQ(::symlink("../shared.ini", FilePath().c_str()), 0);
  IniProfile profile(FilePath());
  EXPECT_EQ(profile.GetProfileInt("Data", "port", 8500), 123);
  ASSERT_TRUE(profile.WriteProfileInt("Data", "color", 3));
  EXPECT_EQ(Describe(FilePath()), "link to ../shared.ini");
  EXPECT_EQ(Describe(target), "file ; shared between boards\n[Data]\nport=123\ncolor=3\n");
  const QStringList beside = QDir(dir_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
  EXPECT_EQ(beside, QStringList{"shared.ini"});
}

// The same failure is reported once, not at every read or write.
TEST_F(IniProfileTest, EachCauseIsReportedOnce) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(FilePath())));
  IniProfile profile = Reporting(FilePath());
  for (int i = 0; i < 3; ++i) {
    // (An entry written would read as taken.)
    EXPECT_EQ(profile.GetProfileInt("Data", "color", 0), 0);
    EXPECT_FALSE(profile.WriteProfileInt("Data", "port", 9000 + i));
  }
  ASSERT_EQ(reports_.size(), 1u) << testing::PrintToString(reports_);
  EXPECT_NE(reports_[0].find(FilePath()), std::string::npos) << reports_[0];
}

// A folder name that is not UTF-8 is used by its bytes.
TEST_F(IniProfileTest, PathThatIsNotUtf8IsUsedByItsBytes) {
  const std::string folder = dir_.path().toStdString() + "/caf\xE9-\x93\x64";
  const std::string path = folder + "/Tindarra/app.ini";
  IniProfile profile(path);
  ASSERT_TRUE(profile.WriteProfileInt("Data", "port", 9000));
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << "not at the path's bytes";
  EXPECT_EQ(IniProfile(path).GetProfileInt("Data", "port", 8500), 9000);
  // Nothing else was made (Qt's own listing cannot name such a folder).
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path().toStdString())) {
    made.push_back(entry.path().string());
  }
  EXPECT_EQ(made, std::vector<std::string>{folder});
  std::filesystem::remove_all(folder);  // QTemporaryDir cannot remove it either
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
