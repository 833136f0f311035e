// The ledboard-send program against a real receiver on loopback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remote/receiving_board.h"
#include "tests/tools/run_program.h"

namespace {

// Runs the program with args, input on its standard input.
ProgramRun RunSender(const std::vector<std::string>& args, const std::string& input = {}) {
  return RunProgram(LEDBOARD_SEND_PROGRAM, {args, input, {}, false});
}

class Sender : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(r.WaitBound()); }
  // The options that aim at the test's receiver on loopback.
  std::vector<std::string> To(std::vector<std::string> command) {
    std::vector<std::string> args = {"--host", "127.0.0.1", "--port",
                                     std::to_string(r.board->ReceiverPort())};
    args.insert(args.end(), command.begin(), command.end());
    return args;
  }
  ReceivingBoard r;
};

TEST_F(Sender, DrivesTheBoard) {
  EXPECT_EQ(RunSender(To({"color", "4"})).exitCode, 0);
  EXPECT_EQ(RunSender(To({"speed", "70000"})).exitCode, 0);
  // "電光" LF "掲示板" in UTF-8 arrives as Shift-JIS.
  EXPECT_EQ(RunSender(To({"message", "\xe9\x9b\xbb\xe5\x85\x89\n\xe6\x8e\xb2\xe7\xa4\xba\xe6\x9d\xbf"}))
                .exitCode,
            0);
  const std::string expected = "\x93\x64\x8c\xf5\n\x8c\x66\x8e\xa6\x94\xc2";
  ASSERT_TRUE(PumpUntil([&] { return r.board->m_comment == expected; }));
  EXPECT_EQ(r.board->m_colorIndex, 4);
  EXPECT_EQ(r.board->m_speed, 4464);
}

TEST_F(Sender, ReadsTheMessageFromStandardInput) {
  EXPECT_EQ(RunSender(To({"message", "-"}), "one\r\ntwo\n").exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return r.board->m_comment == "one\ntwo"; }));
}

TEST_F(Sender, RefusesWhatItCannotSendAndSendsNothing) {
  const ProgramRun emoji = RunSender(To({"message", "\xf0\x9f\x98\x80"}));
  EXPECT_EQ(emoji.exitCode, 2);
  EXPECT_NE(emoji.err.find("ledboard-send: U+1F600"), std::string::npos) << emoji.err;
  const ProgramRun tooLong = RunSender(To({"message", "-"}), std::string(2041, 'x'));
  EXPECT_EQ(tooLong.exitCode, 2);
  EXPECT_NE(tooLong.err.find("2041 bytes"), std::string::npos) << tooLong.err;
  EXPECT_EQ(RunSender(To({"color", "blue"})).exitCode, 2);
  // A command sent after them arrives first: nothing went out before it.
  EXPECT_EQ(RunSender(To({"color", "6"})).exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return r.board->m_colorIndex == 6; }));
  EXPECT_EQ(r.board->m_comment, "Thank you for downloading.");
}

TEST_F(Sender, TruncatesOnRequest) {
  EXPECT_EQ(RunSender(To({"--truncate", "message", "-"}), std::string(3000, 'x')).exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return r.board->m_comment == std::string(2040, 'x'); }));
}

TEST(SenderHelp, PrintsUsageAndSucceeds) {
  EXPECT_EQ(RunSender({"--help"}).exitCode, 0);
  EXPECT_EQ(RunSender({}).exitCode, 2);
}

}  // namespace
