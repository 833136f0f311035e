// Several settings from afar at once, pause and dark among them. A pause from
// a command source stops the scroll as a left click does, but opens no dialog:
// nobody may be at the board. Dark leaves the scroller's loop as a pause does,
// so that a dark board takes no steps and wakes no thread until it is lit again.

#include "board/board.h"
#include "board/scroller.h"

void CBoard::ApplySet(const BoardSetCommand& set) {
  BoardSettingsChange saved;
  bool relayOut = false;
  if (set.message && *set.message != m_comment) {
    m_comment = *set.message;
    saved.comment = m_comment;
    relayOut = true;
  }
  if (set.colorIndex && *set.colorIndex != m_colorIndex) saved.colorIndex = m_colorIndex = *set.colorIndex;
  if (set.speed && *set.speed != m_speed) saved.speed = m_speed = *set.speed;
  if (set.lit && *set.lit != lit_) saved.lit = lit_ = *set.lit;
  if (set.brightness && *set.brightness != brightness_) saved.brightness = brightness_ = *set.brightness;
  if (set.paused && *set.paused && m_paused == 0) {
    pausedFromAfar_ = true;
    m_paused = 1;
  } else if (set.paused && !*set.paused && m_paused != 0 && !settingsOpen_) {
    m_paused = 0;
    pausedFromAfar_ = false;
  }
  env_.store.SaveChange(saved);
  if (relayOut && !StandingMessageShowsNow()) relayOut = false;  // after the notifications
  if (relayOut) {
    m_scrollPos = 0;
    LayOutNewMessage();
  }
  if (saved.speed) RetimeScroller();
  if (lit_ && m_paused == 0 && m_closing == 0) StartScroller();
  // A new message starts now; a pause or dark leaves the loop now. A scroller
  // just started for the lit board needs no wake.
  if (relayOut || m_paused != 0 || !lit_) scroller_->Wake();
  env_.requests.Repaint();
  NotifyObservers(ChangeSource::kRemote);
}
