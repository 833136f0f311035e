// The settings dialog's fill and apply, and the conversions of the message
// between the board's bare LF line breaks and the edit's CR LF.

#include <algorithm>

#include "board/board.h"
#include "board/settings_values.h"
#include "board/remote_command.h"

namespace {
constexpr size_t kEditTextLimit = 1000;  // bytes of the message the dialog shows
}

std::string CBoard::ToEditText(std::string text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');  // an existing CR is left alone: CR LF becomes CR CR LF
    out.push_back(c);
  }
  return out;
}

std::string CBoard::FromEditText(std::string text) {
  std::erase(text, '\r');
  return text;
}

void CBoard::OpenSettings() {
  SettingsValues dlg;
  dlg.m_nSpeed = m_speed;
  // The cut counts bytes and may fall inside a double-byte character.
  dlg.m_strComment = ToEditText(m_comment.substr(0, kEditTextLimit));
  dlg.m_nColor = m_colorIndex;
  dlg.m_nPort = m_port;
  dlg.m_chosenFont = m_logFont;
  const SettingsValues shown = dlg;

  bool confirmed;
  {
    // While the dialog is open, remote commands go on being applied.
    settingsOpen_ = true;
    struct Closed {
      bool& open;
      ~Closed() { open = false; }
    } closed{settingsOpen_};
    HandOff::OpenScope open(env_.handOff);
    confirmed = env_.requests.RunSettingsDialog(dlg);
  }
  if (confirmed) ApplyDialogValues(shown, dlg);
}

void CBoard::ApplyDialogValues(const SettingsValues& shown, const SettingsValues& dlg) {
  // Only what the operator changed is applied and written: a value that a
  // remote command set while the dialog was open stays, and a message that was
  // left alone keeps its bytes (a cut, CRs, codes that Unicode would fold).
  BoardStore& store = env_.store;
  if (dlg.m_chosenFont != shown.m_chosenFont) {
    m_logFont = dlg.m_chosenFont;
    CreateDisplayFont();
    SaveFontSettings();
  }
  if (dlg.m_nSpeed != shown.m_nSpeed) {
    m_speed = SpeedCommand::FromNumber(dlg.m_nSpeed);
    store.SaveSpeed(m_speed);
  }
  if (dlg.m_strComment != shown.m_strComment) {
    m_comment = FromEditText(dlg.m_strComment);
    store.SaveMessage(m_comment);
    if (StandingMessageShowsNow()) {
      CopyDisplayText(ShownText());
      LayoutText();
    }
  }
  if (dlg.m_nColor != shown.m_nColor) {
    m_colorIndex = dlg.m_nColor;
    store.SaveColor(m_colorIndex);
  }
  if (dlg.m_nPort != shown.m_nPort) {
    m_port = dlg.m_nPort;
    store.SavePort(m_port);
  }
  NotifyObservers(ChangeSource::kDialog);
}
