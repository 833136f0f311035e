// The MQTT and web modules are loaded only for a profile that sets them up, and
// one that cannot be loaded turns its feature off with a report. (That a module
// that is there works is the whole-program tests' part: the program runs its
// own build's modules.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_modules.h"
#include "tests/support/board_fixture.h"

namespace {

// This test program lies outside the folder layout of the program, so that
// every module it asks for is missing: a load it tries shows as a report.
TEST(CommandModules, LoadedOnlyWhenSetUpAndAMissingOneTurnsItsFeatureOffWithAReport) {
  struct Case {
    const char* name;
    bool mqtt;              // else the web server
    std::string entry;      // the url, or the listen entry
    std::vector<std::string> reported;  // parts of the report, in order; none: no report
  };
  const Case cases[] = {
      {"MQTT not set up", true, "", {}},
      {"MQTT set up, its module missing", true, "mqtt://127.0.0.1:1", {"ledboard-mqtt.so", "MQTT is off"}},
      {"web not set up", false, "", {}},
      {"web set up, its module missing", false, "127.0.0.1:0", {"ledboard-web.so", "the web server is off"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardFixture f;
    CBoard& board = f.Build();
    std::string reports;
    ReportSink report = [&reports](const std::string& line) { reports += line + "\n"; };
    std::unique_ptr<CommandSource> source;
    if (c.mqtt) {
      MqttEntries entries;
      entries.url = c.entry;
      source = LoadBoardMqtt(board, entries, "profile", report, nullptr);
    } else {
      WebEntries entries;
      entries.listen = c.entry;
      source = LoadBoardWeb(board, entries, report);
    }
    EXPECT_EQ(source, nullptr);
    if (c.reported.empty()) {
      EXPECT_EQ(reports, "");
    }
    size_t at = 0;
    for (const std::string& part : c.reported) {
      at = reports.find(part, at);
      ASSERT_NE(at, std::string::npos) << "no \"" << part << "\" in order in: " << reports;
    }
  }
}

}  // namespace
