/*
 * Derives the path of the profile file from the environment and an application name, which can
 * itself be taken from the running executable's path. The steps are plain string functions that
 * take their inputs as arguments; only the last one reads the environment and the password
 * database. An empty string means no usable result and passes through to the end.
 */
#include "settings/profile_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string ApplicationNameFromPath(std::string_view executablePath) {
  const size_t separator = executablePath.find_last_of("/\\:");
  std::string_view name =
      separator == std::string_view::npos ? executablePath : executablePath.substr(separator + 1);
  const size_t dot = name.rfind('.');
  // With dot > 0 the name ".board" stays whole; "board.1.exe" loses only its last part and gives
  // "board.1".
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

std::string RunningExecutablePath(const char* argv0, const char* procExeLink) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink(procExeLink, error);
  if (!error && !target.empty()) return target.string();
  return argv0 ? std::string(argv0) : std::string();
}

std::string ConfigDirectory(const char* xdgConfigHome, const char* home) {
  // Relative values are ignored, as the XDG base directory rules require.
  if (xdgConfigHome && xdgConfigHome[0] == '/') return xdgConfigHome;
  if (home && home[0] == '/') {
    std::string dir = home;
    // Keeps "/home/a" and "/home/a/" giving the same "/home/a/.config".
    if (dir.back() != '/') dir += '/';
    return dir + ".config";
  }
  return {};
}

std::string ProfileFilePath(std::string_view configDirectory, std::string_view vendorKey,
                            std::string_view applicationName) {
  if (configDirectory.empty() || applicationName.empty()) return {};
  std::string path(configDirectory);
  if (path.back() != '/') path += '/';
  path += vendorKey;
  path += '/';
  path += applicationName;
  path += ".ini";
  return path;
}

std::string UserProfileFilePath(std::string_view vendorKey, std::string_view applicationName) {
  const char* home = std::getenv("HOME");
  // An unset, empty or relative HOME falls back to the password database. The entry lies in static
  // storage that a later getpwuid may overwrite, so home is used at once.
  if (!home || home[0] != '/') {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  return ProfileFilePath(ConfigDirectory(std::getenv("XDG_CONFIG_HOME"), home), vendorKey,
                         applicationName);
}
