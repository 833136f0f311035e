#pragma once
// Whether code may be loaded from a file: the program runs whatever a module
// holds, so a module must be a file that nobody but the running user and root
// can have put there or changed.

#include <sys/types.h>

#include <filesystem>
#include <string>

struct LoadableFile {
  std::filesystem::path path;  // the file with every link resolved: the one to load
  std::string refusal;         // why it may not be loaded; empty when it may
};

// Checks file for user (the effective user id of the program): the path must
// be absolute and lead to a regular file; that file and every folder from the
// root down to it must belong to root or to user, and none may be writable by
// its group or by others. A folder with the sticky bit (/tmp) is the one
// exception: others may add entries there but not rename or replace one that
// is not theirs, and what lies below it is checked in turn.
LoadableFile CheckLoadableFile(const std::filesystem::path& file, uid_t user);
