#pragma once
// Operator requests answered by a script: records every request, and answers the
// font chooser and the settings dialog with what the test queued.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/operator_requests.h"
#include "board/settings_values.h"

class RecordingRequests : public OperatorRequests {
 public:
  void ShowCursor(bool show) override;
  void ShowWarning(std::string_view caption, std::string_view text) override;
  bool ChooseFont(LOGFONT& lf) override;
  void EndFontRequest() override;
  bool RunSettingsDialog(SettingsValues& values) override;
  void Repaint() override;

  // Answers for the font chooser, in order: a font for OK, nullopt for cancel.
  // With none queued the chooser is cancelled.
  std::deque<std::optional<LOGFONT>> fontAnswers;
  // Called while the settings dialog "is open"; returns true for OK. With none
  // set the dialog is cancelled.
  std::function<bool(SettingsValues&)> settingsDialog;
  // Called while a warning or the chooser "is open" (to act during the modal
  // wait). A chooser that EndFontRequest ended meanwhile is cancelled, without
  // taking an answer.
  std::function<void()> duringWarning;
  std::function<void()> duringChooser;

  int cursorCounter = 0;
  std::vector<std::string> warnings;  // "caption|text"
  std::vector<LOGFONT> chooserOpenedOn;
  std::vector<SettingsValues> settingsOpenedWith;
  int repaints = 0;
  int fontRequestsEnded = 0;  // EndFontRequest calls while a warning or chooser was open

 private:
  bool fontRequestOpen_ = false;
  bool fontRequestEnded_ = false;
};
