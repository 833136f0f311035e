// ledboard-send preview against the board's own engine: the printed columns,
// the line under them, colour codes, and the board's profile left as it was.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "board/absent_operator.h"
#include "board/board.h"
#include "board/freetype_glyph_source.h"
#include "settings/ini_profile.h"
#include "tests/tools/run_program.h"
#include "tests/support/board_peer.h"

namespace {

// "Hi 電光" in UTF-8 and in Shift-JIS.
const std::string kTextUtf8 = "Hi \xe9\x9b\xbb\xe5\x85\x89";
const std::string kTextSjis = "Hi \x93\x64\x8c\xf5";
// "ＭＳ Ｐゴシック" (a proportional face) in UTF-8 and in Shift-JIS.
const std::string kProportionalUtf8 = "\xef\xbc\xad\xef\xbc\xb3 \xef\xbc\xb0\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf";
const std::string kProportionalSjis = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

constexpr int kPictureLines = 16;

// What the preview printed, read back.
struct Printed {
  std::vector<uint32_t> columns;  // bit r = LED row r
  std::vector<std::string> colorCodes;  // the code that opens each picture line ("" for none)
  bool wellFormed = false;        // 16 lines of equal width, only half blocks, codes closed
  std::string summary;            // the line after the picture, without its LF
};

Printed ReadPreview(const std::string& out) {
  static const std::string kReset = "\x1b[0m";
  Printed printed;
  std::vector<std::string> lines;
  for (size_t start = 0; start < out.size();) {
    const size_t end = out.find('\n', start);
    if (end == std::string::npos) return printed;  // every line ends in LF
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() != kPictureLines + 1) return printed;
  printed.summary = lines.back();
  for (int line = 0; line < kPictureLines; ++line) {
    std::string s = lines[line];
    std::string code;
    if (s.rfind("\x1b[", 0) == 0) {
      code = s.substr(0, s.find('m') + 1);
      if (s.size() < code.size() + kReset.size() || s.compare(s.size() - kReset.size(), kReset.size(), kReset) != 0) {
        return printed;
      }
      s = s.substr(code.size(), s.size() - code.size() - kReset.size());
    }
    printed.colorCodes.push_back(code);
    std::vector<uint32_t> halves;  // bit 0: upper row lit, bit 1: lower row lit
    for (size_t i = 0; i < s.size();) {
      if (s[i] == ' ') {
        halves.push_back(0);
        i += 1;
      } else if (s.compare(i, 3, "\u2580") == 0 || s.compare(i, 3, "\u2584") == 0 ||
                 s.compare(i, 3, "\u2588") == 0) {
        halves.push_back(s[i + 2] == '\x80' ? 1 : s[i + 2] == '\x84' ? 2 : 3);
        i += 3;
      } else {
        return printed;
      }
    }
    if (line == 0) printed.columns.assign(halves.size(), 0);
    if (halves.size() != printed.columns.size()) return printed;
    for (size_t c = 0; c < halves.size(); ++c) printed.columns[c] |= halves[c] << (2 * line);
  }
  printed.wellFormed = true;
  return printed;
}

// The text's width in frame words (two per LED column) as the board lays it
// out in the profile at path: what its scroller's wrap counts.
int32_t EngineTextWidth(const std::string& path, const std::string& textSjis) {
  IniProfile profile(path);
  FreeTypeGlyphSource glyphs;
  AbsentOperator requests;
  CallerThreadHandOff handOff;
  InterruptibleSleeper sleeper;
  auto board = std::make_unique<CBoard>(CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
  BoardPeer::comment(*board) = textSjis;
  board->RefreshText();
  return board->textWidth();
}

// The text's LED columns as the board lays them out in the profile at path,
// with faceSjis (when not empty) as the display font's face instead.
std::vector<uint32_t> EngineColumns(const std::string& path, const std::string& textSjis,
                                    const std::string& faceSjis) {
  IniProfile profile(path);
  FreeTypeGlyphSource glyphs;
  AbsentOperator requests;
  CallerThreadHandOff handOff;
  InterruptibleSleeper sleeper;
  auto board = std::make_unique<CBoard>(CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
  if (!faceSjis.empty()) {
    SetFaceName(BoardPeer::logFont(*board), faceSjis.data(), faceSjis.size());
    BoardPeer::font(*board) = glyphs.CreateFont(board->logFont());
  }
  EXPECT_TRUE(board->font());
  BoardPeer::comment(*board) = textSjis;
  board->RefreshText();
  std::vector<uint32_t> columns(static_cast<size_t>(board->textWidth() / 2), 0);
  for (size_t i = 0; i < columns.size(); ++i) {
    for (int r = 0; r < ColumnFrame::kRows; ++r) {
      if (board->columns().Lit(ColumnFrame::kLeadInWords, static_cast<int>(i), r)) columns[i] |= 1u << r;
    }
  }
  return columns;
}

class Preview : public testing::Test {
 protected:
  // The board's profile when the program runs with XDG_CONFIG_HOME = config_.
  std::string ProfilePath() const { return config_.filePath("Tindarra/ledboard.ini").toStdString(); }

  void WriteProfile(const std::string& ini) {
    ASSERT_TRUE(QDir().mkpath(config_.filePath("Tindarra")));
    QFile file(QString::fromStdString(ProfilePath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ini.data(), static_cast<qint64>(ini.size()));
  }

  QByteArray ProfileBytes() const {
    QFile file(QString::fromStdString(ProfilePath()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Every file and folder below the configuration directory.
  QStringList ConfigEntries() const {
    QStringList entries;
    for (const QString& folder : {QString(), QStringLiteral("Tindarra")}) {
      for (const QString& e : QDir(config_.filePath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        entries << folder + "/" + e;
      }
    }
    return entries;
  }

  ProgramRun Run(std::vector<std::string> args, const std::string& input = {}, bool terminal = false,
                 std::vector<std::string> environment = {}) {
    environment.push_back("XDG_CONFIG_HOME=" + config_.path().toStdString());
    environment.push_back("NO_COLOR");  // unless a case sets it
    args.insert(args.begin(), "preview");
    return RunProgram(LEDBOARD_SEND_PROGRAM, {.args = args, .input = input, .environment = environment,
                                              .terminal = terminal, .inputPath = {}});
  }

  QTemporaryDir config_;
};

struct LayoutCase {
  const char* name;
  std::string profile;  // the board's profile, INI text
  std::vector<std::string> options;
  std::string text;   // TEXT, UTF-8
  std::string input;  // standard input when text is "-"
  std::string engineText;  // the same text in Shift-JIS, for the engine
  std::string engineFace;  // the face the engine uses instead of the profile's
  bool differsFromDefault;  // the case's settings change the layout of the text
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PreviewLayout : public Preview, public testing::WithParamInterface<LayoutCase> {};

TEST_P(PreviewLayout, PrintsTheColumnsOfTheBoardsLayout) {
  const LayoutCase& c = GetParam();
  if (!c.profile.empty()) WriteProfile(c.profile);
  std::vector<std::string> args = c.options;
  args.push_back(c.text);
  const ProgramRun run = Run(args, c.input);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Printed printed = ReadPreview(run.out);
  ASSERT_TRUE(printed.wellFormed) << run.out;

  const std::vector<uint32_t> engine = EngineColumns(ProfilePath(), c.engineText, c.engineFace);
  EXPECT_EQ(printed.columns, engine);
  EXPECT_NE(std::count(engine.begin(), engine.end(), 0u), static_cast<long>(engine.size()))
      << "the text lit no LED";
  EXPECT_EQ(printed.summary.substr(0, printed.summary.find(' ')), std::to_string(engine.size()));
  const std::vector<uint32_t> byDefault = EngineColumns("", c.engineText, "");
  EXPECT_EQ(engine != byDefault, c.differsFromDefault);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PreviewLayout,
    testing::Values(
        LayoutCase{"DefaultProfile", "", {}, kTextUtf8, "", kTextSjis, "", false},
        LayoutCase{"FontOption", "", {"--font", kProportionalUtf8}, kTextUtf8, "", kTextSjis, kProportionalSjis, true},
        LayoutCase{"ProfileFont", "[Font32]\nlfHeight=-24\nlfWeight=700\n", {}, kTextUtf8, "", kTextSjis, "", true},
        LayoutCase{"ProfileFaceName", "[Font32]\nlfFaceName=" + kProportionalUtf8 + "\n", {}, kTextUtf8, "",
                   kTextSjis, "", true},
        LayoutCase{"StandardInput", "", {}, "-", "Hi \r\n", "Hi ", "", false},
        LayoutCase{"LineBreakIsAGap", "", {}, "a\nb", "", "a\nb", "", false}),
    [](const testing::TestParamInfo<LayoutCase>& p) { return p.param.name; });

struct SummaryCase {
  const char* name;
  std::string profile;
  std::string text;
  std::string summary;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class PreviewSummaryLine : public Preview, public testing::WithParamInterface<SummaryCase> {};

// Blanks need no font: the widths follow from the board's spacing rules alone.
TEST_P(PreviewSummaryLine, GivesTheWidthAndThePassTime) {
  const SummaryCase& c = GetParam();
  if (!c.profile.empty()) WriteProfile(c.profile);
  const ProgramRun run = Run({c.text});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Printed printed = ReadPreview(run.out);
  ASSERT_TRUE(printed.wellFormed) << run.out;
  EXPECT_EQ(printed.summary, c.summary);
  EXPECT_EQ(std::to_string(printed.columns.size()), c.summary.substr(0, c.summary.find(' ')));
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, PreviewSummaryLine,
    testing::Values(
        SummaryCase{"EmptyAtTheDefaultSpeed", "", "", "0 LED columns; one pass: 48 steps x 51 ms = 2.448 s"},
        SummaryCase{"SpaceAndTab", "[Data]\ncommentspeed=9\n", " \t", "48 LED columns; one pass: 96 steps x 10 ms = 0.960 s"},
        // The ideographic space is 32 columns; the slowest step is 65,536 ms.
        SummaryCase{"SlowestSpeed", "[Data]\ncommentspeed=65535\n", "\xe3\x80\x80",
                    "32 LED columns; one pass: 80 steps x 65536 ms = 5242.880 s"},
        SummaryCase{"SpeedKeepsItsLow16Bits", "[Data]\ncommentspeed=70000\n", " ",
                    "16 LED columns; one pass: 64 steps x 4465 ms = 285.760 s"}),
    [](const testing::TestParamInfo<SummaryCase>& p) { return p.param.name; });

struct ColorCase {
  const char* name;
  std::string profile;
  std::vector<std::string> options;
  bool terminal;
  std::vector<std::string> environment;
  std::string code;  // opens every picture line; "" for no escape codes at all
};

void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.name; }

class PreviewColor : public Preview, public testing::WithParamInterface<ColorCase> {};

TEST_P(PreviewColor, SetsThePictureInTheLedColourOnATerminalOnly) {
  const ColorCase& c = GetParam();
  if (!c.profile.empty()) WriteProfile(c.profile);
  std::vector<std::string> args = c.options;
  args.push_back("Hi");
  const ProgramRun run = Run(args, "", c.terminal, c.environment);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Printed printed = ReadPreview(run.out);
  ASSERT_TRUE(printed.wellFormed) << run.out;
  EXPECT_EQ(printed.colorCodes, std::vector<std::string>(kPictureLines, c.code));
  if (c.code.empty()) {
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  }
  EXPECT_EQ(printed.columns, EngineColumns(ProfilePath(), "Hi", ""));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, PreviewColor,
    testing::Values(
        ColorCase{"ProfileColour", "[Data]\ncolor=5\n", {}, true, {}, "\x1b[38;2;65;235;255m"},
        ColorCase{"DefaultIsRed", "", {}, true, {}, "\x1b[38;2;254;20;36m"},
        ColorCase{"ColourOption", "[Data]\ncolor=5\n", {"--color", "3"}, true, {}, "\x1b[38;2;19;125;255m"},
        ColorCase{"WhiteOption", "", {"--color=6"}, true, {}, "\x1b[38;2;212;212;212m"},
        ColorCase{"NotATerminal", "", {"--color", "3"}, false, {}, ""},
        ColorCase{"NoColorSet", "", {"--color", "3"}, true, {"NO_COLOR=1"}, ""},
        ColorCase{"IndexTheBoardCannotShow", "[Data]\ncolor=9\n", {}, true, {}, ""}),
    [](const testing::TestParamInfo<ColorCase>& p) { return p.param.name; });

// The LED columns of one glyph of the default font, as the layout places it at
// the pen: its advance in columns, its ink from its origin on.
std::vector<uint32_t> GlyphColumns(uint16_t code) {
  IniProfile profile("");
  FreeTypeGlyphSource glyphs;
  AbsentOperator requests;
  CallerThreadHandOff handOff;
  InterruptibleSleeper sleeper;
  auto board = std::make_unique<CBoard>(CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
  if (!board->font()) return {};
  const int32_t ascent = BoardPeer::font(*board)->Ascent();
  const GlyphBitmap glyph = *BoardPeer::font(*board)->Glyph(code, board->GlyphTransform());
  std::vector<uint32_t> columns(static_cast<size_t>(glyph.blackBoxX + 2 + glyph.originX), 0);
  for (int y = 0; y < glyph.blackBoxY && !glyph.rows.empty(); ++y) {
    for (int x = 0; x < glyph.blackBoxX; ++x) {
      if (glyph.rows[4 * y + x / 8] & (0x80 >> (x % 8))) {
        columns[static_cast<size_t>(glyph.originX + x)] |= 1u << (ascent - glyph.originY + y);
      }
    }
  }
  return columns;
}

TEST_F(Preview, IbmExtensionCharactersAreOneGlyphEach) {
  const struct {
    const char* utf8;
    uint16_t code;
  } cases[] = {
      {"\xe9\xab\x99", 0xFBFC},  // 髙
      {"\xef\xa8\x91", 0xFAB1},  // 﨑
      {"\xe7\xba\x8a", 0xFA5C},  // 纊
      {"\xe2\x85\xb0", 0xFA40},  // ⅰ
  };
  for (const auto& c : cases) {
    const ProgramRun run = Run({c.utf8});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Printed printed = ReadPreview(run.out);
    ASSERT_TRUE(printed.wellFormed) << run.out;
    const std::vector<uint32_t> expected = GlyphColumns(c.code);
    EXPECT_NE(std::count(expected.begin(), expected.end(), 0u), static_cast<long>(expected.size()));
    EXPECT_EQ(printed.columns, expected) << c.utf8;
  }
}

TEST_F(Preview, LeavesTheProfileAsItWas) {
  // Nothing exists yet, and nothing is created.
  ASSERT_EQ(Run({"Hi"}).exitCode, 0);
  EXPECT_TRUE(ConfigEntries().isEmpty()) << ConfigEntries().join(", ").toStdString();

  // A 64-pixel font is too large for the board: the board would warn, open its
  // font chooser and save the chosen font; the preview fails and writes nothing.
  WriteProfile("[Font32]\nlfHeight=-64\n");
  const QByteArray before = ProfileBytes();
  const ProgramRun tooLarge = Run({"\xe9\x9b\xbb"});
  EXPECT_EQ(tooLarge.exitCode, 1);
  EXPECT_NE(tooLarge.err.find("ledboard-send: the font cannot lay this text out on the board: "
                              "\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xb3\xe3\x83\x88\xe3\x81\x8c\xe5\xa4"
                              "\xa7\xe3\x81\x8d\xe3\x81\x99\xe3\x81\x8e\xe3\x81\xbe\xe3\x81\x99\xe3\x80\x82"),
            std::string::npos)
      << tooLarge.err;
  EXPECT_TRUE(tooLarge.out.empty());
  EXPECT_EQ(ProfileBytes(), before);
  EXPECT_EQ(ConfigEntries(), QStringList({"/Tindarra", "Tindarra/ledboard.ini"}));
}

// The lines of out, without their LF.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < out.size();) {
    const size_t end = out.find('\n', start);
    if (end == std::string::npos) break;
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// "12.345 s" of a number of milliseconds.
std::string Seconds(uint64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%03llu s", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000));
  return text;
}

// A notification's pass time follows from the board's own layout of its text:
// (width + 96) / 2 steps of speed + 1 ms, one step a column, times its passes.
// Its colour and speed come before the profile's.
TEST_F(Preview, ANotificationShowsItsColumnsAndItsPassTime) {
  WriteProfile("[Data]\ncommentspeed=50\ncolor=5\n");
  const int32_t width = EngineTextWidth(ProfilePath(), kTextSjis);
  ASSERT_GT(width, 0);
  const uint64_t steps = (static_cast<uint64_t>(width) + 96) / 2;
  struct Case {
    std::vector<std::string> options;
    uint64_t stepMs;
    std::string last;  // the line after the summary
  };
  const std::vector<Case> cases = {
      {{"--passes", "3", "--speed", "9"}, 10, "3 passes: " + Seconds(3 * steps * 10)},
      {{}, 51, "1 pass: " + Seconds(steps * 51)},
      {{"--passes", "100", "--speed", "65535"}, 65536, "100 passes: " + Seconds(100 * steps * 65536)},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--notify", kTextUtf8};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), kPictureLines + 2u) << run.out;
    EXPECT_EQ(lines[kPictureLines], std::to_string(width / 2) + " LED columns; one pass: " + std::to_string(steps) +
                                        " steps x " + std::to_string(c.stepMs) + " ms = " + Seconds(steps * c.stepMs));
    EXPECT_EQ(lines.back(), c.last);
    std::string picture;
    for (int i = 0; i < kPictureLines; ++i) picture += lines[i] + "\n";
    EXPECT_EQ(ReadPreview(picture + lines[kPictureLines] + "\n").columns,
              EngineColumns(ProfilePath(), kTextSjis, ""));
  }
  const ProgramRun seconds = Run({"--notify", kTextUtf8, "--seconds", "60"});
  ASSERT_EQ(seconds.exitCode, 0) << seconds.err;
  // The pass under way when the time is up ends first.
  const uint64_t passes = (60000 + steps * 51 - 1) / (steps * 51);
  EXPECT_EQ(Lines(seconds.out).back(), "60 s: " + std::to_string(passes) + " passes, " + Seconds(passes * steps * 51));
  // The notification's colour, on a terminal.
  const ProgramRun colored = Run({"--notify", "Hi", "--color", "1"}, "", true);
  ASSERT_EQ(colored.exitCode, 0) << colored.err;
  EXPECT_EQ(colored.out.rfind("\x1b[38;2;42;255;62m", 0), 0u) << colored.out;
}

// Each entry of a playlist file, or the one --entry names, with its days and
// hours, in its own colour and speed, and its passes' time.
TEST_F(Preview, APlaylistShowsItsEntriesWithTheirPassTimes) {
  WriteProfile("[Data]\ncommentspeed=50\n");
  const std::string file = config_.filePath("lunch.json").toStdString();
  {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"entries":[{"message":"Hi","days":"Sat,Sun","hours":"11:00-14:00","passes":2,"speed":4},)"
            R"({"message":"Hi \u96fb\u5149"}]})");
  }
  const uint64_t hi = (static_cast<uint64_t>(EngineTextWidth(ProfilePath(), "Hi")) + 96) / 2;
  const uint64_t both = (static_cast<uint64_t>(EngineTextWidth(ProfilePath(), kTextSjis)) + 96) / 2;
  const ProgramRun all = Run({"--playlist", file});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  const std::vector<std::string> lines = Lines(all.out);
  ASSERT_EQ(lines.size(), 2 * (kPictureLines + 3u)) << all.out;
  EXPECT_EQ(lines[0], "entry 1 of 2: Sat,Sun 11:00-14:00");
  EXPECT_EQ(lines[kPictureLines + 2], "2 passes: " + Seconds(2 * hi * 5));
  EXPECT_EQ(lines[kPictureLines + 3], "entry 2 of 2: every day, all day");
  EXPECT_EQ(lines.back(), "1 pass: " + Seconds(both * 51));

  const ProgramRun second = Run({"--playlist", file, "--entry", "2"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(Lines(second.out), std::vector<std::string>(lines.begin() + kPictureLines + 3, lines.end()));

  const ProgramRun none = Run({"--playlist", file, "--entry", "3"});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.err.find("no entry 3, only 2"), std::string::npos) << none.err;
}

TEST_F(Preview, RefusesWhatTheBoardCouldNotBeSent) {
  const ProgramRun face = Run({"--font", "\xf0\x9f\x98\x80", "Hi"});
  EXPECT_EQ(face.exitCode, 2);
  EXPECT_NE(face.err.find("ledboard-send: --font: U+1F600"), std::string::npos) << face.err;
  const ProgramRun text = Run({"-"}, std::string(2041, 'x'));
  EXPECT_EQ(text.exitCode, 2);
  EXPECT_NE(text.err.find("2041 bytes"), std::string::npos) << text.err;
  EXPECT_TRUE(face.out.empty() && text.out.empty());
}

}  // namespace
