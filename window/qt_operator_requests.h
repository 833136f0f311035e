#pragma once
// The board engine's requests to the operator, answered with Qt widgets owned by
// the board window. Every call runs on the GUI thread.

#include <QMessageBox>
#include <QPointer>
#include <functional>

#include "board/operator_requests.h"
#include "window/font_chooser.h"

class CBoardDlg;
class QWidget;

class QtOperatorRequests : public OperatorRequests {
 public:
  // Runs the settings dialog over values, owned by the board window, with the
  // font chooser behind its font button; true on OK. The program's is
  // ExecSettingsDialog of settings/settings_dialog.h.
  using SettingsDialog =
      std::function<bool(SettingsValues& values, const FontChooser& chooseFont, QWidget* owner)>;

  explicit QtOperatorRequests(SettingsDialog settingsDialog,
                              FontChooser chooseFont = ChooseFontWithDialog);

  // The window that owns the boxes and dialogs and shows the pointer; it must
  // outlive every later request. Before it is set, boxes have no owner.
  void SetBoardWindow(CBoardDlg* window);

  // The pointer's display counter: it starts at 0 and the pointer shows over
  // the board window while it is 0 or more.
  void ShowCursor(bool show) override;
  int CursorCounter() const { return m_cursorCounter; }

  void ShowWarning(std::string_view caption, std::string_view text) override;
  bool ChooseFont(LOGFONT& lf) override;
  void EndFontRequest() override;
  bool RunSettingsDialog(SettingsValues& values) override;
  void Repaint() override;

 private:
  void ApplyCursor();

  SettingsDialog m_settingsDialog;
  FontChooser m_chooseFont;
  CBoardDlg* m_window = nullptr;
  QPointer<QMessageBox> m_openWarning;  // the font warning while it is open
  int m_cursorCounter = 0;
};
