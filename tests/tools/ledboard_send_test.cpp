// The ledboard-send program against a real receiver on loopback.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

#include "tests/remote/receiving_board.h"

namespace {

struct SenderRun {
  int exitCode = -1;
  std::string errors;  // standard error
};

SenderRun RunSender(const QStringList& args, const std::string& input = {}) {
  QProcess process;
  process.start(QStringLiteral(LEDBOARD_SEND_PROGRAM), args);
  SenderRun run;
  if (!process.waitForStarted(10000)) return run;
  process.write(input.data(), static_cast<qint64>(input.size()));
  process.closeWriteChannel();
  if (!process.waitForFinished(10000)) return run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.errors = process.readAllStandardError().toStdString();
  return run;
}

class Sender : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(r.WaitBound()); }
  // The options that aim at the test's receiver on loopback.
  QStringList To(QStringList command) {
    return QStringList{"--host", "127.0.0.1", "--port", QString::number(r.board->ReceiverPort())} +
           command;
  }
  ReceivingBoard r;
};

TEST_F(Sender, DrivesTheBoard) {
  EXPECT_EQ(RunSender(To({"color", "4"})).exitCode, 0);
  EXPECT_EQ(RunSender(To({"speed", "70000"})).exitCode, 0);
  // "電光" LF "掲示板" in UTF-8 arrives as Shift-JIS.
  EXPECT_EQ(RunSender(To({"message", QString::fromUtf8("\xe9\x9b\xbb\xe5\x85\x89\n"
                                                       "\xe6\x8e\xb2\xe7\xa4\xba\xe6\x9d\xbf")}))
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
  const SenderRun emoji = RunSender(To({"message", QString::fromUtf8("\xf0\x9f\x98\x80")}));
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
