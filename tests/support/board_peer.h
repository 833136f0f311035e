#pragma once
// Reaches the board's state where a test sets up a case that no operation makes
// (a scroll position, a flag set between two steps, a font dropped). Owner
// thread, as the board's own code.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "board/board.h"

class BoardPeer {
 public:
  static ColumnFrame& columns(CBoard& b) { return b.m_columns; }
  static uint32_t& scrollPos(CBoard& b) { return b.m_scrollPos; }
  static int32_t& colorIndex(CBoard& b) { return b.m_colorIndex; }
  static uint16_t& speed(CBoard& b) { return b.m_speed; }
  static std::string& comment(CBoard& b) { return b.m_comment; }
  static LOGFONT& logFont(CBoard& b) { return b.m_logFont; }
  static int32_t& textWidth(CBoard& b) { return b.m_textWidth; }
  static std::unique_ptr<DisplayFont>& font(CBoard& b) { return b.m_font; }
  static std::atomic<int32_t>& paused(CBoard& b) { return b.m_paused; }
  static std::atomic<int32_t>& closing(CBoard& b) { return b.m_closing; }
  static std::atomic<bool>& quitConfirmed(CBoard& b) { return b.quitConfirmed_; }
  static bool& lit(CBoard& b) { return b.lit_; }
  static int32_t& brightness(CBoard& b) { return b.brightness_; }
  static std::deque<Notification>& waiting(CBoard& b) { return b.waiting_; }
};
