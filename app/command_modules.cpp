#include "app/command_modules.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "app/command_module_entries.h"

namespace {

// The folder of the modules: LEDBOARD_MODULE_DIR, relative to the running
// executable's folder (the build tree mirrors the installed layout, and the
// package's prefix is chosen when it is made, not when the program is built).
std::filesystem::path ModuleFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::filesystem::path() : self.parent_path()) / LEDBOARD_MODULE_DIR;
}

// The module's entry, or null after reporting why. A loaded module stays loaded
// for the rest of the run: the source it makes runs its code.
void* ModuleEntry(const char* file, const char* entry, const ReportSink& report) {
  const std::filesystem::path path = ModuleFolder() / file;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();  // names the path
    report(std::string("ledboard: ") + (why ? why : path.string() + ": cannot be loaded"));
    return nullptr;
  }
  void* found = dlsym(module, entry);
  if (found == nullptr) report(std::string("ledboard: ") + path.string() + " lacks " + entry);
  return found;
}

}  // namespace

std::unique_ptr<CommandSource> LoadBoardMqtt(CBoard& board, const MqttEntries& entries,
                                             const std::string& profileId, ReportSink report,
                                             std::shared_ptr<TakenCommands> taken) {
  if (entries.url.empty()) return nullptr;
  if (!report) report = ReportToStandardError;
  auto* make = reinterpret_cast<command_module::MakeMqtt*>(
      ModuleEntry(command_module::kMqttFile, command_module::kMqttEntry, report));
  if (make == nullptr) {
    report("ledboard: MQTT is off");
    return nullptr;
  }
  return std::unique_ptr<CommandSource>(make(board, entries, profileId, report, std::move(taken)));
}

std::unique_ptr<CommandSource> LoadBoardWeb(CBoard& board, const WebEntries& entries,
                                            ReportSink report) {
  if (entries.listen.empty()) return nullptr;
  if (!report) report = ReportToStandardError;
  auto* make = reinterpret_cast<command_module::MakeWeb*>(
      ModuleEntry(command_module::kWebFile, command_module::kWebEntry, report));
  if (make == nullptr) {
    report("ledboard: the web server is off");
    return nullptr;
  }
  return std::unique_ptr<CommandSource>(make(board, entries, report));
}
