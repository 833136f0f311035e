#include "window/qt_operator_requests.h"

#include <QFontDialog>
#include <QMessageBox>
#include <QString>
#include <iostream>
#include <set>
#include <string>

#include "window/board_window.h"
#include "window/dialog_frame.h"
#include "window/operator_dialog.h"

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtOperatorRequests::QtOperatorRequests(SettingsDialog settingsDialog, FontChooser chooseFont)
    : m_settingsDialog(std::move(settingsDialog)), m_chooseFont(std::move(chooseFont)) {}

void QtOperatorRequests::SetBoardWindow(CBoardDlg* window) {
  m_window = window;
  ApplyCursor();
}

void QtOperatorRequests::ShowCursor(bool show) {
  m_cursorCounter += show ? 1 : -1;
  ApplyCursor();
}

void QtOperatorRequests::ApplyCursor() {
  if (!m_window) return;
  if (m_cursorCounter < 0) {
    m_window->setCursor(Qt::BlankCursor);
  } else {
    m_window->unsetCursor();
  }
}

void QtOperatorRequests::ShowWarning(std::string_view caption, std::string_view text) {
  // Also on standard error, once for each text: with no usable font the box
  // itself shows only the missing-glyph shape.
  static std::set<std::string, std::less<>> told;
  if (told.insert(std::string(text)).second) std::cerr << "ledboard: " << caption << ": " << text << std::endl;
  // A glyph failure's warning and chooser keep the quit question reachable.
  BesideBoardScope beside(m_window);
  QMessageBox box(QMessageBox::Warning, FromUtf8(caption), FromUtf8(text), QMessageBox::Ok,
                  m_window);
  GiveDialogFrame(box);
  m_openWarning = &box;
  RunOperatorDialog(box);
  m_openWarning = nullptr;
}

bool QtOperatorRequests::ChooseFont(LOGFONT& lf) {
  BesideBoardScope beside(m_window);
  return m_chooseFont(lf, m_window);
}

void QtOperatorRequests::EndFontRequest() {
  if (m_openWarning) m_openWarning->done(QMessageBox::Ok);
  if (!m_window) return;
  // The chooser of a glyph failure is the board window's own; one that the
  // settings dialog opened belongs to that dialog and stays.
  for (QFontDialog* chooser : m_window->findChildren<QFontDialog*>(Qt::FindDirectChildrenOnly)) {
    if (chooser->isVisible()) chooser->reject();
  }
}

bool QtOperatorRequests::RunSettingsDialog(SettingsValues& values) {
  return m_settingsDialog(values, m_chooseFont, m_window);
}

void QtOperatorRequests::Repaint() {
  if (m_window) m_window->RequestRepaint();
}
