#pragma once
// The font chooser's style when the operator moves to another family. Qt's
// QFontDialog keeps the style shown when the new family has it by name; when it
// has not, the dialog takes the first style of Qt's list for the family, which
// can be a slanted one (Oblique for DejaVu Sans), and then carries that slant on
// to every family after it. Typing a family name passes through several
// families, so a plain font would end up Italic or Oblique by itself.

class QFontDialog;

// From now on, whenever dialog moves to another family, the family's face for
// the style the operator chose last (or the dialog opened on) is selected: the
// style of that name, else the closest one, of the same slant and then the
// nearest weight. The dialog shows the style it will return, so OK gives the
// operator what they see.
void KeepStyleAcrossFamilies(QFontDialog& dialog);
