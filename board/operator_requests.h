#pragma once
// What the board engine asks of the person at the board: warning boxes, the font
// chooser, the settings dialog, the pointer's display counter and repaints. The
// window layer answers these with Qt widgets; tests answer them with doubles.
// Every call is made on the thread that owns the board state, and the modal
// ones return only when the operator has answered.

#include <string_view>

#include "board/log_font.h"

// The settings dialog's values (board/settings_values.h).
struct SettingsValues;

class OperatorRequests {
 public:
  virtual ~OperatorRequests() = default;

  // ShowCursor: raises (true) or lowers (false) the pointer's display counter;
  // the pointer shows while the counter is 0 or more.
  virtual void ShowCursor(bool show) = 0;

  // A modal box owned by the board window with an OK button and the exclamation
  // icon. caption and text are UTF-8.
  virtual void ShowWarning(std::string_view caption, std::string_view text) = 0;

  // The modal font chooser on lf. True on OK, with lf rewritten; false on cancel.
  virtual bool ChooseFont(LOGFONT& lf) = 0;

  // Closes the warning box or the font chooser of ShowWarning or ChooseFont that
  // is open, as if the operator had pressed OK in the box or cancelled the
  // chooser. Does nothing when neither is open.
  virtual void EndFontRequest() = 0;

  // The modal settings dialog on values. True on OK, with values rewritten.
  virtual bool RunSettingsDialog(SettingsValues& values) = 0;

  // Asks for a repaint of the whole board, without erasing the background.
  virtual void Repaint() = 0;
};
