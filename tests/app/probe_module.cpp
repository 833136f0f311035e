// A stand-in for a command module that tells when it is loaded: its constructor
// appends the path it was loaded from to the file that LEDBOARD_PROBE_LOADS
// names. Its entries make no source.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "app/command_module_entries.h"

namespace {

[[gnu::constructor]] void SayLoaded() {
  const char* log = std::getenv("LEDBOARD_PROBE_LOADS");
  Dl_info self{};
  if (log == nullptr || dladdr(reinterpret_cast<void*>(&SayLoaded), &self) == 0) return;
  if (FILE* file = std::fopen(log, "a")) {
    std::fprintf(file, "%s\n", self.dli_fname);
    std::fclose(file);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CommandSource* ledboard_make_board_mqtt(
    CBoard&, const MqttEntries&, const std::string&, ReportSink, std::shared_ptr<TakenCommands>) {
  return nullptr;
}

extern "C" __attribute__((visibility("default"))) CommandSource* ledboard_make_board_web(
    CBoard&, const WebEntries&, ReportSink) {
  return nullptr;
}
