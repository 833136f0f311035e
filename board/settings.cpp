// The board's settings: all of them read at start, the display font made from
// the font record, and the record saved when it changes.

#include <utility>

#include "board/board.h"

void CBoard::LoadSettings() {
  BoardSettings settings = env_.store.LoadBoardSettings();
  m_logFont = settings.logFont;
  CreateDisplayFont();
  m_comment = std::move(settings.comment);
  m_speed = settings.speed;
  m_colorIndex = settings.colorIndex;
  m_port = settings.port;
  lit_ = settings.lit;
  brightness_ = settings.brightness;
  playlist_ = std::move(settings.playlist);
  schedule_ = std::move(settings.schedule);
  settingsProblems_ = std::move(settings.problems);
}

void CBoard::CreateDisplayFont() {
  // The old font goes first, as the font object is replaced, not kept beside the new one.
  m_font.reset();
  m_font = env_.glyphs.CreateFont(m_logFont);
}

void CBoard::SaveFontSettings() { env_.store.SaveFont(m_logFont); }
