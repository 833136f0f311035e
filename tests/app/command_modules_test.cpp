// The MQTT and web modules are loaded only for a profile that sets them up, one
// that cannot be found turns its feature off with a report, and a module is
// loaded only from an absolute place that nobody but the running user and root
// can change. The places are built below TMPDIR and hold a probe module that
// tells when it is loaded (its constructor runs). (That the program finds its
// real modules however it is started is the whole-program tests' part.)

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_modules.h"
#include "app/loadable_file.h"
#include "app/module_folders.h"
#include "tests/support/board_fixture.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder below TMPDIR, removed with everything in it at the end, with
// a log of the probe's loads.
class PlaceRoot {
 public:
  PlaceRoot() {
    std::string pattern = (fs::temp_directory_path() / "ledboard-modules-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    root_ = pattern;
    setenv("LEDBOARD_PROBE_LOADS", (root_ / "loads").c_str(), 1);
  }
  ~PlaceRoot() {
    unsetenv("LEDBOARD_PROBE_LOADS");
    std::error_code error;
    fs::remove_all(root_, error);
  }
  const fs::path& root() const { return root_; }

  // Makes folder (below the root) with mode, its parents as the root's.
  fs::path Folder(const std::string& folder, mode_t mode) const {
    const fs::path path = root_ / folder;
    fs::create_directories(path);
    chmod(path.c_str(), mode);
    return path;
  }
  // Puts the probe in folder as file, with mode.
  fs::path Probe(const fs::path& folder, const char* file, mode_t mode) const {
    const fs::path path = folder / file;
    fs::copy_file(PROBE_MODULE, path, fs::copy_options::overwrite_existing);
    chmod(path.c_str(), mode);
    return path;
  }
  // The places the probe was loaded from, one a line.
  std::string Loads() const {
    std::ifstream in(root_ / "loads");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  fs::path root_;
};

// Asks for the web module (or MQTT's) from folders; the reports, one a line.
std::string Load(bool mqtt, const std::string& entry, const ModuleFolders& folders) {
  BoardFixture f;
  CBoard& board = f.Build();
  std::string reports;
  ReportSink report = [&reports](const std::string& line) { reports += line + "\n"; };
  std::unique_ptr<CommandSource> source;
  if (mqtt) {
    MqttEntries entries;
    entries.url = entry;
    source = LoadBoardMqtt(board, entries, "profile", report, nullptr, folders);
  } else {
    WebEntries entries;
    entries.listen = entry;
    source = LoadBoardWeb(board, entries, report, folders);
  }
  EXPECT_EQ(source, nullptr);  // neither a missing module nor the probe makes one
  return reports;
}

void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << part << "\" in order in: " << text;
  }
}

TEST(CommandModules, LoadedOnlyWhenSetUpAndAMissingOneTurnsItsFeatureOffWithAReport) {
  struct Case {
    const char* name;
    bool mqtt;              // else the web server
    std::string entry;      // the url, or the listen entry
    bool there;             // the folder holds the probe as the module
    std::vector<std::string> reported;  // parts of the report, in order; none: no report
  };
  const Case cases[] = {
      {"MQTT not set up", true, "", true, {}},
      {"MQTT set up, its module missing", true, "mqtt://127.0.0.1:1", false,
       {"no ledboard-mqtt.so found in ", "MQTT is off"}},
      {"web not set up", false, "", true, {}},
      {"web set up, its module missing", false, "127.0.0.1:0", false,
       {"no ledboard-web.so found in ", "the web server is off"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceRoot places;
    const fs::path folder = places.Folder("modules", 0755);
    if (c.there) places.Probe(folder, c.mqtt ? "ledboard-mqtt.so" : "ledboard-web.so", 0644);
    const std::string reports = Load(c.mqtt, c.entry, {folder});
    if (c.reported.empty()) {
      EXPECT_EQ(reports, "");
    }
    ExpectInOrder(reports, c.reported);
    EXPECT_EQ(places.Loads(), "") << "a module was loaded that the profile does not set up";
  }
}

// Each case lays out its places below the root and gives the folders to look
// in; the probe is loaded from the place named, or from none.
TEST(CommandModules, LoadsOnlyFromAbsolutePlacesThatOnlyTheUserAndRootMayChange) {
  struct Case {
    const char* name;
    std::function<ModuleFolders(const PlaceRoot&)> lay;
    std::string loadedFrom;             // below the root; empty: nothing loaded
    std::vector<std::string> reported;  // parts of the report, in order
  };
  const char* web = "ledboard-web.so";
  const Case cases[] = {
      {"a folder of the user's own",
       [&](const PlaceRoot& p) {
         p.Probe(p.Folder("own", 0755), web, 0755);
         return ModuleFolders{p.root() / "own"};
       },
       "own/ledboard-web.so", {}},
      {"below a folder that every user may write, with the sticky bit (as /tmp)",
       [&](const PlaceRoot& p) {
         p.Folder("sticky", 01777);
         p.Probe(p.Folder("sticky/own", 0755), web, 0644);
         return ModuleFolders{p.root() / "sticky/own"};
       },
       "sticky/own/ledboard-web.so", {}},
      {"a relative folder, even one that is there from the working folder",
       [&](const PlaceRoot& p) {
         p.Probe(p.Folder("lib/ledboard/modules", 0755), web, 0644);
         return ModuleFolders{"lib/ledboard/modules"};
       },
       "", {"lib/ledboard/modules/ledboard-web.so not loaded: ", "not an absolute path",
            "the web server is off"}},
      {"a folder that every user may write",
       [&](const PlaceRoot& p) {
         p.Probe(p.Folder("open", 0777), web, 0644);
         return ModuleFolders{p.root() / "open"};
       },
       "", {"open/ledboard-web.so not loaded: ", "/open may be written by every user",
            "the web server is off"}},
      {"a folder that its group may write",
       [&](const PlaceRoot& p) {
         p.Probe(p.Folder("group", 0775), web, 0644);
         return ModuleFolders{p.root() / "group"};
       },
       "", {"/group may be written by its group", "the web server is off"}},
      {"a folder above it that every user may write",
       [&](const PlaceRoot& p) {
         p.Folder("open", 0777);
         p.Probe(p.Folder("open/below", 0755), web, 0644);
         return ModuleFolders{p.root() / "open/below"};
       },
       "", {"/open may be written by every user", "the web server is off"}},
      {"a module file that others may write",
       [&](const PlaceRoot& p) {
         p.Probe(p.Folder("own", 0755), web, 0666);
         return ModuleFolders{p.root() / "own"};
       },
       "", {"own/ledboard-web.so may be written by every user", "the web server is off"}},
      {"a module file that its group may write",
       [&](const PlaceRoot& p) {
         p.Probe(p.Folder("own", 0755), web, 0664);
         return ModuleFolders{p.root() / "own"};
       },
       "", {"own/ledboard-web.so may be written by its group", "the web server is off"}},
      {"a link in a safe folder to a module in a folder that every user may write",
       [&](const PlaceRoot& p) {
         const fs::path target = p.Probe(p.Folder("open", 0777), "real.so", 0644);
         fs::create_symlink(target, p.Folder("own", 0755) / web);
         return ModuleFolders{p.root() / "own"};
       },
       "", {"/open may be written by every user", "the web server is off"}},
      {"a refused place passed over for the next folder",
       [&](const PlaceRoot& p) {
         p.Probe(p.Folder("open", 0777), web, 0644);
         p.Probe(p.Folder("own", 0755), web, 0644);
         return ModuleFolders{p.root() / "open", p.root() / "own"};
       },
       "own/ledboard-web.so", {"/open may be written by every user"}},
      {"a folder without the module passed over for the next",
       [&](const PlaceRoot& p) {
         p.Folder("empty", 0755);
         p.Probe(p.Folder("own", 0755), web, 0644);
         return ModuleFolders{p.root() / "empty", p.root() / "own"};
       },
       "own/ledboard-web.so", {}},
      {"no folder at all", [](const PlaceRoot&) { return ModuleFolders{}; }, "",
       {"no ledboard-web.so found", "the web server is off"}},
  };

  {  // The places lie below TMPDIR, which must itself be a safe place.
    PlaceRoot p;
    const LoadableFile below = CheckLoadableFile(p.Probe(p.root(), web, 0644), geteuid());
    if (!below.refusal.empty()) GTEST_SKIP() << "TMPDIR is no safe place: " << below.refusal;
  }
  const fs::path working = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceRoot places;
    const ModuleFolders folders = c.lay(places);
    fs::current_path(places.root());  // where a relative folder would be found
    const std::string reports = Load(false, "127.0.0.1:0", folders);
    fs::current_path(working);
    if (c.reported.empty()) {
      EXPECT_EQ(reports, "");
    }
    ExpectInOrder(reports, c.reported);
    if (reports.find("not loaded") != std::string::npos) {
      EXPECT_EQ(reports.find("no ledboard-web.so found"), std::string::npos)
          << "a module refused is said to be missing: " << reports;
    }
    const std::string expected =
        c.loadedFrom.empty() ? "" : (places.root() / c.loadedFrom).string() + "\n";
    EXPECT_EQ(places.Loads(), expected);
  }
}

// A file that belongs to another user than the running one and root is
// refused; root's are taken for every user.
TEST(CommandModules, AModuleOfAnotherUserIsRefused) {
  PlaceRoot places;
  const fs::path module = places.Probe(places.Folder("own", 0755), "ledboard-web.so", 0644);
  const LoadableFile mine = CheckLoadableFile(module, geteuid());
  if (!mine.refusal.empty()) GTEST_SKIP() << "TMPDIR is no safe place: " << mine.refusal;
  EXPECT_EQ(mine.path, fs::canonical(module));
  uid_t user = geteuid() + 1;
  if (geteuid() == 0) {
    // Root's files are everyone's: give the module to another user.
    user = 0;
    ASSERT_EQ(chown(module.c_str(), 65534, static_cast<gid_t>(-1)), 0) << std::strerror(errno);
  }
  const LoadableFile other = CheckLoadableFile(module, user);
  EXPECT_TRUE(other.path.empty());
  EXPECT_NE(other.refusal.find("ledboard-web.so belongs to user "), std::string::npos)
      << other.refusal;
}

// The folders to look in are absolute: with its own place unknown (no /proc),
// the program looks only in its record; a relative record is none.
TEST(CommandModules, TheFoldersLookedInAreAbsoluteOnly) {
  struct Case {
    const char* name;
    std::string recorded;
    fs::path program;
    ModuleFolders expected;
  };
  const Case cases[] = {
      {"the record, then beside the program", "/opt/board/lib/ledboard/modules",
       "/home/u/bin/shopboard",
       {"/opt/board/lib/ledboard/modules", "/home/u/bin/" LEDBOARD_MODULE_DIR_FROM_PROGRAM}},
      {"the program's own place unknown", "/usr/lib/ledboard/modules", "",
       {"/usr/lib/ledboard/modules"}},
      {"a relative record, the program's place unknown", "lib/ledboard/modules", "", {}},
      {"a relative program", "", "bin/ledboard", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleFolders expected;
    for (const fs::path& folder : c.expected) expected.push_back(folder.lexically_normal());
    EXPECT_EQ(ModuleFoldersFor(c.recorded, c.program), expected);
  }
}

}  // namespace
