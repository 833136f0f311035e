#pragma once
// Hands board work from the worker threads (scroller, receiver) to the thread
// that owns the board state, and runs it there one piece at a time.
//
// The owner thread runs an event loop; `post` schedules a call on it. Work that
// arrives while other board work is under way on the owner thread, including
// inside a nested modal loop opened by that work (a font warning during a
// layout), waits until that work is done. Modal waits that other work may pass
// (the settings dialog, the quit question) open an OpenScope; those that only
// remote commands may pass (a layout's font warning and chooser) a RemoteScope.

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

class HandOff {
 public:
  using Poster = std::function<void(std::function<void()>)>;
  using Clock = std::chrono::steady_clock;
  // Owner thread: has the owner's loop make one call at a moment on the steady
  // clock; a later call replaces one not yet made.
  using TimedPoster = std::function<void(Clock::time_point, std::function<void()>)>;

  // Constructed on the owner thread. Without postAt, PostAt is refused.
  explicit HandOff(Poster post, TimedPoster postAt = {});
  ~HandOff();
  HandOff(const HandOff&) = delete;
  HandOff& operator=(const HandOff&) = delete;

  // Runs task on the owner thread and waits until it has run. Called on the
  // owner thread itself, it runs the task at once. Returns false, without running
  // the task, once Shutdown has been called.
  bool Run(std::function<void()> task);

  // Run for a remote command: it may also run inside a RemoteScope, so that a
  // board whose layout waits for the operator still takes commands. Such work
  // must not lay the text out itself.
  bool RunRemote(std::function<void()> task);

  // Schedules task on the owner thread without waiting for it; it runs in turn
  // as Run's work does, and not at all after Shutdown.
  void Post(std::function<void()> task);

  // Owner thread: schedules task on the owner thread at when (at once if that
  // has passed), where it runs in turn as posted work does, and not at all
  // after Shutdown. The owner's loop wakes on its own timer for it, with no
  // wake-up from another thread. A later PostAt replaces one whose moment has
  // not come. Returns false, scheduling nothing, when this hand-off has no timer.
  bool PostAt(Clock::time_point when, std::function<void()> task);
  // Wakes every waiting Run with false and makes later ones return false at
  // once, so that no worker stays blocked on an owner that no longer runs its loop.
  void Shutdown();

  bool IsOwnerThread() const { return std::this_thread::get_id() == owner_; }

  // Owner thread: while one lives, handed-off work waits its turn.
  class ExclusiveScope {
   public:
    explicit ExclusiveScope(HandOff& h);
    ~ExclusiveScope();
    ExclusiveScope(const ExclusiveScope&) = delete;
    ExclusiveScope& operator=(const ExclusiveScope&) = delete;

   private:
    HandOff& h_;
  };

  // Owner thread: around a modal wait inside board work during which remote
  // commands may run, and no other handed-off work.
  class RemoteScope {
   public:
    explicit RemoteScope(HandOff& h);
    ~RemoteScope();
    RemoteScope(const RemoteScope&) = delete;
    RemoteScope& operator=(const RemoteScope&) = delete;

   private:
    HandOff& h_;
    bool saved_;
  };

  // Owner thread: around a modal wait during which handed-off work may run.
  class OpenScope {
   public:
    explicit OpenScope(HandOff& h);
    ~OpenScope();
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;

   private:
    HandOff& h_;
    int savedDepth_;
  };

 private:
  struct Pending {
    std::function<void()> task;
    bool remote = false;  // may run inside a RemoteScope
    // Run's answer; none for posted work, which nobody waits for (setting a
    // promise costs a system call, once for every step).
    std::unique_ptr<std::promise<bool>> done;
  };
  struct Queue {
    std::mutex mutex;
    std::deque<std::shared_ptr<Pending>> items;  // guarded by mutex
    bool stopped = false;                        // guarded by mutex
  };

  bool Hand(std::function<void()> task, bool remote);
  // Queues pending and has the owner thread drain the queue.
  bool Enqueue(std::shared_ptr<Pending> pending);
  // Queues pending without a wake-up: for the owner thread itself, which drains next.
  bool QueueQuietly(std::shared_ptr<Pending> pending);
  // Owner thread: runs waiting work while nothing else is under way, and
  // remote work inside a RemoteScope.
  void Drain();

  const std::thread::id owner_;
  const Poster post_;
  const TimedPoster postAt_;
  const std::shared_ptr<Queue> queue_;
  int depth_ = 0;  // owner thread only: board work under way
  bool remoteOpen_ = false;  // owner thread only: a RemoteScope is innermost
  std::shared_ptr<HandOff*> self_;  // lets posted drains find this object while it lives
};

// The hand-off of a board that only its owner thread drives: a tool, a
// benchmark, a fuzz target, a test without an event loop. The owner's own
// work runs at once, and nothing is posted to any event loop. Work that another
// thread hands over (a scroller's step, a remote command) is queued and runs
// only when the owner next ends board work of its own; if the owner instead
// waits for that thread (a join, a future, a condition) it deadlocks. StopWorkers
// calls Shutdown before it joins, so the board's own end never waits so.
class CallerThreadHandOff : public HandOff {
 public:
  CallerThreadHandOff() : HandOff([](std::function<void()>) {}) {}
};
