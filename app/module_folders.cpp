#include "app/module_folders.h"

#include <cstring>
#include <string_view>
#include <system_error>

namespace {

// The absolute folder of the modules built with this program, as one line in
// an ELF section of its own. As compiled it is empty; the build writes the
// build tree's folder into the linked program, and the install rules write the
// installed folder over that (app/CMakeLists.txt), so that no object, and no
// installed program, names a folder of the machine it was built on. The size
// is fixed: the bytes are written in place.
[[gnu::section(".ledboard.modules"), gnu::used]] const char kRecordedFolder[LEDBOARD_MODULE_RECORD_SIZE] =
    "\n";

std::string RecordedFolder() {
  const char* record = kRecordedFolder;
  // The bytes may have changed since compilation: read them, not the
  // initialiser that the compiler knows.
  asm("" : "+r"(record));
  const std::string_view text(record, strnlen(record, sizeof kRecordedFolder));
  return std::string(text.substr(0, text.find('\n')));
}

}  // namespace

ModuleFolders ModuleFoldersFor(const std::string& recorded, const std::filesystem::path& program) {
  ModuleFolders folders;
  const std::filesystem::path record(recorded);
  if (record.is_absolute()) folders.push_back(record.lexically_normal());
  if (program.is_absolute()) {
    // The kernel gives the program's place with every link resolved, so ".."
    // may be taken lexically.
    std::filesystem::path beside =
        (program.parent_path() / LEDBOARD_MODULE_DIR_FROM_PROGRAM).lexically_normal();
    if (folders.empty() || folders.front() != beside) folders.push_back(std::move(beside));
  }
  return folders;
}

ModuleFolders ProgramModuleFolders() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return ModuleFoldersFor(RecordedFolder(), error ? std::filesystem::path() : self);
}
