#pragma once
// Hands board work from the worker threads (scroller, receiver) to the thread
// that owns the board state, and runs it there one piece at a time.
//
// The owner thread runs an event loop; `post` schedules a call on it. Work that
// arrives while other board work is under way on the owner thread, including
// inside a nested modal loop opened by that work (a font warning during a
// layout), waits until that work is done. Modal waits that other work may pass
// (the settings dialog, the quit question) open an OpenScope.

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

class HandOff {
 public:
  using Poster = std::function<void(std::function<void()>)>;

  // Constructed on the owner thread.
  explicit HandOff(Poster post);
  ~HandOff();
  HandOff(const HandOff&) = delete;
  HandOff& operator=(const HandOff&) = delete;

  // Runs task on the owner thread and waits until it has run. Called on the
  // owner thread itself, it runs the task at once. Returns false, without running
  // the task, once Shutdown has been called.
  bool Run(std::function<void()> task);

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
    std::promise<bool> done;
  };
  struct Queue {
    std::mutex mutex;
    std::deque<std::shared_ptr<Pending>> items;  // guarded by mutex
    bool stopped = false;                        // guarded by mutex
  };

  // Owner thread: runs waiting work while nothing else is under way.
  void Drain();

  const std::thread::id owner_;
  const Poster post_;
  const std::shared_ptr<Queue> queue_;
  int depth_ = 0;  // owner thread only: board work under way
  std::shared_ptr<HandOff*> self_;  // lets posted drains find this object while it lives
};
