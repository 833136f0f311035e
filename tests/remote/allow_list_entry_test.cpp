// The allow list read from a profile fails closed: only a missing or empty
// entry of a profile that was read lets every host in; an entry that cannot be
// read, or does not parse, lets only loopback in and is reported once.

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "remote/allow_list_entry.h"
#include "settings/ini_profile.h"
#include "settings/memory_profile.h"
#include "settings/profile_entries.h"

namespace {

namespace pe = profile_entry;

// Each test hands a profile to ExpectList, which runs ReadAllowEntry and AllowListOf on it, sorts
// the resulting list into one of these three outcomes and counts the lines reported on the way.
// The first test sets the entry in memory; the second writes files and reads them through
// IniProfile, so that encoding, file size and a folder in the file's place matter as well.
enum class Expect { kEveryone, kLoopbackOnly, kListed };

// A null reportWord demands that nothing is reported; otherwise exactly one line must come and
// contain that word.
void ExpectList(Profile& profile, Expect expected, const char* reportWord) {
  std::string text;  // the lines, each with its line end
  const AllowList list = AllowListOf(ReadAllowEntry(profile),
                                     [&text](const std::string& line) { text += line + "\n"; });
  switch (expected) {
    case Expect::kEveryone:
      EXPECT_TRUE(list.AllowsEveryone());
      break;
    case Expect::kLoopbackOnly:
      EXPECT_FALSE(list.AllowsEveryone());
      EXPECT_EQ(list.networks(), AllowList::LoopbackOnly().networks());
      break;
    case Expect::kListed:
      EXPECT_FALSE(list.AllowsEveryone());
      // Tells a parsed list from the fallback without checking which networks it holds, so a
      // kListed case must not name just the loopback network.
      EXPECT_NE(list.networks(), AllowList::LoopbackOnly().networks());
      break;
  }
  if (reportWord == nullptr) {
    EXPECT_EQ(text, "");
  } else {
    // The sink ends each line with one line end, so counting them counts the reports.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(reportWord), std::string::npos) << text;
  }
}

TEST(AllowListEntry, OnlyAMissingOrEmptyEntryLetsEveryHostIn) {
  struct Case {
    const char* what;
    std::optional<std::string> entry;  // none: no entry
    bool unreadable;
    Expect expected;
    const char* reported;  // a word of the one report line, or none
  };
  const Case cases[] = {
      {"no entry", std::nullopt, false, Expect::kEveryone, nullptr},
      {"empty entry", "", false, Expect::kEveryone, nullptr},
      {"blank entry", " \t", false, Expect::kEveryone, nullptr},
      {"a list", "10.0.0.0/8", false, Expect::kListed, nullptr},
      {"malformed", "10.0.0.0/33", false, Expect::kLoopbackOnly, "10.0.0.0/33"},
      {"cannot be read", std::nullopt, true, Expect::kLoopbackOnly, "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryProfile profile;
    if (c.entry) profile.Set(pe::kRemoteSection, pe::kAllow, *c.entry);
    // The unreadable case sets no entry, so a failed read mistaken for a missing entry would show
    // up as kEveryone.
    if (c.unreadable) profile.SetUnreadable(pe::kRemoteSection, pe::kAllow);
    ExpectList(profile, c.expected, c.reported);
  }
}

TEST(AllowListEntry, ProfileFilesThatCannotBeReadLetOnlyLoopbackIn) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("ledboard.ini").toStdString();
  // The QFile closes when the lambda returns, so the content is on disk before IniProfile opens
  // the path.
  const auto write = [&](const QByteArray& content) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  };
  struct Case {
    const char* what;
    QByteArray content;  // empty: no file
    Expect expected;
    const char* reported;
  };
  // The stray E9 byte does no harm in another section, but inside the entry it reaches the parser
  // and is refused there. The four-byte character is valid UTF-8 and fails earlier, as unreadable.
  // The oversized file holds an empty entry, 16 bytes before the 1,048,576 line ends: if it were
  // read, everyone would get in.
  const Case cases[] = {
      {"no profile yet", "", Expect::kEveryone, nullptr},
      {"no entry", "[Data]\nport=1\n", Expect::kEveryone, nullptr},
      {"empty entry", "[Remote]\nallow=\n", Expect::kEveryone, nullptr},
      {"a list", "[Remote]\nallow=10.0.0.1, 192.168.0.0/16\n", Expect::kListed, nullptr},
      {"a list beside bytes that are not UTF-8",
       "[Data]\ncomment=caf\xE9\n[Remote]\nallow=10.0.0.1\n", Expect::kListed, nullptr},
      {"a character outside code page 932", "[Remote]\nallow=10.0.0.1\xF0\x9F\x98\x80\n",
       Expect::kLoopbackOnly, "cannot be read"},
      {"bytes that are not UTF-8", "[Remote]\nallow=10.0.0.1\xE9\n", Expect::kLoopbackOnly,
       "not an IPv4"},
      {"a file over 1 MiB", "[Remote]\nallow=\n" + QByteArray(1 << 20, '\n'),
       Expect::kLoopbackOnly, "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case with empty content must find no file, so the one before it may leave nothing behind.
    QFile::remove(QString::fromStdString(path));
    if (!c.content.isEmpty()) write(c.content);
    // What the profile itself passes to this callback is dropped; ExpectList counts only the lines
    // of AllowListOf.
    IniProfile profile(path, [](const std::string&) {});
    ExpectList(profile, c.expected, c.reported);
  }

  // A folder where the file should be: nothing of it can be read.
  QFile::remove(QString::fromStdString(path));
  // The last case's file has to be gone by now, since mkpath cannot create a folder under a name
  // that a file holds.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
  IniProfile folder(path, [](const std::string&) {});
  ExpectList(folder, Expect::kLoopbackOnly, "cannot be read");
}

}  // namespace
