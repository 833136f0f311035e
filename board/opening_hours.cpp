// Dark and lit by the opening hours. At each scheduled change the board takes
// the schedule's state; a manual dark or lit in between holds until the next
// change. The schedule's own switching is not written to the profile: the
// schedule decides the state at every start.

#include "board/board.h"
#include "board/scroller.h"

void CBoard::StartSchedule() {
  if (!schedule_) return;
  lit_ = LitAt(*schedule_, clock().Now());
  ScheduledChange();
}

void CBoard::ScheduledChange() {
  const BoardClock::TimePoint now = clock().Now();
  const bool lit = LitAt(*schedule_, now);
  if (lit != lit_) {
    lit_ = lit;
    if (lit_ && m_paused == 0 && m_closing == 0) StartScroller();
    if (!lit_) scroller_->Wake();  // leaves the loop now: dark takes no steps
    env_.requests.Repaint();
    NotifyObservers(ChangeSource::kRemote);
  }
  if (const std::optional<BoardClock::TimePoint> next = NextScheduleChange(*schedule_, now)) {
    clock().WakeAt(*next, [this] { ScheduledChange(); });
  }
}
