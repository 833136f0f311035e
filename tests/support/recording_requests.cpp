#include "tests/support/recording_requests.h"

void RecordingRequests::ShowCursor(bool show) { cursorCounter += show ? 1 : -1; }

void RecordingRequests::ShowWarning(std::string_view caption, std::string_view text) {
  warnings.push_back(std::string(caption) + "|" + std::string(text));
  if (duringWarning) duringWarning();
}

bool RecordingRequests::ChooseFont(LOGFONT& lf) {
  chooserOpenedOn.push_back(lf);
  if (fontAnswers.empty()) return false;
  std::optional<LOGFONT> answer = fontAnswers.front();
  fontAnswers.pop_front();
  if (!answer) return false;
  lf = *answer;
  return true;
}

bool RecordingRequests::RunSettingsDialog(SettingsValues& values) {
  settingsOpenedWith.push_back(values);
  return settingsDialog ? settingsDialog(values) : false;
}

void RecordingRequests::Repaint() { ++repaints; }
