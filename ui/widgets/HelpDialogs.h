#pragma once

#include <QList>

class QAction;
class QDialog;

// Puts the help window, the licence agreement and the number entry into the
// dialog factory under their DialogNames; the program's start calls it once.
void RegisterHelpDialogs();
void UnregisterHelpDialogs();

// Readies a help window the factory made: the language selector from the
// main window's language actions, then the page the command asked for
// (2 the About page, 1 the usage notes, 0 as the window opens by itself).
// Any other dialog is left alone.
void PrepareHelpDialog(QDialog& dialog, int page, const QList<QAction*>& languages);
