#pragma once
// The scroller's pause between steps. Tests put in a sleeper that does not wait
// on the wall clock.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class StepSleeper {
 public:
  virtual ~StepSleeper() = default;
  // Waits ms milliseconds. Returns false when woken early because the board is
  // going away.
  virtual bool Sleep(uint32_t ms) = 0;
  // Ends every wait under way and every later one at once (returning false).
  virtual void WakeForShutdown() = 0;
};

// Sleeps on the steady clock; a shutdown ends the wait at once.
class InterruptibleSleeper : public StepSleeper {
 public:
  bool Sleep(uint32_t ms) override;
  void WakeForShutdown() override;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool shutdown_ = false;  // guarded by mutex_
};
