#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

struct DeviceMacro;

// A stored macro shortcut (portable text) as a key sequence.
QKeySequence MacroKeys(const DeviceMacro& macro);
// The button caption: the label, and the shortcut on a second line.
QString MacroButtonText(const DeviceMacro& macro);
// The row text of the manage dialog: the label, and the shortcut in
// parentheses.
QString MacroItemText(const DeviceMacro& macro);

// Whether a main-window action or another shortcut of the application (the
// macro shortcuts themselves excepted) already uses exactly these keys;
// name gets the holder's name.
bool FindShortcutConflict(const QKeySequence& keys, QString& name);

// The check when a device's macros are loaded: a shortcut held by an earlier
// macro or by another binding, or one a bare key would fire while the user
// types, is cleared in the list. One summary line per cleared shortcut.
QStringList ClearConflictingMacroShortcuts(QList<DeviceMacro>& macros);
