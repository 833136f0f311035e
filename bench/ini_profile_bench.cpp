// Cost of the profile's operations on a real file: a write reads the file,
// changes one line, syncs a copy to disk and renames it into place; a read
// reads and searches the whole file.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/ini_profile.h"
#include "settings/profile_entries.h"

namespace {

namespace pe = profile_entry;

void BM_WriteProfileInt(benchmark::State& state) {
  QTemporaryDir dir;
  IniProfile profile(dir.filePath("Tindarra/bench.ini").toStdString());
  int32_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(profile.WriteProfileInt(pe::kDataSection, pe::kSpeed, ++value));
  }
}
BENCHMARK(BM_WriteProfileInt)->Unit(benchmark::kMicrosecond);

void BM_WriteProfileStringJapanese(benchmark::State& state) {
  QTemporaryDir dir;
  IniProfile profile(dir.filePath("Tindarra/bench.ini").toStdString());
  std::string message;
  for (int i = 0; i < 100; ++i) message += "\x93\x64\x8C\xF5\x8C\x66\x8E\xA6\x94\xC2";  // 1000 bytes
  for (auto _ : state) {
    message[0] = message[0] == '\x93' ? '\x94' : '\x93';  // a change each time
    benchmark::DoNotOptimize(profile.WriteProfileString(pe::kDataSection, pe::kComment, message));
  }
}
BENCHMARK(BM_WriteProfileStringJapanese)->Unit(benchmark::kMicrosecond);

// The 18 reads of a start, on a file that holds every entry.
void BM_LoadEveryEntry(benchmark::State& state) {
  QTemporaryDir dir;
  IniProfile profile(dir.filePath("Tindarra/bench.ini").toStdString());
  const char* const intEntries[] = {pe::kHeight,      pe::kWidth,         pe::kEscapement,
                                    pe::kOrientation, pe::kWeight,        pe::kItalic,
                                    pe::kUnderline,   pe::kStrikeOut,     pe::kCharSet,
                                    pe::kOutPrecision, pe::kClipPrecision, pe::kQuality,
                                    pe::kPitchAndFamily};
  for (const char* entry : intEntries) profile.WriteProfileInt(pe::kFontSection, entry, 1);
  profile.WriteProfileString(pe::kFontSection, pe::kFaceName, pe::kDefaultFaceName);
  profile.WriteProfileString(pe::kDataSection, pe::kComment, pe::kDefaultComment);
  profile.WriteProfileInt(pe::kDataSection, pe::kSpeed, 50);
  profile.WriteProfileInt(pe::kDataSection, pe::kColor, 0);
  profile.WriteProfileInt(pe::kDataSection, pe::kPort, 8500);
  for (auto _ : state) {
    int32_t sum = 0;
    for (const char* entry : intEntries) sum += profile.GetProfileInt(pe::kFontSection, entry, 0);
    benchmark::DoNotOptimize(profile.GetProfileString(pe::kFontSection, pe::kFaceName, ""));
    benchmark::DoNotOptimize(profile.GetProfileString(pe::kDataSection, pe::kComment, ""));
    sum += profile.GetProfileInt(pe::kDataSection, pe::kSpeed, 0);
    sum += profile.GetProfileInt(pe::kDataSection, pe::kColor, 0);
    sum += profile.GetProfileInt(pe::kDataSection, pe::kPort, 0);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_LoadEveryEntry)->Unit(benchmark::kMicrosecond);

// A remote command's write, and a read, in the largest profile that is read:
// just under 1 MiB, most of it the user's own section.
void BM_WriteAndReadInLargestProfile(benchmark::State& state) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("Tindarra");
  const QString path = dir.filePath("Tindarra/bench.ini");
  {
    QByteArray content = "[Data]\ncolor=0\nport=8500\n\n[Mine]\n";
    while (content.size() < (1 << 20) - 64) content += "note=a line of the user's own\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
      state.SkipWithError("cannot write the profile");
      return;
    }
  }
  IniProfile profile(path.toStdString());
  int32_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(profile.WriteProfileInt(pe::kDataSection, pe::kColor, ++value % 7));
    benchmark::DoNotOptimize(profile.GetProfileInt(pe::kDataSection, pe::kPort, 0));
  }
}
BENCHMARK(BM_WriteAndReadInLargestProfile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
