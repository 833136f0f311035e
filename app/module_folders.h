#pragma once
// Where the program looks for its modules (app/command_modules.h), in order:
// absolute folders only, so that neither the working folder nor a relative
// path can choose the code that runs.

#include <filesystem>
#include <string>
#include <vector>

using ModuleFolders = std::vector<std::filesystem::path>;

// The folders for a program whose recorded module folder is recorded and that
// runs from program (empty when its place cannot be read): first the recorded
// folder, which names the modules built with the program wherever a copy or a
// link of it runs from, then the folder beside program's bin/ where an
// install puts them, for an installed tree that was moved as a whole. A
// relative entry of either is left out.
ModuleFolders ModuleFoldersFor(const std::string& recorded, const std::filesystem::path& program);

// This program's folders: its record, which names the build tree's module
// folder as built and the installed one once installed (the install rules
// write it), and its own place from /proc/self/exe.
ModuleFolders ProgramModuleFolders();
