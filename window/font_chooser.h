#pragma once
// The font chooser: a modal dialog that edits a LOGFONT.

#include <functional>

#include "board/log_font.h"

class FreeTypeGlyphSource;
class QWidget;

// Opens a chooser on lf, modal over owner. True on OK, with lf rewritten; on
// cancel lf stays as it was.
using FontChooser = std::function<bool(LOGFONT& lf, QWidget* owner)>;

// The chooser as a QFontDialog that opens on the font Qt finds for lf's face name.
bool ChooseFontWithDialog(LOGFONT& lf, QWidget* owner);

// The chooser as a QFontDialog that opens on the font the board draws lf with,
// as fonts resolves it (Qt's own fontconfig set-up knows nothing of the aliases
// of the Windows face names). An OK that keeps that font keeps lf's face name
// byte for byte; another font chosen is stored under the name Qt's font list
// gives the font it draws, "Family [foundry]" where several foundries make the
// family, which fonts resolves to the same font. fonts must outlive the chooser.
FontChooser DrawnFontChooser(FreeTypeGlyphSource& fonts);
