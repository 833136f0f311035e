// The receiver on its own, on a real loopback socket, with a sink that records
// what it is handed: the gate's rules as the thread applies them, the bind retry
// while another socket holds the port, and the wake-up at quit from each wait.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "remote/command_receiver.h"
#include "remote/command_socket.h"
#include "tests/remote/receiving_board.h"

namespace {

// A report sink that keeps the lines, each with its line end.
ReportSink Into(std::string& lines) {
  return [&lines](const std::string& line) { lines += line + "\n"; };
}

using namespace std::chrono_literals;

// Commands as the receiver's thread hands them over.
class RecordingSink {
 public:
  CommandSink Sink() {
    return [this](const RemoteCommand& command) {
      std::lock_guard lock(mutex_);
      commands_.push_back(command);
      changed_.notify_all();
    };
  }
  // Waits until count commands have come; all of them, or what came in time.
  std::vector<RemoteCommand> WaitFor(size_t count, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return commands_.size() >= count; });
    return commands_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RemoteCommand> commands_;
};

RemoteCommand Color(int32_t value) { return ColorCommand{value}; }

bool WaitBound(const CommandReceiver& receiver) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (receiver.BoundPort() == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(CommandReceiver, HandsOnWhatPassesTheAllowListAndTheRepeatRule) {
  RecordingSink sink;
  std::string report;  // the receiver's lines, each with its line end
  CommandReceiver receiver(0, *ParseAllowList("127.0.0.1"), sink.Sink(), Into(report));
  ASSERT_TRUE(receiver.Start());
  ASSERT_TRUE(WaitBound(receiver));
  LoopbackSocket allowed, other;
  ASSERT_TRUE(allowed.BindLoopbackSource(0x7F000001));
  ASSERT_TRUE(other.BindLoopbackSource(0x7F000002));
  const uint16_t port = receiver.BoundPort();

  // One sender at a time, each waited for, so that the order is the sending order.
  ASSERT_TRUE(allowed.Send(port, "<color>1"));
  ASSERT_EQ(sink.WaitFor(1).size(), 1u);
  ASSERT_TRUE(other.Send(port, "<color>2"));  // dropped unseen
  ASSERT_TRUE(allowed.Send(port, "<color>1"));  // still a repeat of the one before
  ASSERT_TRUE(allowed.Send(port, "<junk>"));    // no command, but the previous text now
  ASSERT_TRUE(allowed.Send(port, "<color>1"));
  ASSERT_TRUE(allowed.Send(port, "<speed>4"));
  EXPECT_EQ(sink.WaitFor(3),
            (std::vector<RemoteCommand>{Color(1), Color(1), SpeedCommand{4}}));
  receiver.Stop();
  EXPECT_TRUE(receiver.Thread()->finished);
  EXPECT_EQ(report, "");
}

TEST(CommandReceiver, KeepsTryingAPortThatIsHeldAndSaysSoOnceEachWay) {
  LoopbackSocket holder;
  const uint16_t port = holder.BindAnyPort();
  ASSERT_NE(port, 0);
  RecordingSink sink;
  std::string report;  // the receiver's lines, each with its line end
  CommandReceiver receiver(port, AllowList(), sink.Sink(), Into(report));
  ASSERT_TRUE(receiver.Start());
  EXPECT_EQ(receiver.BoundPort(), 0);
  std::this_thread::sleep_for(700ms);  // several tries fail meanwhile
  holder.Close();
  ASSERT_TRUE(WaitBound(receiver));
  LoopbackSocket sender;
  ASSERT_TRUE(sender.Send(port, "<color>6"));
  EXPECT_EQ(sink.WaitFor(1), std::vector<RemoteCommand>{Color(6)});
  receiver.Stop();
  const std::string number = std::to_string(port);
  EXPECT_EQ(report,
            "ledboard: UDP port " + number + " is in use; the board keeps trying to get it and "
            "takes no remote commands until then\n"
            "ledboard: UDP port " + number + " is free now; the board takes remote commands\n");
}

TEST(CommandReceiver, StopEndsEveryWaitAtOnce) {
  struct Case {
    const char* name;
    bool portHeld;  // the thread waits in the retry pause (else: in the read)
  };
  for (const Case c : {Case{"blocked in the read", false}, Case{"in the retry pause", true}}) {
    SCOPED_TRACE(c.name);
    LoopbackSocket holder;
    const uint16_t port = c.portHeld ? holder.BindAnyPort() : 0;
    RecordingSink sink;
    std::string report;  // the receiver's lines, each with its line end
    CommandReceiver receiver(port, AllowList(), sink.Sink(), Into(report));
    ASSERT_TRUE(receiver.Start());
    if (!c.portHeld) {
      ASSERT_TRUE(WaitBound(receiver));
    }
    std::this_thread::sleep_for(50ms);  // into the wait
    // A read has no end of its own: Stop returns only if it woke it. That it
    // ends the retry pause too, rather than waiting it out, is the socket's
    // Wake, below, with a pause of an hour.
    receiver.Stop();
    EXPECT_TRUE(receiver.Thread()->finished);
    EXPECT_TRUE(sink.WaitFor(1, 0ms).empty());
  }
}

// Whether the thread is asleep in a system call (a wait), from its state.
bool Sleeping(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), {}};
  const auto close = text.rfind(')');
  return close != std::string::npos && text.compare(close, 3, ") S") == 0;
}

TEST(CommandSocket, WakeEndsAPauseUnderWayAndEveryLaterOne) {
  CommandSocket socket(0);
  std::atomic<pid_t> pausing{0};
  bool completed = true;
  std::thread pauser([&] {
    pausing = static_cast<pid_t>(::syscall(SYS_gettid));
    completed = socket.Pause(1h);
  });
  while (pausing == 0 || !Sleeping(pausing)) std::this_thread::yield();
  socket.Wake();
  pauser.join();  // an hour unless woken
  EXPECT_FALSE(completed);
  EXPECT_FALSE(socket.Pause(1h));
}

}  // namespace
