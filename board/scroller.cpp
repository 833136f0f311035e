// The scroller: a worker thread that moves the view one LED column per step and
// opens the settings dialog when the board is paused.
//
// The thread itself only sleeps between steps; each step runs on the thread that
// owns the board state, handed over through HandOff, one at a time.

#include <chrono>
#include <optional>
#include <system_error>

#include "board/board.h"

void CBoard::StartScroller() {
  std::lock_guard lock(scrollerMutex_);
  ReapFinishedScrollers();
  if (m_pScrollThread != nullptr || stopping_) return;
  auto worker = std::make_unique<WorkerThread>();
  WorkerThread* self = worker.get();
  // Recorded before the thread runs: the thread clears the record under the same
  // mutex, so its clearing can never come before this store.
  m_pScrollThread = self;
  try {
    self->thread = std::thread([this, self] {
      ScrollThreadProc(self);
      self->finished = true;
    });
  } catch (const std::system_error&) {
    m_pScrollThread = nullptr;  // no thread: the board stands still until the next start
    return;
  }
  scrollers_.push_back(std::move(worker));
}

namespace {

// Each step waits speed + 1 ms.
uint32_t StepPause(uint16_t speed) { return uint32_t{speed} + 1; }

}  // namespace

void CBoard::WakeScroller() {
  if (!env_.handOff.IsOwnerThread()) {
    env_.handOff.Post([this] { WakeScroller(); });
    return;
  }
  if (!ownerPacing_) {
    env_.sleeper.Wake();
    return;
  }
  // The owner paces the steps: the next one comes now, or right after the step
  // under way.
  ownerPacing_->woken = true;
  if (!ownerPacing_->stepping) SchedulePacedStep(Clock::now());
}

void CBoard::RetimeScroller() {
  const uint32_t ms = StepPause(StepSpeed());
  if (!ownerPacing_) {
    env_.sleeper.Retime(ms);
    return;
  }
  // The step under way reads the new speed itself; a pause under way ends ms
  // after its own start, at once if that has passed.
  if (!ownerPacing_->stepping) SchedulePacedStep(ownerPacing_->from + std::chrono::milliseconds(ms));
}

bool CBoard::scrollerRecorded() const {
  std::lock_guard lock(scrollerMutex_);
  return m_pScrollThread != nullptr;
}

void CBoard::ReapFinishedScrollers() {
  std::erase_if(scrollers_, [](const std::unique_ptr<WorkerThread>& w) {
    if (!w->finished) return false;
    w->thread.join();
    return true;
  });
}

namespace {

// The most lateness of a step that the next pause absorbs, at any speed.
constexpr std::chrono::milliseconds kLatenessAbsorbed{5};

// Where the pause after a step that was due at due and comes now counts from.
// Here is when the step was due, if it comes less than 5 ms after that: the
// kernel's lateness in ending each sleep (tens of microseconds, a few
// milliseconds under load) then does not add up, which at speed 0 would cost a
// tenth of the steps. A step held up for longer (behind a dialog, a long
// layout) counts from now, so that no run of hurried steps follows it; so does
// one whose sleep was woken early or retimed shorter. (A sleep retimed longer
// by less than 5 ms passes for a late one: the step after it is that much
// shorter, once.)
StepSleeper::Clock::time_point StepStart(std::optional<StepSleeper::Clock::time_point> due,
                                         StepSleeper::Clock::time_point now) {
  return due && now >= *due && now - *due < kLatenessAbsorbed ? *due : now;
}

}  // namespace

void CBoard::ScrollThreadProc(WorkerThread* self) {
  using Pause = StepSleeper::Pause;
  std::optional<Clock::time_point> due;  // when the last pause ended, on the clock
  std::optional<uint32_t> lastPause;     // the last step's pause, in ms
  for (;;) {
    // The pause counts from here, so the owner thread's time to get to the step
    // (behind a paint, say) and run it lies inside the pause, not on top of it.
    const auto handedOver = StepStart(due, Clock::now());
    // The step tells the sleeper its pause as it ends, and the scroller waits
    // there for both, so that the answer itself wakes nobody when the pause is
    // as long as the last one. The next step is handed over only after this
    // one was taken: steps never overlap or queue up behind a dialog. Once the
    // owner paces the steps itself, the answer comes when the scroller leaves.
    env_.handOff.Post([this, self, handedOver] { RunStep(self, handedOver); });
    const StepSleeper::Outcome outcome = env_.sleeper.AwaitPause(
        self, lastPause ? std::optional(Pause{*lastPause, handedOver}) : std::nullopt);
    // Left, or the board is going away (a step not yet taken then never runs).
    if (outcome.what != StepSleeper::Outcome::kPassed) return;
    due = handedOver + std::chrono::milliseconds(outcome.ms);
    lastPause = outcome.ms;
  }
}

void CBoard::RunStep(WorkerThread* self, Clock::time_point from) {
  using Pause = StepSleeper::Pause;
  const bool paced = ownerPacing_ && ownerPacing_->self == self;
  if (paced) {
    ownerPacing_->stepping = true;
    ownerPacing_->woken = false;
  }
  const std::optional<uint32_t> pause = TakeStep(self);
  // The record is this scroller's still, unless another one started while this
  // one left (from its settings dialog) and paces its own steps now.
  const bool stillPaced = paced && ownerPacing_ && ownerPacing_->self == self;
  const bool woken = stillPaced && ownerPacing_->woken;
  if (pause && PaceOnOwner(self, Pause{*pause, from}, woken)) return;
  if (stillPaced) ownerPacing_.reset();
  env_.sleeper.StepTaken(self, pause ? std::optional(Pause{*pause, from}) : std::nullopt);
}

bool CBoard::PaceOnOwner(WorkerThread* self, StepSleeper::Pause pause, bool woken) {
  // Handed over by the scroller with something pending for its wait (a wake
  // came during the step): the scroller goes on pacing.
  if (!env_.sleeper.LetsOwnerPace()) return false;
  ownerPacing_ = OwnerPacing{self, pause.from};
  if (SchedulePacedStep(woken ? Clock::now() : pause.from + std::chrono::milliseconds(pause.ms))) {
    return true;
  }
  ownerPacing_.reset();  // no timer on this owner thread
  return false;
}

bool CBoard::SchedulePacedStep(Clock::time_point due) {
  const uint64_t schedule = ++pacedSchedules_;
  ownerPacing_->scheduled = schedule;
  ownerPacing_->due = due;
  return env_.handOff.PostAt(due, [this, schedule] {
    // A later wake or new length replaced this one, or the scroller left.
    if (!ownerPacing_ || ownerPacing_->scheduled != schedule) return;
    RunStep(ownerPacing_->self, StepStart(ownerPacing_->due, Clock::now()));
  });
}

std::optional<uint32_t> CBoard::TakeStep(WorkerThread* self) {
  if (m_paused != 0 || m_closing != 0 || !lit_) {
    // Leaving the loop: the record is cleared first, so a new scroller may
    // start while this one shows the settings dialog.
    {
      std::lock_guard lock(scrollerMutex_);
      if (m_pScrollThread == self) m_pScrollThread = nullptr;
    }
    // One settings dialog at a time: a scroller that a remote message started
    // while it is open just ends, and the open one stays the only one.
    // A pause from afar, or a dark board, opens nothing.
    if (m_closing == 0 && m_paused != 0 && !pausedFromAfar_ && !settingsOpen_) {
      OpenSettings();
      RefreshText();
    }
    env_.requests.Repaint();
    return std::nullopt;
  }
  m_scrollPos += 2;
  if (m_scrollPos >= static_cast<uint32_t>(m_textWidth) + 96u) {
    m_scrollPos = 0;
    EndPass();
  }
  NotifyStepObservers();
  env_.requests.Repaint();
  return StepPause(StepSpeed());
}
