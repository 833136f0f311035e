#pragma once
// Running the dialogs that a glyph failure opens (the warning and the font
// chooser). With no usable font they come back for ever, so while a layout's
// dialog is open the board still takes a right click: the quit question stays
// reachable with the mouse. Such a dialog runs beside the board, not modal over
// it; the board ignores every other click meanwhile, and a confirmed quit
// closes the dialog. Everything here runs on the GUI thread.

class CBoardDlg;
class QDialog;

// While one lives, RunOperatorDialog runs dialogs beside board (null: modal
// as usual). Scopes nest; the innermost counts.
class BesideBoardScope {
 public:
  explicit BesideBoardScope(CBoardDlg* board);
  ~BesideBoardScope();
  BesideBoardScope(const BesideBoardScope&) = delete;
  BesideBoardScope& operator=(const BesideBoardScope&) = delete;

 private:
  CBoardDlg* m_outer;
};

// Runs dialog until it is finished and returns its result, as QDialog::exec
// does. Inside a BesideBoardScope the board stays open to right clicks, and
// once quitting is confirmed the dialog is rejected (or, confirmed already,
// not shown at all).
int RunOperatorDialog(QDialog& dialog);
