/*
 * Compares menu titles with hotkeys as plain values, without touching a menu: the letters
 * collected from the hotkeys are what the titles are checked against.
 */
#include "mainwindow/MenuMnemonicRules.h"

QList<int> MenuAltLetters(const QList<QKeySequence>& hotkeys)
{
    QList<int> letters;
    for (const QKeySequence& sequence : hotkeys) {
        QList<int> found;
        bool altOnly = false;
        for (int i = 0; i < sequence.count(); ++i) {
            const QKeyCombination step = sequence[i];
            const int key = int(step.key());
            if (key >= Qt::Key_A && key <= Qt::Key_Z) found.append(key);
            if (step.keyboardModifiers() == Qt::AltModifier) altOnly = true;
        }
        // Ctrl+K, Alt+E gives both K and E, since its second step is Alt alone; Ctrl+Alt+E gives
        // nothing.
        if (!altOnly) continue;
        for (int key : std::as_const(found))
            if (!letters.contains(key)) letters.append(key);
    }
    return letters;
}

bool MenuTitleConflicts(const QString& title, const QList<int>& altLetters)
{
    const QString upper = title.toUpper();
    const qsizetype amp = upper.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp + 1 >= upper.size()) return false;
    // Qt's letter keys equal the upper-case character codes, so "&Edit" yields Qt::Key_E.
    return altLetters.contains(int(upper.at(amp + 1).unicode()));
}

QString MenuTitleWithoutMnemonics(const QString& title)
{
    QString plain = title;
    plain.remove(QLatin1Char('&'));
    return plain;
}

// A title changed meanwhile, say by a new language, no longer matches and keeps its new text.
bool MenuTitleRestorable(const QString& oldTitle, const QString& currentTitle)
{
    return MenuTitleWithoutMnemonics(oldTitle) == currentTitle;
}
