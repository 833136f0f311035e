#pragma once
// What the settings dialog edits: copies of the board's values, filled before
// the dialog runs and read back when it is confirmed.

#include <string>

#include "board/log_font.h"

struct SettingsValues {
  LOGFONT m_chosenFont;
  int m_nSpeed = 0;
  int m_nColor = 0;           // checked radio button 0 to 6, -1 when none
  std::string m_strComment;   // Shift-JIS, line breaks as CR LF
  int m_nPort = 0;
};
