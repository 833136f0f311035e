#include "window/font_chooser.h"

#include <QFontDialog>
#include <QGuiApplication>
#include <QScreen>

#include "window/font_mapping.h"

namespace {

// The resolution that turns the chooser's point sizes into the board's pixels.
qreal ScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : kDefaultDpi;
}

}  // namespace

bool ChooseFontWithDialog(LOGFONT& lf, QWidget* owner) {
  const qreal dpi = ScreenDpi();
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, FontFromLogFont(lf, dpi), owner);
  if (ok) lf = LogFontFromFont(chosen, lf, dpi);
  return ok;
}
