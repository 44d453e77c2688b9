#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// Which top-level menus lose their mnemonic to a user hotkey. A menu title
// such as "&Edit" makes Alt+E open the menu, which would swallow a hotkey
// Alt+E; such a title is shown without its ampersands while the hotkey
// exists, and the old title is kept to give it back.

// The letter keys (Qt::Key_A .. Qt::Key_Z) that the hotkeys take with Alt,
// each once, in the order they are met: every letter of a sequence counts
// when at least one of its steps is Alt and nothing else (keypad included).
QList<int> MenuAltLetters(const QList<QKeySequence>& hotkeys);

// The title, upper-cased, has a character after its first "&" and that
// character is one of the letters.
bool MenuTitleConflicts(const QString& title, const QList<int>& altLetters);

// The title with every "&" removed.
QString MenuTitleWithoutMnemonics(const QString& title);

// A stripped title may take its old one back: the old one without its
// ampersands is the current one.
bool MenuTitleRestorable(const QString& oldTitle, const QString& currentTitle);
