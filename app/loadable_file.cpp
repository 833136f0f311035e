/*
 * Decides whether a file may be loaded: resolves its links, then checks the owner and mode of each
 * path component from the root down, stopping at the first refusal.
 */
#include "app/loadable_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

// Why the entry at path, with status st, could be changed by someone other
// than user and root; empty when it cannot.
std::string WhoElseMayChange(const std::filesystem::path& path, const struct stat& st, uid_t user) {
  // The path was resolved beforehand, so a link here means the entry was replaced since.
  if (S_ISLNK(st.st_mode)) return path.string() + " became a link while it was checked";
  if (st.st_uid != 0 && st.st_uid != user) {
    return path.string() + " belongs to user " + std::to_string(st.st_uid);
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return "";
  // A folder of mode 1777 passes here; a file that its group or others may write is refused even
  // with the sticky bit set.
  if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) return "";
  return path.string() + " may be written by " +
         ((st.st_mode & S_IWOTH) != 0 ? "every user" : "its group");
}

}  // namespace

LoadableFile CheckLoadableFile(const std::filesystem::path& file, uid_t user) {
  if (!file.is_absolute()) return {{}, file.string() + " is not an absolute path"};
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(file, error);
  if (error) return {{}, file.string() + ": " + error.message()};
  std::filesystem::path at;
  struct stat st {};
  for (const std::filesystem::path& part : real) {
    at /= part;
    if (lstat(at.c_str(), &st) != 0) return {{}, at.string() + ": " + std::strerror(errno)};
    std::string refusal = WhoElseMayChange(at, st, user);
    if (!refusal.empty()) return {{}, std::move(refusal)};
  }
  // After the loop st describes the last component, the file itself.
  if (!S_ISREG(st.st_mode)) return {{}, real.string() + " is not a regular file"};
  return {real, ""};
}
