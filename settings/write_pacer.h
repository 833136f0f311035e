#pragma once
// Paces the writes of a store that takes changes at any rate, so that a storm
// of changes does not wear the disk out: a change is written at once when the
// last write is at least a gap old, else when the gap is over, together with
// every change taken meanwhile. A write that fails keeps its changes: they
// are tried again a retry time after it without a new change, or with the
// next change at the pace. The last change is always written: at the pace, or
// by the owner when the pacer stops.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct WritePace {
  // The least time from the end of one write to the start of the next; zero:
  // no pacing, every change is written by the call that takes it.
  std::chrono::milliseconds gap{0};
  // The time from a failed write to the next attempt.
  std::chrono::milliseconds retry{0};
};

class WritePacer {
 public:
  // write: writes every change taken; false when it failed and kept them. It
  // runs on the pacer's own thread, one call at a time.
  WritePacer(WritePace pace, std::function<bool()> write);
  // Stops.
  ~WritePacer();
  WritePacer(const WritePacer&) = delete;
  WritePacer& operator=(const WritePacer&) = delete;

  // A change was taken: it is written at the pace. Any thread.
  void Wake();
  // Ends the pacer's thread once a write under way is done; no write starts
  // after it. What is still to be written is the owner's to write.
  void Stop();

 private:
  void Run();

  // Constant after construction.
  const WritePace pace_;
  const std::function<bool()> write_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;   // guarded by mutex_: a change waits
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;     // last: it starts once the rest is made
};
