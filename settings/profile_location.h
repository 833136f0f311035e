#pragma once
// Where the per-user profile lives: a file named after the executable, below
// the user's configuration directory and a vendor folder:
//   $XDG_CONFIG_HOME/<vendor>/<application name>.ini
// Renaming the executable moves the profile; the old file stays untouched.

#include <string>
#include <string_view>

// The vendor folder of the board's profile, for the board and for the sender,
// which reads the board's profile.
inline constexpr char kProfileVendorKey[] = "Tindarra";

// The application name from an executable path: the file name (what follows the
// last '/', '\\' or ':') without its extension (its last '.' and all after it).
// A '.' that starts the file name is part of the name, not an extension.
// Empty when the path names no file ("", "dir/").
std::string ApplicationNameFromPath(std::string_view executablePath);

// The path of the running executable, read from the link at procExeLink; argv0
// when that cannot be read (argv0 may be null: then an empty string).
std::string RunningExecutablePath(const char* argv0,
                                  const char* procExeLink = "/proc/self/exe");

// The configuration directory: xdgConfigHome when it is an absolute path, else
// home + "/.config". Either may be null. Empty when neither gives an absolute path.
std::string ConfigDirectory(const char* xdgConfigHome, const char* home);

// configDirectory/vendorKey/applicationName.ini, or an empty string (no
// usable profile) when the directory or the application name is empty.
std::string ProfileFilePath(std::string_view configDirectory, std::string_view vendorKey,
                            std::string_view applicationName);

// The profile file of this user and this executable: ConfigDirectory from the
// environment ($XDG_CONFIG_HOME, $HOME, else the password database's home).
std::string UserProfileFilePath(std::string_view vendorKey, std::string_view applicationName);
