#pragma once
// The font chooser: a modal dialog that edits a LOGFONT.

#include <functional>

#include "board/log_font.h"

class QWidget;

// Opens a chooser on lf, modal over owner. True on OK, with lf rewritten; on
// cancel lf stays as it was.
using FontChooser = std::function<bool(LOGFONT& lf, QWidget* owner)>;

// The chooser as a QFontDialog.
bool ChooseFontWithDialog(LOGFONT& lf, QWidget* owner);
