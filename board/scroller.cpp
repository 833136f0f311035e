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

void CBoard::WakeScroller() { env_.sleeper.Wake(); }

void CBoard::RetimeScroller() { env_.sleeper.Retime(StepPause(StepSpeed())); }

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

}  // namespace

void CBoard::ScrollThreadProc(WorkerThread* self) {
  using Clock = StepSleeper::Clock;
  using Pause = StepSleeper::Pause;
  std::optional<Clock::time_point> due;  // when the last pause ended, on the clock
  std::optional<uint32_t> lastPause;     // the last step's pause, in ms
  for (;;) {
    // The pause counts from here, so the owner thread's time to get to the step
    // (behind a paint, say) and run it lies inside the pause, not on top of it.
    // Here is when the step was due, if it comes less than 5 ms after that:
    // the kernel's lateness in ending each sleep (tens of microseconds, a few
    // milliseconds under load) then does not add up, which at speed 0 would
    // cost a tenth of the steps. A step held up for longer (behind a dialog, a
    // long layout) counts from now, so that no run of hurried steps follows
    // it; so does one whose sleep was woken early or retimed shorter. (A sleep
    // retimed longer by less than 5 ms passes for a late one: the step after
    // it is that much shorter, once.)
    const auto now = Clock::now();
    const auto handedOver = due && now >= *due && now - *due < kLatenessAbsorbed ? *due : now;
    // The step tells the sleeper its pause as it ends, and the scroller waits
    // there for both, so that the answer itself wakes nobody when the pause is
    // as long as the last one. The next step is handed over only after this
    // one was taken: steps never overlap or queue up behind a dialog.
    env_.handOff.Post([this, self, handedOver] {
      const std::optional<uint32_t> pause = TakeStep(self);
      env_.sleeper.StepTaken(self, pause ? std::optional(Pause{*pause, handedOver}) : std::nullopt);
    });
    const StepSleeper::Outcome outcome = env_.sleeper.AwaitPause(
        self, lastPause ? std::optional(Pause{*lastPause, handedOver}) : std::nullopt);
    // Left, or the board is going away (a step not yet taken then never runs).
    if (outcome.what != StepSleeper::Outcome::kPassed) return;
    due = handedOver + std::chrono::milliseconds(outcome.ms);
    lastPause = outcome.ms;
  }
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
