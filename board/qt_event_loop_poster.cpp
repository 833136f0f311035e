#include "board/qt_event_loop_poster.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// Calls from any thread go into a queue guarded by a mutex, and an eventfd wakes
// the owner's event loop through a socket notifier. Nothing crosses threads
// inside Qt's own event queue, so every hand-over is visible to the thread
// sanitizer as ordinary mutex and file-descriptor synchronisation.
class EventFdPoster {
 public:
  EventFdPoster() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { RunQueued(); });
  }
  ~EventFdPoster() {
    notifier_.reset();
    close(fd_);
  }
  EventFdPoster(const EventFdPoster&) = delete;
  EventFdPoster& operator=(const EventFdPoster&) = delete;

  void Post(std::function<void()> call) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
    }
    const uint64_t one = 1;
    // A full counter still leaves the descriptor readable, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t n = write(fd_, &one, sizeof one);
  }

 private:
  void RunQueued() {
    uint64_t count;
    [[maybe_unused]] const ssize_t n = read(fd_, &count, sizeof count);
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard lock(mutex_);
      calls.swap(calls_);
    }
    for (auto& call : calls) call();
  }

  const int fd_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;  // guarded by mutex_
};

// One call at a set moment, made by a timerfd through a socket notifier: its
// deadline is in nanoseconds on the monotonic clock, which steady_clock reads,
// where a QTimer rounds to whole milliseconds. Owner thread only.
class TimerFdPoster {
 public:
  explicit TimerFdPoster(int fd) : fd_(fd), notifier_(fd, QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { RunDue(); });
  }
  ~TimerFdPoster() { close(fd_); }
  TimerFdPoster(const TimerFdPoster&) = delete;
  TimerFdPoster& operator=(const TimerFdPoster&) = delete;

  void PostAt(HandOff::Clock::time_point when, std::function<void()> call) {
    // A zero deadline would disarm the timer: a moment that early is due at once.
    const int64_t ns = std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count());
    const itimerspec at{{0, 0}, {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)}};
    call_ = std::move(call);
    // With a valid descriptor and deadline the kernel cannot refuse.
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &at, nullptr);
  }

 private:
  void RunDue() {
    uint64_t expirations;
    if (read(fd_, &expirations, sizeof expirations) != sizeof expirations) return;
    if (auto call = std::exchange(call_, nullptr)) call();
  }

  const int fd_;
  QSocketNotifier notifier_;
  std::function<void()> call_;
};

}  // namespace

HandOff::TimedPoster QtEventLoopTimedPoster() {
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (fd < 0) return {};  // no timer: the hand-off refuses PostAt, the scroller paces alone
  auto poster = std::make_shared<TimerFdPoster>(fd);
  return [poster](HandOff::Clock::time_point when, std::function<void()> call) {
    poster->PostAt(when, std::move(call));
  };
}

HandOff::Poster QtEventLoopPoster() {
  auto poster = std::make_shared<EventFdPoster>();
  return [poster](std::function<void()> call) { poster->Post(std::move(call)); };
}
