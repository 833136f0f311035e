// Handing work from worker threads to the owner thread's event loop.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/hand_off.h"
#include "board/qt_event_loop_poster.h"
#include "tests/support/board_fixture.h"

namespace {

TEST(HandOff, RunsWorkOnTheOwnerThreadAndWaitsForIt) {
  HandOff handOff(QtEventLoopPoster());
  std::thread::id ranOn;
  std::atomic<bool> returned{false};
  bool result = false;
  std::thread worker([&] {
    result = handOff.Run([&] { ranOn = std::this_thread::get_id(); });
    returned = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A nested modal loop inside owner work (a font warning during a layout) must
// not start handed-over work; an open modal wait (the settings dialog) may.
TEST(HandOff, WorkWaitsForExclusiveWorkButPassesAnOpenWait) {
  for (bool open : {false, true}) {
    HandOff handOff(QtEventLoopPoster());
    std::vector<const char*> order;
    std::atomic<bool> workerDone{false};
    std::thread worker;
    {
      HandOff::ExclusiveScope layout(handOff);
      worker = std::thread([&] {
        handOff.Run([&] { order.push_back("handed over"); });
        workerDone = true;
      });
      // The "modal box": a nested event loop that runs for a while.
      auto modal = [&] {
        QEventLoop nested;
        QTimer::singleShot(100, &nested, &QEventLoop::quit);
        nested.exec();
      };
      if (open) {
        HandOff::OpenScope wait(handOff);
        modal();
      } else {
        modal();
      }
      order.push_back("modal closed");
    }
    ASSERT_TRUE(PumpUntil([&] { return workerDone.load(); }));
    worker.join();
    ASSERT_EQ(order.size(), 2u);
    if (open) {
      EXPECT_STREQ(order[0], "handed over");
    } else {
      EXPECT_STREQ(order[0], "modal closed");
    }
  }
}

// Inside a font warning (a RemoteScope within exclusive work) a remote command
// runs and other work waits; posted work runs in turn, unwaited.
TEST(HandOff, OnlyRemoteWorkPassesARemoteWaitAndPostedWorkRunsInTurn) {
  std::atomic<int> posts{0};
  HandOff handOff([&posts, inner = QtEventLoopPoster()](std::function<void()> call) {
    inner(std::move(call));
    ++posts;
  });
  std::vector<std::string> order;
  std::atomic<int> workersDone{0};
  std::thread step, command;
  {
    HandOff::ExclusiveScope layout(handOff);
    step = std::thread([&] {
      handOff.Run([&] { order.push_back("step"); });
      ++workersDone;
    });
    while (posts == 0) std::this_thread::yield();  // the step waits first in the queue
    command = std::thread([&] {
      handOff.RunRemote([&] {
        order.push_back("command");
        handOff.Post([&] { order.push_back("posted"); });
      });
      ++workersDone;
    });
    HandOff::RemoteScope warning(handOff);
    EXPECT_TRUE(PumpUntil([&] { return workersDone == 1; }));
    PumpUntil([] { return false; }, std::chrono::milliseconds(50));  // the step would come now
    order.push_back("warning closed");
  }
  ASSERT_TRUE(PumpUntil([&] { return workersDone == 2 && order.size() == 4; }));
  step.join();
  command.join();
  EXPECT_EQ(order, (std::vector<std::string>{"command", "warning closed", "step", "posted"}));
}

// Work the owner schedules for a moment runs then, on the owner's own timer
// with no wake-up posted; a later schedule replaces one not yet due; none runs
// after Shutdown; a hand-off without a timer refuses.
TEST(HandOff, TimedWorkRunsAtItsMomentInPlaceOfAnEarlierOneAndNotAfterShutdown) {
  using Clock = HandOff::Clock;
  std::atomic<int> wakes{0};
  HandOff handOff(
      [&wakes, inner = QtEventLoopPoster()](std::function<void()> call) {
        inner(std::move(call));
        ++wakes;
      },
      QtEventLoopTimedPoster());
  std::vector<std::string> ran;
  std::optional<Clock::time_point> ranAt;
  ASSERT_TRUE(handOff.PostAt(Clock::now() + std::chrono::seconds(30), [&] { ran.push_back("replaced"); }));
  const auto moment = Clock::now() + std::chrono::milliseconds(100);
  ASSERT_TRUE(handOff.PostAt(moment, [&] {
    ran.push_back("due");
    ranAt = Clock::now();
  }));
  ASSERT_TRUE(PumpUntil([&] { return ranAt.has_value(); }));
  EXPECT_GE(*ranAt, moment);
  PumpUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(ran, std::vector<std::string>{"due"});
  EXPECT_EQ(wakes, 0);

  // A moment past runs at once.
  ASSERT_TRUE(handOff.PostAt(Clock::now() - std::chrono::seconds(1), [&] { ran.push_back("past"); }));
  ASSERT_TRUE(PumpUntil([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran.back(), "past");

  ASSERT_TRUE(handOff.PostAt(Clock::now(), [&] { ran.push_back("after shutdown"); }));
  handOff.Shutdown();
  PumpUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(ran.size(), 2u);

  HandOff untimed(QtEventLoopPoster());
  EXPECT_FALSE(untimed.PostAt(Clock::now(), [] {}));
}

TEST(HandOff, ShutdownWakesAWaitingWorkerAndRefusesLaterWork) {
  HandOff handOff(QtEventLoopPoster());
  std::atomic<int> results{-1};
  // The owner never pumps its loop here, as after the end of the program's modal run.
  std::thread worker([&] { results = handOff.Run([] {}) ? 1 : 0; });
  while (results == -1) {
    handOff.Shutdown();
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(results, 0);
  bool ran = false;
  std::thread late([&] { EXPECT_FALSE(handOff.Run([&] { ran = true; })); });
  late.join();
  EXPECT_FALSE(ran);
}

// Without an event loop a worker's work waits for the owner's next own work,
// and runs at its end; Shutdown releases a worker that the owner never meets.
TEST(CallerThreadHandOff, WorkOfAWorkerRunsWhenTheOwnerNextEndsItsOwn) {
  CallerThreadHandOff handOff;
  std::vector<const char*> order;
  std::atomic<bool> queued{false};
  std::atomic<bool> returned{false};
  bool workerRan = false;  // set on this thread, inside one of its own Runs
  std::thread worker([&] {
    queued = true;
    EXPECT_TRUE(handOff.Run([&] {
      order.push_back("worker");
      workerRan = true;
    }));
    returned = true;
  });
  while (!queued) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into its Run
  EXPECT_FALSE(returned);  // nothing is posted: no event loop would run it
  // The owner's own work, again should the worker not have queued its work yet.
  // The loop ends on the worker's work having run here, not on the worker having
  // woken: the owner must not take another turn after it.
  while (!workerRan) {
    EXPECT_TRUE(handOff.Run([&] { order.push_back("owner"); }));
    if (!workerRan) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_TRUE(returned);
  ASSERT_GE(order.size(), 2u);
  EXPECT_STREQ(order.front(), "owner");
  EXPECT_STREQ(order.back(), "worker");

  std::atomic<bool> result{true};
  std::thread abandoned([&] { result = handOff.Run([] {}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  handOff.Shutdown();
  abandoned.join();
  EXPECT_FALSE(result);
  EXPECT_FALSE(handOff.Run([] {}));
}

}  // namespace
