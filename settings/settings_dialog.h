#pragma once
// The settings dialog: message, scroll speed, LED colour, display font and UDP
// port. It edits a copy of the values it is given and writes them back only when
// OK passes every check.

#include <QDialog>

#include "board/settings_values.h"
#include "window/font_chooser.h"

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  // values must outlive the dialog; chooseFont serves the "フォント" button.
  CSettingsDlg(SettingsValues& values, FontChooser chooseFont, QWidget* parent = nullptr);

  // Fills the controls and runs the dialog modally, in the frame of the
  // operator's boxes, centred over the window of its parent (the board). On
  // Accepted the values given to the constructor hold what was confirmed;
  // otherwise they are unchanged.
  int DoModal();

  // Transfers the values into the controls (saveAndValidate false), or back with
  // the checks (true): speed, colour, message, port, in that order. Only a
  // control whose content the operator changed is read back and checked; any
  // other keeps the value it was filled with, byte for byte. The first failed
  // check is reported, gets the focus with its text selected (for a character
  // that the message cannot hold, that character), and ends the transfer with
  // false.
  bool DoDataExchange(bool saveAndValidate);

  // The "フォント" button: the font chooser on the dialog's copy of the font.
  void OnFont();

  // OK: the transfer back with the checks; the dialog ends only when they pass.
  void accept() override;

  // The dialog's copy of the values.
  const SettingsValues& Values() const { return m_data; }

  QPlainTextEdit* MessageEdit() const { return m_message; }
  QLineEdit* SpeedEdit() const { return m_speed; }
  QLineEdit* PortEdit() const { return m_port; }
  QAbstractButton* ColourButton(int position) const;
  QPushButton* OkButton() const { return m_ok; }
  QPushButton* CancelButton() const { return m_cancel; }
  QPushButton* FontButton() const { return m_font; }

 private:
  void BuildControls();
  bool ReadInteger(QLineEdit* edit, int& value);
  bool ReadMessage();
  bool Fail(QWidget* control, const QString& prompt);
  // Keeps the message edit within its byte limit as the operator types or pastes.
  void LimitMessage(int position, int added);

  SettingsValues& m_result;
  SettingsValues m_data;  // m_chosenFont, m_nSpeed, m_nColor, m_strComment, m_nPort
  FontChooser m_chooseFont;

  // What the controls were filled with, to tell which ones the operator changed.
  SettingsValues m_filled;
  QString m_filledSpeed, m_filledPort, m_filledMessage;
  int m_filledColour = -1;
  size_t m_messageBytes = 0;  // the message edit's byte count after its last change
  bool m_limiting = false;    // the limit is cutting the edit's text

  QPlainTextEdit* m_message = nullptr;
  QLineEdit* m_speed = nullptr;
  QLineEdit* m_port = nullptr;

  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_font = nullptr;
  QButtonGroup* m_colours = nullptr;
};

// Runs a settings dialog over values, owned by parent, with chooseFont behind
// its "フォント" button; true on OK. The board window's operator requests run
// the dialog through this (QtOperatorRequests::SettingsDialog).
bool ExecSettingsDialog(SettingsValues& values, const FontChooser& chooseFont, QWidget* parent);
