// The board's settings: all of them read at start, the font saved when it changes.

#include <utility>

#include "board/board.h"

void CBoard::LoadSettings() {
  BoardSettings settings = m_env.store.LoadBoardSettings();
  m_logFont = settings.logFont;
  CreateDisplayFont();
  m_comment = std::move(settings.comment);
  m_speed = settings.speed;
  m_colorIndex = settings.colorIndex;
  m_port = settings.port;
}

void CBoard::SaveFontSettings() { m_env.store.SaveFont(m_logFont); }
