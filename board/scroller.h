#pragma once
// The scroller: worker threads that move the view one LED column per step, at
// most one recorded at a time, and the pacing of their steps.
//
// It sees the board through one call, ScrollStepTaker::TakeStep (board/
// scroll_step.h): "take these steps; the pause to the next, or leave". The
// call always runs on the thread that owns the board state, handed over
// through HandOff, one at a time.
//
// Steps fall due on a grid of absolute deadlines on the board's step clock
// (BoardClock::StepNow): step n of a grid is due n pauses after its anchor.
// The anchor is the pass's start: the first step's hand-over, a woken step (a
// new message, a notification: it moves now), or the last step before a new
// pause length (a speed). A step that comes late, by a late wake-up or a stall
// of the process, takes every step of the grid that has come, as one move of
// the view, so that the view stands where it would stand without the stall,
// and the next step falls on the grid again; boards on one clock with one
// anchor so stay in step. A move ends at a wrap: the next step, due at once,
// takes what has come of the new pass; a stall longer than that pass anchors
// a new grid at that step.
//
// Pacing: the scroller thread hands over the first step and sleeps to each
// deadline (StepSleeper). Once a step ends with nothing pending for that sleep
// (no wake, no shutdown), the owner thread schedules the next deadline on its
// own timer (HandOff::PostAt), each step the next, while the scroller thread
// waits for its loop to end: a step then costs one wake-up of one thread. A
// hand-off with no timer, or a sleeper that scripts the pauses, keeps the
// sleep for every step.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "board/board_clock.h"
#include "board/hand_off.h"
#include "board/scroll_step.h"
#include "board/step_sleeper.h"

class Scroller {
 public:
  // All must outlive the scroller.
  Scroller(HandOff& handOff, StepSleeper& sleeper, BoardClock& clock, ScrollStepTaker& board);
  ~Scroller();
  Scroller(const Scroller&) = delete;
  Scroller& operator=(const Scroller&) = delete;

  // Starts a scroller unless one is recorded or Stop was called; the test and
  // the start are one step. Any thread.
  void Start();
  // Whether a scroller is recorded. Any thread.
  bool Recorded() const;
  // Clears run's record if it is the recorded one, so that a new scroller may
  // start while this one shows the settings dialog. Owner thread, in a step
  // that leaves.
  void Forget(const void* run);
  // The next step comes now (or right after the step under way), so that a
  // pause, a close or a new message takes effect at once. Any thread.
  void Wake();
  // A new pause length: the pause under way ends ms after the last step (at
  // once if that has passed), and the grid goes on from there at ms a step.
  // The step under way reads the new length itself. Owner thread.
  void Retime(uint32_t ms);
  // Ends every sleep, starts no scroller more and joins every scroller thread.
  // Owner thread, once the hand-off is shut down; a second call does nothing more.
  void Stop();

 private:
  using Clock = StepSleeper::Clock;
  // A grid of step deadlines.
  struct Grid {
    Clock::time_point anchor{};  // step 0 was due here
    uint32_t pauseMs = 0;        // between steps; 0: no step taken yet
    uint64_t step = 0;           // the last step taken
    bool behind = false;         // that step ended its pass before the steps that had come
    Clock::time_point Due(uint64_t n) const { return anchor + std::chrono::milliseconds(pauseMs) * n; }
    // A grid of its own from the last step taken.
    void Reanchor(uint32_t ms, Clock::time_point at) { *this = Grid{at, ms, 0, false}; }
  };
  struct Run;
  // The scroller whose steps the owner paces on its own timer.
  struct OwnerPacing {
    Run* run;
    Clock::time_point due{};   // when its next step is scheduled
    uint64_t scheduled = 0;    // which schedule that is; a later one replaces it
    bool woken = false;        // a wake came during its step
  };

  void ThreadProc(Run* run);
  // A step on the owner thread; then the owner paces the next step itself
  // (PaceOnOwner), or tells the sleeper, and so the waiting scroller thread,
  // the pause or that the scroller left. handedOver anchors the first step.
  void RunStep(Run* run, Clock::time_point handedOver);
  // The grid's steps due now, taken; the pause to the next deadline.
  std::optional<StepSleeper::Pause> StepOnGrid(Run* run, Clock::time_point handedOver);
  bool PaceOnOwner(Run* run, StepSleeper::Pause pause, bool woken);
  bool SchedulePacedStep(Clock::time_point due);
  void ReapFinished();  // with mutex_ held

  HandOff& handOff_;
  StepSleeper& sleeper_;
  BoardClock& clock_;
  ScrollStepTaker& board_;

  // ---- Owner thread only ----
  std::optional<OwnerPacing> ownerPacing_;
  uint64_t pacedSchedules_ = 0;  // counts every schedule of a paced step, so none is taken for another
  Run* stepping_ = nullptr;      // whose step is under way

  // ---- Guarded by mutex_ ----
  mutable std::mutex mutex_;
  Run* recorded_ = nullptr;                 // the recorded scroller
  std::vector<std::unique_ptr<Run>> runs_;  // every scroller not yet joined
  bool stopping_ = false;                   // Stop has begun: no scroller starts
};
