// The board's settings loading and font saving through a real INI profile:
// files written by hand as a person (or an older run) would leave them.

#include <sys/inotify.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "board/settings_values.h"
#include "settings/ini_profile.h"
#include "settings/memory_profile.h"
#include "settings/profile_entries.h"
#include "settings/settings_store.h"
#include "tests/support/board_fixture.h"

namespace {

// "ア" in UTF-8 and in Shift-JIS.
QByteArray KatakanaA(int n) { return QByteArray("ア").repeated(n); }
// Each character takes two bytes here and three in KatakanaA, so the same 20 characters are 60
// bytes in the file and 40 once converted.
std::string SjisKatakanaA(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\x83\x41";
  return s;
}

// Member order matters: profile_ takes its path from dir_, so dir_ must be built first, and board_
// comes last so that the board is destroyed before the profile and doubles it was given.
class SettingsStoreTest : public testing::Test {
 protected:
  std::string FilePath() const { return dir_.filePath("Tindarra/ledboard.ini").toStdString(); }

  // Opening with WriteOnly empties an existing file, so a call sets the whole content. The folder
  // has to be made first because QFile creates a file but not its folder.
  void WriteFile(const QByteArray& content) const {
    QDir().mkpath(dir_.filePath("Tindarra"));
    QFile file(QString::fromStdString(FilePath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  // The new board is built before the assignment destroys the old one, so on a second call both
  // exist for a moment, and references from earlier calls are left dangling.
  CBoard& Build() {
    board_ = std::make_unique<CBoard>(
        CBoard::Environment{profile_, doubles_.glyphs, doubles_.requests, *doubles_.handOff,
                            doubles_.sleeper});
    return *board_;
  }

  QTemporaryDir dir_;
  IniProfile profile_{FilePath()};
  BoardFixture doubles_;  // the font, requests, hand-off and sleeper; its own profile is unused
  std::unique_ptr<CBoard> board_;
};

TEST_F(SettingsStoreTest, FirstStartRunsOnDefaultsAndCreatesNoFile) {
  CBoard& b = Build();
  EXPECT_EQ(b.comment(), profile_entry::kDefaultComment);
  EXPECT_EQ(b.speed(), 50);
  EXPECT_EQ(b.port(), 8500);
  LOGFONT defaultFont;
  SetFaceName(defaultFont, profile_entry::kDefaultFaceName,
              sizeof profile_entry::kDefaultFaceName - 1);
  EXPECT_EQ(b.logFont(), defaultFont);
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("Tindarra")));
}

TEST_F(SettingsStoreTest, StoredValuesAreNarrowedToTheirFields) {
  // Integers lose their high bits to fit the field: 256 leaves 0 and 384 leaves 128 in a byte, and
  // 70000 - 65536 leaves 4464 in 16 bits.
  WriteFile(
      "[Font32]\n"
      "lfHeight=-7\n"
      "lfItalic=256\n"
      "lfCharSet=384\n"
      "lfFaceName=" + KatakanaA(20) + "\n"  // 40 bytes in Shift-JIS
      "[Data]\n"
      "comment=電光掲示板\n"
      "commentspeed=70000\n"
      "color=9\n"
      "port=74036\n");
  CBoard& b = Build();
  EXPECT_EQ(b.logFont().lfHeight, -7);
  EXPECT_EQ(b.logFont().lfItalic, 0);
  EXPECT_EQ(b.logFont().lfCharSet, 128);
  // Cut to 31 bytes: 15 characters and the lead byte of the 16th.
  EXPECT_EQ(std::string(b.logFont().lfFaceName), SjisKatakanaA(15) + "\x83");
  EXPECT_EQ(b.comment(), "\x93\x64\x8C\xF5\x8C\x66\x8E\xA6\x94\xC2");
  EXPECT_EQ(b.speed(), 4464);
  EXPECT_EQ(b.colorIndex(), 9);
  // The port is kept whole. Cut to 16 bits, 74036 would be 8500, the same as the default, and the
  // mistake could pass for a missing entry.
  EXPECT_EQ(b.port(), 74036);
}

TEST_F(SettingsStoreTest, SpeedAndFaceNameEdgeValues) {
  struct Case {
    const char* speed;
    uint16_t expectedSpeed;
    QByteArray face;
    std::string expectedFace;
  };
  // Both -1 and 4294967295 have all of their low 16 bits set, hence 65535, while text that is no
  // number gives the default 50. The long faces sit either side of the limit: 31 bytes fit
  // exactly, and 60 are cut in mid-character.
  const Case cases[] = {
      {"-1", 65535, KatakanaA(15) + "A", SjisKatakanaA(15) + "A"},  // 31 bytes stay whole
      {"4294967295", 65535, KatakanaA(30), SjisKatakanaA(15) + "\x83"},  // 60 bytes
      {"fast", 50, "Arial", "Arial"},
  };
  for (const Case& c : cases) {
    WriteFile("[Font32]\nlfFaceName=" + c.face + "\n[Data]\ncommentspeed=" + c.speed + "\n");
    CBoard& b = Build();
    EXPECT_EQ(b.speed(), c.expectedSpeed) << c.speed;
    EXPECT_EQ(std::string(b.logFont().lfFaceName), c.expectedFace) << c.face.toStdString();
  }
}

TEST_F(SettingsStoreTest, SavedFontComesBackAtTheNextStart) {
  CBoard& first = Build();
  SettingsValues shown;
  shown.m_chosenFont = first.logFont();
  SettingsValues chosen = shown;
  chosen.m_chosenFont.lfHeight = -24;
  chosen.m_chosenFont.lfWeight = 700;
  chosen.m_chosenFont.lfItalic = 255;
  chosen.m_chosenFont.lfPitchAndFamily = 0;
  // A face name cut inside a double-byte character is no valid Shift-JIS.
  const std::string cutFace = SjisKatakanaA(15) + "\x83";
  SetFaceName(chosen.m_chosenFont, cutFace.data(), cutFace.size());
  first.ApplyDialogValues(shown, chosen);  // the font chosen in the dialog is saved
  const LOGFONT saved = first.logFont();
  EXPECT_EQ(saved, chosen.m_chosenFont);

  QFile file(QString::fromStdString(FilePath()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray content = file.readAll();
  EXPECT_TRUE(content.contains("[Font32]\n"));
  EXPECT_TRUE(content.contains("\nlfWeight=700\n"));
  EXPECT_TRUE(content.contains("\nlfItalic=255\n"));
  // The two sets of dialog values differ only in the font, so no other setting may be written.
  EXPECT_FALSE(content.contains("[Data]"));

  IniProfile again(FilePath());
  // Held in its own pointer instead of going through Build(), which would destroy the board that
  // first refers to.
  auto second = std::make_unique<CBoard>(CBoard::Environment{
      again, doubles_.glyphs, doubles_.requests, *doubles_.handOff, doubles_.sleeper});
  // Equality includes the 31-byte face name with its lone lead byte, so saving has to keep bytes
  // that a plain text conversion would lose or replace.
  EXPECT_EQ(second->logFont(), saved);
}

// Replacements of the file, as renames onto its name in its folder.
class ReplacementCounter {
 public:
  // The folder must exist when the watch is added. IN_MOVED_TO reports the name a rename ends at,
  // so writing the file in place, as WriteFile does, is not counted.
  ReplacementCounter(const std::string& folder, std::string name)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
  }
  ~ReplacementCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // Reads until the non-blocking descriptor has nothing left, so each call returns only the
  // replacements since the one before.
  int Count() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
      // Records vary in length: a fixed header, then len bytes of name padded with nulls. The step
      // must add len, and comparing with the name as a C string stops before the padding.
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0 && name_ == event->name) ++count;
        p += sizeof(inotify_event) + event->len;
      }
    }
    return count;
  }

 private:
  int fd_;
  std::string name_;
};

TEST_F(SettingsStoreTest, TheFontIsWrittenInOneReplacementWithTheLinesOfSeparateWrites) {
  const QByteArray handWritten =
      "; my board\n[Data]\ncomment=hi\n[Font32]\nlfWeight = 400 ; bold later\nlfHeight=-30\n";
  LOGFONT font;
  font.lfHeight = -24;
  font.lfWeight = 700;
  SetFaceName(font, "\x83\x41", 2);

  // The same font written entry by entry, on a copy of the same file.
  WriteFile(handWritten);
  {
    IniProfile separate(FilePath());
    // The in-memory profile serves as a recorder: it lists the writes SaveFontSettings makes, and
    // the loop repeats them one by one on the real file.
    MemoryProfile log;
    ASSERT_TRUE(SaveFontSettings(log, font));
    for (const MemoryProfile::Write& w : log.writes()) {
      if (const auto* number = std::get_if<int32_t>(&w.value)) {
        ASSERT_TRUE(separate.WriteProfileInt(w.section, w.entry, *number));
      } else {
        ASSERT_TRUE(separate.WriteProfileString(w.section, w.entry, std::get<std::string>(w.value)));
      }
    }
  }
  QFile file(QString::fromStdString(FilePath()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray expected = file.readAll();
  // A QFile that is still open cannot be opened again, and this object is reused below.
  file.close();

  WriteFile(handWritten);
  ReplacementCounter replacements(dir_.filePath("Tindarra").toStdString(), "ledboard.ini");
  ASSERT_TRUE(replacements.ok());
  EXPECT_TRUE(SaveFontSettings(profile_, font));
  EXPECT_EQ(replacements.Count(), 1);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), expected);
  EXPECT_EQ(LoadFontSettings(profile_), font);
}

TEST_F(SettingsStoreTest, ASetOfSeveralSettingsIsOneReplacementAndComesBackAtTheNextStart) {
  WriteFile("; by hand\n[Data]\ncomment=old\nport=8600\n");
  ReplacementCounter replacements(dir_.filePath("Tindarra").toStdString(), "ledboard.ini");
  ASSERT_TRUE(replacements.ok());
  BoardSettingsChange change;
  change.comment = "new";
  change.speed = 9;
  change.colorIndex = 4;
  change.lit = false;
  change.brightness = 25;
  profile_.SaveChange(change);
  EXPECT_EQ(replacements.Count(), 1);
  IniProfile again(FilePath());
  const BoardSettings read = LoadBoardSettings(again);
  EXPECT_EQ(read.comment, "new");
  EXPECT_EQ(read.speed, 9);
  EXPECT_EQ(read.colorIndex, 4);
  EXPECT_FALSE(read.lit);
  EXPECT_EQ(read.brightness, 25);
  EXPECT_EQ(read.port, 8600);  // what the change does not name stays
  // A change that names nothing writes nothing.
  profile_.SaveChange(BoardSettingsChange{});
  // Count() above already took the first replacement, so 0 here speaks for the empty change alone.
  EXPECT_EQ(replacements.Count(), 0);
}

TEST(SettingsStore, TheFontIsItsFourteenEntriesAndNeedsNoBoard) {
  LOGFONT font;
  font.lfHeight = -20;
  font.lfCharSet = 0;
  SetFaceName(font, "Arial", 5);
  MemoryProfile profile;
  EXPECT_TRUE(SaveFontSettings(profile, font));
  const std::vector<MemoryProfile::Write> writes = profile.writes();
  ASSERT_EQ(writes.size(), 14u);
  for (const MemoryProfile::Write& w : writes) EXPECT_EQ(w.section, profile_entry::kFontSection);
  EXPECT_EQ(writes.back().entry, profile_entry::kFaceName);
  EXPECT_EQ(LoadFontSettings(profile), font);
  EXPECT_EQ(LoadBoardSettings(profile).logFont, font);

  IniProfile nowhere("");  // every write fails
  EXPECT_FALSE(SaveFontSettings(nowhere, font));
}

}  // namespace
