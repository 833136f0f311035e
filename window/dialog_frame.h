#pragma once
// The frame of every box the operator answers (the settings dialog, the quit
// question, the font warning and chooser, the prompts of a failed check): a
// caption with the system menu and the close button, no minimise or maximise
// button, centred over the window of its owner.

class QWidget;

// Gives dialog that frame; call it before the dialog is shown. Some window
// managers offer minimising whatever a window asks for (openbox does), and a
// minimised box would leave the operator with a board that takes no click: the
// box comes straight back, raised and active. Until the operator moves it, the
// frame stays centred over the owner's window (the screen without an owner),
// also once the window manager has framed it.
void GiveDialogFrame(QWidget& dialog);
