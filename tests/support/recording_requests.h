#pragma once
// Operator requests answered by a script: records every request, and answers the
// font chooser and the settings dialog with what the test queued.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/operator_requests.h"

class RecordingRequests : public OperatorRequests {
 public:
  void ShowCursor(bool show) override;
  void ShowWarning(std::string_view caption, std::string_view text) override;
  bool ChooseFont(LOGFONT& lf) override;
  bool RunSettingsDialog(SettingsValues& values) override;
  void Repaint() override;

  // Answers for the font chooser, in order: a font for OK, nullopt for cancel.
  // With none queued the chooser is cancelled.
  std::deque<std::optional<LOGFONT>> fontAnswers;
  // Called while the settings dialog "is open"; returns true for OK. With none
  // set the dialog is cancelled.
  std::function<bool(SettingsValues&)> settingsDialog;
  // Called while a warning "is open" (to act during the modal wait).
  std::function<void()> duringWarning;

  int cursorCounter = 0;
  std::vector<std::string> warnings;  // "caption|text"
  std::vector<LOGFONT> chooserOpenedOn;
  std::vector<SettingsValues> settingsOpenedWith;
  int repaints = 0;
};
