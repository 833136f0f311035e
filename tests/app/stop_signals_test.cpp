// A child forked from the board (a library's helper, before its exec) does not
// keep the board's stop-signal handlers: a stop signal ends it, as it would end
// any process, instead of being taken for a stop request of the board.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <csignal>

#include "app/stop_signals.h"

namespace {

TEST(StopSignals, AForkedChildEndsByTheSignalAndTheBoardIsNotAskedToStop) {
  int stops = 0;
  {
    StopSignals stopSignals([&stops] { ++stops; });
    for (const int sig : StopSignals::kSignals) {
      SCOPED_TRACE(sig);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::raise(sig);
        ::_exit(0);  // the signal was handled: the child would run on
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
      // A byte the child's handler wrote would be waiting by now.
      QCoreApplication::processEvents();
      EXPECT_EQ(stops, 0);
    }
    // The board itself still takes the signal as a stop request.
    ::raise(SIGTERM);
    for (int i = 0; i < 100 && stops == 0; ++i) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(stops, 1);
  }
}

}  // namespace
