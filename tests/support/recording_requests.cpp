/*
 * Records requests and answers them from the test's script; two flags let an EndFontRequest made
 * inside a hook cancel the chooser that is open.
 */
#include "tests/support/recording_requests.h"

void RecordingRequests::ShowCursor(bool show) { cursorCounter += show ? 1 : -1; }

void RecordingRequests::ShowWarning(std::string_view caption, std::string_view text) {
  warnings.push_back(std::string(caption) + "|" + std::string(text));
  fontRequestOpen_ = true;
  if (duringWarning) duringWarning();
  fontRequestOpen_ = false;
}

bool RecordingRequests::ChooseFont(LOGFONT& lf) {
  chooserOpenedOn.push_back(lf);
  fontRequestOpen_ = true;
  // A warning ended earlier leaves this set, which would cancel the new chooser.
  fontRequestEnded_ = false;
  if (duringChooser) duringChooser();
  fontRequestOpen_ = false;
  if (fontRequestEnded_) return false;
  if (fontAnswers.empty()) return false;
  std::optional<LOGFONT> answer = fontAnswers.front();
  fontAnswers.pop_front();
  // A queued cancel is used up too, and leaves lf as it was.
  if (!answer) return false;
  lf = *answer;
  return true;
}

bool RecordingRequests::RunSettingsDialog(SettingsValues& values) {
  settingsOpenedWith.push_back(values);
  return settingsDialog ? settingsDialog(values) : false;
}

void RecordingRequests::EndFontRequest() {
  if (!fontRequestOpen_) return;
  ++fontRequestsEnded;
  fontRequestEnded_ = true;
}

void RecordingRequests::Repaint() { ++repaints; }
