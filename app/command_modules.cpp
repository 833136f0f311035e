/*
 * Turns the profile's MQTT or web entries into a command source whose code sits in a shared object
 * opened at run time. Each loader returns null at once when its section is not set up; otherwise
 * it gets the module's exported function from ModuleEntry, casts it to the shared function type
 * and calls it. When that function cannot be had, the reason goes to the report sink and the
 * caller gets null.
 */
#include "app/command_modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "app/command_module_entries.h"
#include "app/loadable_file.h"

namespace {

// The module's entry, or null after reporting why. The module is taken from
// the first folder that holds it; one that may not be loaded from is reported
// and passed over. A loaded module stays loaded for the rest of the run: the
// source it makes runs its code.
void* ModuleEntry(const char* file, const char* entry, const ModuleFolders& folders,
                  const ReportSink& report) {
  std::string lookedIn;
  bool refused = false;
  for (const std::filesystem::path& folder : folders) {
    const std::filesystem::path path = folder / file;
    std::error_code error;
    // A folder without the file, or one where the lookup fails, is only noted for the final
    // message. A relative path goes on to CheckLoadableFile, which refuses it with a reason.
    if (path.is_absolute() && !std::filesystem::exists(path, error)) {
      lookedIn += (lookedIn.empty() ? "" : ", ") + folder.string();
      continue;
    }
    const LoadableFile loadable = CheckLoadableFile(path, geteuid());
    if (!loadable.refusal.empty()) {
      report("ledboard: " + path.string() + " not loaded: " + loadable.refusal);
      refused = true;
      continue;
    }
    // Opens the resolved path that was checked, so a link redirected since then does not choose
    // the file. RTLD_NOW makes an unresolved function fail here, not in mid-run. A failure ends
    // the search: later folders are not tried.
    void* module = dlopen(loadable.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = dlerror();  // names the path
      report(std::string("ledboard: ") + (why ? why : loadable.path.string() + ": cannot be loaded"));
      return nullptr;
    }
    void* found = dlsym(module, entry);
    if (found == nullptr) report("ledboard: " + loadable.path.string() + " lacks " + entry);
    return found;
  }
  // With /a and /b both lacking the file, the message ends with "in /a, /b". After a refusal it is
  // left out, as the reason was already reported.
  if (!refused) {
    report(std::string("ledboard: no ") + file + " found" +
           (lookedIn.empty() ? std::string() : " in " + lookedIn));
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<CommandSource> LoadBoardMqtt(CBoard& board, const MqttEntries& entries,
                                             const std::string& profileId, ReportSink report,
                                             std::shared_ptr<TakenCommands> taken,
                                             const ModuleFolders& folders) {
  if (entries.url.empty()) return nullptr;
  if (!report) report = ReportToStandardError;
  auto* make = reinterpret_cast<command_module::MakeMqtt*>(
      ModuleEntry(command_module::kMqttFile, command_module::kMqttEntry, folders, report));
  if (make == nullptr) {
    report("ledboard: MQTT is off");
    return nullptr;
  }
  // The module gave up ownership when it returned the raw pointer, so it is taken here.
  return std::unique_ptr<CommandSource>(make(board, entries, profileId, report, std::move(taken)));
}

std::unique_ptr<CommandSource> LoadBoardWeb(CBoard& board, const WebEntries& entries,
                                            ReportSink report, const ModuleFolders& folders) {
  if (entries.listen.empty()) return nullptr;
  if (!report) report = ReportToStandardError;
  auto* make = reinterpret_cast<command_module::MakeWeb*>(
      ModuleEntry(command_module::kWebFile, command_module::kWebEntry, folders, report));
  if (make == nullptr) {
    report("ledboard: the web server is off");
    return nullptr;
  }
  return std::unique_ptr<CommandSource>(make(board, entries, report));
}
