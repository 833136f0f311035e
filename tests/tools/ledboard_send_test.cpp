// The ledboard-send program against a real receiver on loopback.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/remote/receiving_board.h"

namespace {

struct SenderRun {
  int exitCode = -1;
  std::string errors;  // standard error
};

// Runs the program with args, input on its standard input. posix_spawn rather
// than fork, which the thread sanitizer does not survive in a threaded process.
SenderRun RunSender(const std::vector<std::string>& args, const std::string& input = {}) {
  SenderRun run;
  int in[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> argv = {LEDBOARD_SEND_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(err[1]);
  if (spawned == 0) {
    // The input is small enough for the pipe's buffer.
    [[maybe_unused]] const ssize_t written = ::write(in[1], input.data(), input.size());
  }
  ::close(in[1]);
  char buffer[512];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) run.errors.append(buffer, size_t(n));
  ::close(err[0]);
  int status = 0;
  if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
  }
  return run;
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
  const SenderRun emoji = RunSender(To({"message", "\xf0\x9f\x98\x80"}));
  EXPECT_EQ(emoji.exitCode, 2);
  EXPECT_NE(emoji.errors.find("ledboard-send: U+1F600"), std::string::npos) << emoji.errors;
  const SenderRun tooLong = RunSender(To({"message", "-"}), std::string(2041, 'x'));
  EXPECT_EQ(tooLong.exitCode, 2);
  EXPECT_NE(tooLong.errors.find("2041 bytes"), std::string::npos) << tooLong.errors;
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
