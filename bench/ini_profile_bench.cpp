// Cost of the profile's operations on a real file: a write is synced to disk
// and renamed into place; a read opens its own QSettings object.

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
