// The ledboard-send program against a real receiver on loopback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remote/receiving_board.h"
#include "tests/tools/run_program.h"

namespace {

// Runs the program with args, input on its standard input (or standard input
// opened from inputPath, closed for "-").
ProgramRun RunSender(const std::vector<std::string>& args, const std::string& input = {},
                     const std::string& inputPath = {}) {
  return RunProgram(LEDBOARD_SEND_PROGRAM,
                    {.args = args, .input = input, .environment = {}, .terminal = false, .inputPath = inputPath});
}

class Sender : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(r.WaitBound()); }
  // The options that aim at the test's receiver on loopback.
  std::vector<std::string> To(std::vector<std::string> command) {
    std::vector<std::string> args = {"--host", "127.0.0.1", "--port",
                                     std::to_string(r.Port())};
    args.insert(args.end(), command.begin(), command.end());
    return args;
  }
  ReceivingBoard r;
};

TEST_F(Sender, DrivesTheBoard) {
  EXPECT_EQ(RunSender(To({"color", "4"})).exitCode, 0);
  EXPECT_EQ(RunSender(To({"speed", "65535"})).exitCode, 0);
  // "電光" LF "掲示板" in UTF-8 arrives as Shift-JIS.
  EXPECT_EQ(RunSender(To({"message", "\xe9\x9b\xbb\xe5\x85\x89\n\xe6\x8e\xb2\xe7\xa4\xba\xe6\x9d\xbf"}))
                .exitCode,
            0);
  const std::string expected = "\x93\x64\x8c\xf5\n\x8c\x66\x8e\xa6\x94\xc2";
  ASSERT_TRUE(PumpUntil([&] { return r.board->comment() == expected; }));
  EXPECT_EQ(r.board->colorIndex(), 4);
  EXPECT_EQ(r.board->speed(), 65535);
}

TEST_F(Sender, ReadsTheMessageFromStandardInput) {
  EXPECT_EQ(RunSender(To({"message", "-"}), "one\r\ntwo\n").exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return r.board->comment() == "one\ntwo"; }));
}

TEST_F(Sender, RefusesWhatItCannotSendAndSendsNothing) {
  const ProgramRun emoji = RunSender(To({"message", "\xf0\x9f\x98\x80"}));
  EXPECT_EQ(emoji.exitCode, 2);
  EXPECT_NE(emoji.err.find("ledboard-send: U+1F600"), std::string::npos) << emoji.err;
  const ProgramRun tooLong = RunSender(To({"message", "-"}), std::string(2041, 'x'));
  EXPECT_EQ(tooLong.exitCode, 2);
  EXPECT_NE(tooLong.err.find("2041 bytes"), std::string::npos) << tooLong.err;
  // Numbers the board cannot take, and hosts of digits and dots that the name
  // lookup would read in the old octal and short forms (each of these as
  // 127.0.0.1, the test's receiver).
  const std::vector<std::vector<std::string>> refused = {
      {"color", "blue"},      {"color", "7"},
      {"speed", "-1"},        {"speed", "70000"},
      {"--host", "127.1"},    {"--host", "127.0.0.01"},
      {"--host", "0177.0.0.1"}, {"--host", "2130706433"},
      {"--host", "0x7f.1"},
  };
  for (const std::vector<std::string>& args : refused) {
    std::vector<std::string> command = args;
    if (args[0] == "--host") {
      command = {"--host", args[1], "--port", std::to_string(r.Port()), "color", "3"};
    } else {
      command = To(args);
    }
    const ProgramRun run = RunSender(command);
    EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args[1];
    EXPECT_NE(run.err.find("ledboard-send: "), std::string::npos) << run.err;
  }
  // A command sent after them arrives first: nothing went out before it.
  EXPECT_EQ(RunSender(To({"color", "6"})).exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return r.board->colorIndex() == 6; }));
  EXPECT_EQ(r.board->comment(), "Thank you for downloading.");
}

TEST_F(Sender, RefusesStandardInputThatCannotBeReadAndSendsNothing) {
  for (const char* unreadable : {"/", "-"}) {  // a folder; a closed descriptor
    const ProgramRun run = RunSender(To({"message", "-"}), {}, unreadable);
    EXPECT_EQ(run.exitCode, 1) << unreadable;
    EXPECT_NE(run.err.find("ledboard-send: cannot read standard input: "), std::string::npos) << run.err;
  }
  EXPECT_EQ(RunSender(To({"color", "6"})).exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return r.board->colorIndex() == 6; }));
  EXPECT_EQ(r.board->comment(), "Thank you for downloading.");
}

TEST_F(Sender, SendsRawBytesAsGiven) {
  // Not all of it code page 932 text: 0xFF starts no character; 0x82 0x60 is
  // the full-width A.
  const std::string bytes = "\x40\xff\x82\x60";
  EXPECT_EQ(RunSender(To({"--raw", "message", bytes})).exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return r.board->comment() == bytes; }));
}

TEST_F(Sender, TruncatesOnRequest) {
  EXPECT_EQ(RunSender(To({"--truncate", "message", "-"}), std::string(3000, 'x')).exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return r.board->comment() == std::string(2040, 'x'); }));
}

TEST(SenderHelp, PrintsUsageAndSucceeds) {
  EXPECT_EQ(RunSender({"--help"}).exitCode, 0);
  EXPECT_EQ(RunSender({}).exitCode, 2);
}

}  // namespace
