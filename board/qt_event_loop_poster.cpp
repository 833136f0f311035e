#include "board/qt_event_loop_poster.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <deque>
#include <memory>
#include <mutex>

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

}  // namespace

HandOff::Poster QtEventLoopPoster() {
  auto poster = std::make_shared<EventFdPoster>();
  return [poster](std::function<void()> call) { poster->Post(std::move(call)); };
}
