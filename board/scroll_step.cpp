// The board's side of the scroller (board/scroller.h): its start, and the step
// it asks the board to take.

#include <algorithm>

#include "board/board.h"
#include "board/scroller.h"

void CBoard::StartScroller() { scroller_->Start(); }

bool CBoard::scrollerRecorded() const { return scroller_->Recorded(); }

namespace {

// Each step waits speed + 1 ms.
uint32_t StepPause(uint16_t speed) { return uint32_t{speed} + 1; }

}  // namespace

void CBoard::RetimeScroller() { scroller_->Retime(StepPause(StepSpeed())); }

std::optional<ScrollStep> CBoard::TakeStep(const void* run, uint32_t steps) {
  if (m_paused != 0 || m_closing != 0 || !lit_) {
    // Leaving the loop: the record is cleared first, so a new scroller may
    // start while this one shows the settings dialog.
    scroller_->Forget(run);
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
  // Two frame words a step; the pass ends once the last column has left.
  const uint32_t end = static_cast<uint32_t>(m_textWidth) + 96u;
  const uint32_t toWrap = m_scrollPos < end ? (end - m_scrollPos + 1) / 2 : 1;
  const uint32_t moved = std::min(std::max(steps, 1u), toWrap);
  if (moved == toWrap) {
    m_scrollPos = 0;
    EndPass();
  } else {
    m_scrollPos += 2 * moved;
  }
  NotifyStepObservers();
  env_.requests.Repaint();
  return ScrollStep{StepPause(StepSpeed()), moved};
}
