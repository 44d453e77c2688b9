#pragma once

#include <QList>

class QWidget;

// Strips the mnemonic of each top-level menu of the menu bar whose Alt
// letter (Qt::Key_A .. Qt::Key_Z) a hotkey takes, keeping its old title, and
// gives a stripped menu its old title back once no hotkey takes the letter
// and the user has not renamed it meanwhile (MenuMnemonicRules.h).
void FixMenuMnemonicConflicts(QWidget* menuBar, const QList<int>& altLetters);
