// Construction, the observers and the end of the board's worker threads.

#include "board/board.h"
#include "board/scroller.h"
#include "board/system_board_clock.h"

#include <algorithm>
#include <cstring>
#include <utility>

CBoard::CBoard(Environment env) : env_(env) {
  if (env_.clock == nullptr) ownClock_ = std::make_unique<SystemBoardClock>();
  scroller_ = std::make_unique<Scroller>(env_.handOff, env_.sleeper, clock(), static_cast<ScrollStepTaker&>(*this));
  std::memset(m_displayText, 0, sizeof m_displayText);
  LoadSettings();
  StartSchedule();
}

CBoard::~CBoard() { StopWorkers(); }

int CBoard::AddObserver(BoardObserver observer) {
  observers_.emplace_back(++lastObserverId_, std::move(observer));
  return lastObserverId_;
}

void CBoard::RemoveObserver(int id) {
  std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

BoardView CBoard::View() const {
  return BoardView{m_comment,       m_colorIndex,
                   m_speed,         m_paused != 0,
                   lit_,            brightness_,
                   showing_.kind,   static_cast<int>(waiting_.size()),
                   static_cast<int>(playlist_.entries.size()), schedule_.has_value()};
}

void CBoard::NotifyObservers(ChangeSource source) {
  if (observers_.empty()) return;
  const BoardView view = View();
  for (const auto& [id, observer] : observers_) observer(view, source);
}

void CBoard::StopWorkers() {
  if (schedule_) clock().CancelWake();
  // A command source's hand-off is refused from here on, so that its thread,
  // freed, can be stopped and joined by its owner; then the scroller's sleeps
  // end and its threads are joined.
  env_.handOff.Shutdown();
  scroller_->Stop();
}
