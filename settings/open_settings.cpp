// The settings dialog's fill and apply, and the conversions of the message
// between the board's bare LF line breaks and the edit's CR LF.

#include <algorithm>

#include "board/board.h"
#include "settings/profile_entries.h"

namespace pe = profile_entry;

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

  bool confirmed;
  {
    // While the dialog is open, remote commands go on being applied.
    m_settingsOpen = true;
    struct Closed {
      bool& open;
      ~Closed() { open = false; }
    } closed{m_settingsOpen};
    HandOff::OpenScope open(m_env.handOff);
    confirmed = m_env.requests.RunSettingsDialog(dlg);
  }
  if (!confirmed) return;

  Profile& profile = m_env.profile;
  m_logFont = dlg.m_chosenFont;
  CreateDisplayFont();
  SaveFontSettings();
  if (int{m_speed} != dlg.m_nSpeed) {
    profile.WriteProfileInt(pe::kDataSection, pe::kSpeed, dlg.m_nSpeed);
    m_speed = static_cast<uint16_t>(dlg.m_nSpeed);
  }
  // The edit text holds CR LF while m_comment holds bare LF, so a message with
  // line breaks always counts as changed and is saved and laid out again.
  if (m_comment != dlg.m_strComment) {
    m_comment = FromEditText(dlg.m_strComment);
    profile.WriteProfileString(pe::kDataSection, pe::kComment, m_comment);
    CopyDisplayText(m_comment);
    LayoutText();
  }
  if (m_colorIndex != dlg.m_nColor) {
    profile.WriteProfileInt(pe::kDataSection, pe::kColor, dlg.m_nColor);
    m_colorIndex = dlg.m_nColor;
  }
  if (m_port != dlg.m_nPort) {
    profile.WriteProfileInt(pe::kDataSection, pe::kPort, dlg.m_nPort);
    m_port = dlg.m_nPort;
  }
}
