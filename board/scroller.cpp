#include "board/scroller.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

#include "board/worker_thread.h"

struct Scroller::Run {
  WorkerThread worker;
  Grid grid;  // owner thread only
};

Scroller::Scroller(HandOff& handOff, StepSleeper& sleeper, BoardClock& clock, ScrollStepTaker& board)
    : handOff_(handOff), sleeper_(sleeper), clock_(clock), board_(board) {}

Scroller::~Scroller() { Stop(); }

void Scroller::Start() {
  std::lock_guard lock(mutex_);
  ReapFinished();
  if (recorded_ != nullptr || stopping_) return;
  auto owned = std::make_unique<Run>();
  Run* run = owned.get();
  // Recorded before the thread runs: the step that leaves clears the record
  // under the same mutex, so its clearing can never come before this store.
  recorded_ = run;
  try {
    run->worker.thread = std::thread([this, run] {
      ThreadProc(run);
      run->worker.finished = true;
    });
  } catch (const std::system_error&) {
    recorded_ = nullptr;  // no thread: the board stands still until the next start
    return;
  }
  runs_.push_back(std::move(owned));
}

bool Scroller::Recorded() const {
  std::lock_guard lock(mutex_);
  return recorded_ != nullptr;
}

void Scroller::Forget(const void* run) {
  std::lock_guard lock(mutex_);
  if (recorded_ == run) recorded_ = nullptr;
}

void Scroller::ReapFinished() {
  std::erase_if(runs_, [](const std::unique_ptr<Run>& r) {
    if (!r->worker.finished) return false;
    r->worker.thread.join();
    return true;
  });
}

void Scroller::Stop() {
  std::vector<std::unique_ptr<Run>> runs;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    runs.swap(runs_);
    recorded_ = nullptr;  // its thread is about to go
  }
  sleeper_.WakeForShutdown();
  for (auto& run : runs) {
    if (run->worker.thread.joinable()) run->worker.thread.join();
  }
}

void Scroller::Wake() {
  if (!handOff_.IsOwnerThread()) {
    handOff_.Post([this] { Wake(); });
    return;
  }
  if (!ownerPacing_) {
    sleeper_.Wake();
    return;
  }
  // The owner paces the steps: the next one comes now, or right after the step
  // under way.
  ownerPacing_->woken = true;
  if (stepping_ != ownerPacing_->run) SchedulePacedStep(clock_.StepNow());
}

void Scroller::Retime(uint32_t ms) {
  Run* run = ownerPacing_ ? ownerPacing_->run : nullptr;
  if (run == nullptr) {
    std::lock_guard lock(mutex_);
    run = recorded_;
  }
  // The step under way reads the new length itself, and a scroller with no
  // step yet has no grid.
  const bool retimed = run != nullptr && run != stepping_ && run->grid.pauseMs != 0;
  if (retimed) run->grid.Reanchor(ms, run->grid.Due(run->grid.step));
  if (!ownerPacing_) {
    sleeper_.Retime(ms);
    return;
  }
  if (retimed) SchedulePacedStep(run->grid.Due(1));
}

void Scroller::ThreadProc(Run* run) {
  using Pause = StepSleeper::Pause;
  std::optional<Pause> expected;  // the pause this step will likely give
  for (;;) {
    // The first step's grid starts here, so the owner thread's time to get to
    // the step (behind a paint, say) and run it lies inside the pause, not on
    // top of it.
    const Clock::time_point handedOver = clock_.StepNow();
    // The step tells the sleeper its pause as it ends, and the scroller waits
    // there for both, so that the answer itself wakes nobody when the pause
    // ends where expected. The next step is handed over only after this one
    // was taken: steps never overlap or queue up behind a dialog. Once the
    // owner paces the steps itself, the answer comes when the scroller leaves.
    handOff_.Post([this, run, handedOver] { RunStep(run, handedOver); });
    const StepSleeper::Outcome outcome = sleeper_.AwaitPause(run, expected);
    // Left, or the board is going away (a step not yet taken then never runs).
    if (outcome.what != StepSleeper::Outcome::kPassed) return;
    // On the grid, the next pause begins where this one ended.
    expected = Pause{outcome.ms, outcome.end};
  }
}

void Scroller::RunStep(Run* run, Clock::time_point handedOver) {
  const bool paced = ownerPacing_ && ownerPacing_->run == run;
  if (paced) ownerPacing_->woken = false;
  Run* const outer = std::exchange(stepping_, run);
  const std::optional<StepSleeper::Pause> pause = StepOnGrid(run, handedOver);
  stepping_ = outer;
  // The record is this scroller's still, unless another one started while this
  // one left (from its settings dialog) and paces its own steps now.
  const bool stillPaced = paced && ownerPacing_ && ownerPacing_->run == run;
  const bool woken = stillPaced && ownerPacing_->woken;
  if (pause && PaceOnOwner(run, *pause, woken)) return;
  if (stillPaced) ownerPacing_.reset();
  sleeper_.StepTaken(run, pause);
}

std::optional<StepSleeper::Pause> Scroller::StepOnGrid(Run* run, Clock::time_point handedOver) {
  Grid& grid = run->grid;
  const Clock::time_point now = clock_.StepNow();
  // A fresh grid takes its step 0; else the grid's steps that have come since
  // the last one taken, up to target.
  bool fresh = true;
  uint64_t target = 0;
  if (grid.pauseMs == 0) {
    grid.Reanchor(0, handedOver);  // the first step: step 0 of a grid from its hand-over
  } else if (now < grid.Due(grid.step + 1)) {
    grid.Reanchor(grid.pauseMs, now);  // woken before its deadline: it moves now
  } else {
    fresh = false;
    target = static_cast<uint64_t>((now - grid.anchor) / std::chrono::milliseconds(grid.pauseMs));
  }
  const uint64_t steps = fresh ? 1 : target - grid.step;
  const std::optional<ScrollStep> taken =
      board_.TakeStep(run, static_cast<uint32_t>(std::min<uint64_t>(steps, UINT32_MAX)));
  if (!taken) return std::nullopt;
  if (taken->moved < steps && grid.behind) {
    // Cut at a wrap again: a stall longer than a pass. The grid starts anew here.
    grid.Reanchor(grid.pauseMs, now);
  } else {
    // Cut at a wrap, the next step takes the new pass's steps that have come, at once.
    grid.behind = taken->moved < steps;
    grid.step = target - (steps - taken->moved);
  }
  if (taken->pauseMs != grid.pauseMs) grid.Reanchor(taken->pauseMs, grid.Due(grid.step));
  return StepSleeper::Pause{grid.pauseMs, grid.Due(grid.step)};
}

bool Scroller::PaceOnOwner(Run* run, StepSleeper::Pause pause, bool woken) {
  // Handed over by the scroller with something pending for its wait (a wake
  // came during the step): the scroller thread goes on pacing.
  if (!sleeper_.LetsOwnerPace()) return false;
  ownerPacing_ = OwnerPacing{run};
  if (SchedulePacedStep(woken ? clock_.StepNow() : pause.from + std::chrono::milliseconds(pause.ms))) {
    return true;
  }
  ownerPacing_.reset();  // no timer on this owner thread
  return false;
}

bool Scroller::SchedulePacedStep(Clock::time_point due) {
  const uint64_t schedule = ++pacedSchedules_;
  ownerPacing_->scheduled = schedule;
  ownerPacing_->due = due;
  return handOff_.PostAt(due, [this, schedule] {
    // A later wake or new length replaced this one, or the scroller left.
    if (!ownerPacing_ || ownerPacing_->scheduled != schedule) return;
    RunStep(ownerPacing_->run, ownerPacing_->due);
  });
}
