// Construction, the text copy and the end of the board's worker threads.

#include "board/board.h"
#include "board/text_layout.h"

#include <algorithm>
#include <cstring>
#include <utility>

CBoard::CBoard(Environment env) : m_env(env) {
  std::memset(m_displayText, 0, sizeof m_displayText);
  LoadSettings();
}

CBoard::~CBoard() { StopWorkers(); }

void CBoard::CreateDisplayFont() {
  // The old font goes first, as the font object is replaced, not kept beside the new one.
  m_font.reset();
  m_font = m_env.glyphs.CreateFont(m_logFont);
}

int CBoard::AddObserver(BoardObserver observer) {
  m_observers.emplace_back(++m_lastObserverId, std::move(observer));
  return m_lastObserverId;
}

void CBoard::RemoveObserver(int id) {
  std::erase_if(m_observers, [id](const auto& entry) { return entry.first == id; });
}

BoardView CBoard::View() const {
  return BoardView{m_comment, m_colorIndex, m_speed, m_paused != 0};
}

void CBoard::NotifyObservers(ChangeSource source) {
  if (m_observers.empty()) return;
  const BoardView view = View();
  for (const auto& [id, observer] : m_observers) observer(view, source);
}

void CBoard::CopyDisplayText(const std::string& text) {
  // The copy ends at the first NUL, like a C string copy, and fits the buffer.
  const std::string_view laid = DisplayTextOf(text);
  const size_t end = laid.size();
  std::memcpy(m_displayText, laid.data(), end);
  m_displayText[end] = '\0';
  m_textLength = static_cast<int32_t>(end);
}

void CBoard::RefreshText() {
  CopyDisplayText(m_comment);
  LayoutText();
}

void CBoard::StopWorkers() {
  m_stopping = true;
  // Wake every wait a worker may be in: the step's sleep and a pending hand-off.
  // A command source's hand-off is refused from here on, so that its thread,
  // freed, can be stopped and joined by its owner.
  m_env.sleeper.WakeForShutdown();
  m_env.handOff.Shutdown();
  std::vector<std::unique_ptr<WorkerThread>> scrollers;
  {
    std::lock_guard lock(m_scrollerMutex);
    scrollers.swap(m_scrollers);
    m_pScrollThread = nullptr;  // its worker is about to go
  }
  for (auto& worker : scrollers) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}
