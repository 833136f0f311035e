#pragma once
// The application: fixes where the settings live, builds the board with its
// settings loaded, runs the board window modally on the main thread, and ends
// when the operator has confirmed quitting. Nothing is saved at exit: every
// setting was written when it changed.

class CBoardApp {
 public:
  // Needs the QApplication; argv0 is the program's first argument. Returns the
  // process's exit status.
  int InitInstance(const char* argv0);
};
