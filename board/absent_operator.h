#pragma once
// Operator requests for a board that nobody is watching (benchmarks, tools):
// nothing is shown, and every chooser and dialog is cancelled.

#include "board/operator_requests.h"

class AbsentOperator : public OperatorRequests {
 public:
  void ShowCursor(bool) override {}
  void ShowWarning(std::string_view, std::string_view) override {}
  bool ChooseFont(LOGFONT&) override { return false; }
  void EndFontRequest() override {}  // nothing is ever left open
  bool RunSettingsDialog(SettingsValues&) override { return false; }
  void Repaint() override {}
};
