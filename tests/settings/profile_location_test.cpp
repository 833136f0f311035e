/*
 * Checks how the profile's path is put together: an application name cut from the executable's
 * path, a configuration folder chosen from two environment values, and a vendor folder between
 * them. Most steps take their inputs as arguments and are tested with tables or plain calls; the
 * last test sets the real environment through ScopedEnv and runs the whole chain. An empty string
 * means that a step has no answer, and ProfileFilePath passes it on rather than build a partial
 * path.
 */
#include "settings/profile_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(ApplicationNameFromPath, TakesTheFileNameWithoutItsExtension) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Slash, backslash and colon all end a folder part, even mixed in one path, so Windows paths are
  // cut correctly on any platform.
  const Case cases[] = {
      {"/usr/bin/ledboard", "ledboard"},
      {"ledboard", "ledboard"},
      {"C:\\Program Files\\Board\\ledboard.exe", "ledboard"},
      {"C:ledboard.exe", "ledboard"},
      {"/opt/a.b/ledboard", "ledboard"},      // a dot in a folder name is no extension
      {"/home/u/.local/bin/ledboard", "ledboard"},
      {"/opt/ledboard.2.exe", "ledboard.2"},  // only the last dot starts the extension
      {"/opt/ledboard.", "ledboard"},
      {"/opt/.ledboard", ".ledboard"},        // a leading dot is part of the name
      {"dir/sub\\mixed:name.bin", "name"},
      {"/usr/bin/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplicationNameFromPath(c.path), c.name) << c.path;
  }
}

TEST(RunningExecutablePath, NamesThisTestProgramAndFallsBackToArgv0) {
  // Depends on the name of the test binary; renaming the build target breaks it.
  EXPECT_EQ(ApplicationNameFromPath(RunningExecutablePath(nullptr)), "profile_location_test");
  // The second argument names a link that does not exist, which forces the fallback. The fallback
  // is returned whole, extension included.
  EXPECT_EQ(RunningExecutablePath("/x/y/board.bin", "/nonexistent/exe-link"), "/x/y/board.bin");
  EXPECT_EQ(RunningExecutablePath(nullptr, "/nonexistent/exe-link"), "");
}

TEST(ConfigDirectory, PrefersAnAbsoluteXdgConfigHomeElseHomeDotConfig) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* dir;
  };
  // An empty or relative first value counts as unset. The slash ending "/home/u/" is not doubled.
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg"},
      {nullptr, "/home/u", "/home/u/.config"},
      {"", "/home/u", "/home/u/.config"},
      {"relative/cfg", "/home/u/", "/home/u/.config"},
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConfigDirectory(c.xdg, c.home), c.dir)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

TEST(ProfileFilePath, PutsTheApplicationFileBelowTheVendorFolder) {
  EXPECT_EQ(ProfileFilePath("/home/u/.config", "Tindarra", "ledboard"),
            "/home/u/.config/Tindarra/ledboard.ini");
  EXPECT_EQ(ProfileFilePath("/cfg/", "Vendor", "app"), "/cfg/Vendor/app.ini");
  EXPECT_EQ(ProfileFilePath("", "Tindarra", "ledboard"), "");
  EXPECT_EQ(ProfileFilePath("/cfg", "Tindarra", ""), "");
}

// Sets an environment variable for one scope and restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // Copied before setenv, which may overwrite the string that getenv returned.
    if (had_) old_ = old;
    setenv(name, value, 1);
  }
  // had_ tells a variable that was unset from one that was empty, so each is restored as it was.
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  // Not copied, so the name must outlive the object; the tests pass literals.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(UserProfileFilePath, FollowsTheEnvironment) {
  ScopedEnv home("HOME", "/tmp/home-for-test");
  {
    // Ends with the inner block, so the next ScopedEnv for this name starts from the original
    // value.
    ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/cfg-for-test");
    EXPECT_EQ(UserProfileFilePath("Tindarra", "ledboard"),
              "/tmp/cfg-for-test/Tindarra/ledboard.ini");
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", "");
  EXPECT_EQ(UserProfileFilePath("Tindarra", "ledboard"),
            "/tmp/home-for-test/.config/Tindarra/ledboard.ini");
}

}  // namespace
