// What the person at the board does to it: a left click pauses or resumes, a
// close request asks whether to quit. Each wakes the scroller, so that it sees
// the change now rather than when a long step ends.

#include "board/board.h"
#include "board/scroller.h"

void CBoard::Pause() {
  // The scroller, woken from its sleep, sees the flag and opens the settings dialog.
  m_paused = 1;
  pausedFromAfar_ = false;
  scroller_->Wake();
  // A dark board has no scroller to open the dialog: one starts for it.
  if (!lit_) StartScroller();
  NotifyObservers(ChangeSource::kOperator);
}

void CBoard::Resume() {
  m_paused = 0;
  pausedFromAfar_ = false;
  if (lit_) StartScroller();
  NotifyObservers(ChangeSource::kOperator);
}

void CBoard::RequestClose() {
  // The scroller, woken from its sleep, leaves its loop without the settings dialog.
  m_closing = 1;
  scroller_->Wake();
}

void CBoard::CancelClose() {
  m_closing = 0;
  if (m_paused == 0 && lit_) StartScroller();
}

void CBoard::ConfirmQuit() {
  m_closing = 1;
  quitConfirmed_ = true;
}
