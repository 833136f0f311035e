#include "window/font_chooser.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <cstring>
#include <optional>

#include "board/freetype_glyph_source.h"
#include "board/cp932_text.h"
#include "window/chooser_style.h"
#include "window/dialog_frame.h"
#include "window/font_mapping.h"
#include "window/operator_dialog.h"

namespace {

// The resolution that turns the chooser's point sizes into the board's pixels.
qreal ScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : kDefaultDpi;
}

// The name Qt's font list gives the font that fontconfig matched: with the
// foundry where the list tells foundries apart.
QString ListedFamily(const FreeTypeGlyphSource::FontMatch& match) {
  const QString family = QString::fromStdString(match.family);
  if (!match.foundry.empty()) {
    const QString withFoundry =
        family + QStringLiteral(" [") + QString::fromStdString(match.foundry) + QLatin1Char(']');
    if (QFontDatabase::families().contains(withFoundry)) return withFoundry;
  }
  return family;
}

// Runs the dialog on opened; the chosen font on OK.
std::optional<QFont> RunDialog(const QFont& opened, QWidget* owner) {
  QFontDialog dialog(owner);
  GiveDialogFrame(dialog);
  dialog.setCurrentFont(opened);
  KeepStyleAcrossFamilies(dialog);
  if (RunOperatorDialog(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFont();
}

}  // namespace

bool ChooseFontWithDialog(LOGFONT& lf, QWidget* owner) {
  const qreal dpi = ScreenDpi();
  const std::optional<QFont> chosen = RunDialog(FontFromLogFont(lf, dpi), owner);
  if (chosen) lf = LogFontFromFont(*chosen, lf, dpi);
  return chosen.has_value();
}

FontChooser DrawnFontChooser(FreeTypeGlyphSource& fonts) {
  return [&fonts](LOGFONT& lf, QWidget* owner) {
    const qreal dpi = ScreenDpi();
    QFont opened = FontFromLogFont(lf, dpi);
    const auto drawn = fonts.Match(lf);
    if (drawn) {
      opened.setFamily(ListedFamily(*drawn));
      // The dialog selects the face by its style name; a synthesised bold or
      // italic has the plain face's.
      opened.setStyleName(QString::fromStdString(drawn->style));
    }
    const QString openedFamily = QFontInfo(opened).family();
    const std::optional<QFont> chosen = RunDialog(opened, owner);
    if (!chosen) return false;
    // The family Qt draws the choice with: its generic names ("Sans Serif")
    // become the font behind them, a family of several foundries has its foundry.
    const QString family = QFontInfo(*chosen).family();
    // OK on the font it opened on (with no font drawn at all, too) changes nothing.
    if (family == openedFamily && QFontInfo(*chosen).styleName() == QFontInfo(opened).styleName() &&
        chosen->pointSizeF() == opened.pointSizeF() && chosen->underline() == opened.underline() &&
        chosen->strikeOut() == opened.strikeOut()) {
      return true;  // the font the board draws already: the record stays as it is
    }
    QFont named = *chosen;
    named.setFamily(family);
    LOGFONT result = LogFontFromFont(named, lf, dpi);
    // Another face or size of the family the board draws: its name stays as the
    // profile has it.
    if (drawn && family == openedFamily) {
      std::memcpy(result.lfFaceName, lf.lfFaceName, sizeof lf.lfFaceName);
    }
    lf = result;
    return true;
  };
}
