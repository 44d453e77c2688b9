#include "machine/widgets/MacroShortcuts.h"

#include "app/UserDeviceDef.h"
#include "app/widgets/HotkeyManager.h"
#include "app/widgets/HotkeyRules.h"
#include "core/AppContext.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QShortcut>
#include <QWidget>

namespace {

QString Tr(const char* text, const char* comment)
{
    return QCoreApplication::translate("MacroWidget", text, comment);
}

} // namespace

QKeySequence MacroKeys(const DeviceMacro& macro)
{
    return QKeySequence::fromString(macro.Shortcut, QKeySequence::NativeText);
}

QString MacroButtonText(const DeviceMacro& macro)
{
    if (macro.Shortcut.isEmpty()) return macro.Label;
    return QStringLiteral("%1\n(%2)").arg(macro.Label, MacroKeys(macro).toString(QKeySequence::NativeText));
}

QString MacroItemText(const DeviceMacro& macro)
{
    if (macro.Shortcut.isEmpty()) return macro.Label;
    return QStringLiteral("%1 (%2)").arg(macro.Label, MacroKeys(macro).toString(QKeySequence::NativeText));
}

bool FindShortcutConflict(const QKeySequence& keys, QString& name)
{
    if (keys.isEmpty()) return false;
    if (TheHotkeyTable) {
        if (QAction* action = TheHotkeyTable->FindAction(keys)) {
            name = TheHotkeyTable->ActionDisplayName(action);
            if (name.isEmpty()) name = action->objectName();
            return true;
        }
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        const QList<QShortcut*> shortcuts = window->findChildren<QShortcut*>();
        for (QShortcut* shortcut : shortcuts) {
            if (shortcut->objectName() == QLatin1String("userMacroShortcut")) continue;
            if (shortcut->key().isEmpty() || shortcut->key().matches(keys) != QKeySequence::ExactMatch)
                continue;
            name = shortcut->whatsThis();
            if (name.isEmpty()) name = shortcut->objectName();
            if (name.isEmpty())
                name = Tr(
                    "a system shortcut", "Fallback name for an unnamed QShortcut in a collision warning");
            return true;
        }
    }
    return false;
}

QStringList ClearConflictingMacroShortcuts(QList<DeviceMacro>& macros)
{
    QStringList lines;
    for (int i = 0; i < macros.size(); ++i) {
        DeviceMacro& macro = macros[i];
        if (macro.Shortcut.isEmpty()) continue;
        const QKeySequence keys = MacroKeys(macro);
        if (keys.isEmpty()) continue;
        const QString shown = keys.toString(QKeySequence::NativeText);

        QString holder;
        bool conflict = false;
        for (int j = 0; j < i && !conflict; ++j) {
            if (macros[j].Shortcut.isEmpty()) continue;
            if (MacroKeys(macros[j]).matches(keys) == QKeySequence::ExactMatch) {
                holder = macros[j].Label;
                conflict = true;
            }
        }
        if (!conflict) conflict = FindShortcutConflict(keys, holder);
        if (conflict) {
            lines << Tr("\"%1\" (%2) \u2014 used by \"%3\"",
                "One line in the load-time macro-shortcut conflict summary: macro label, shortcut, "
                "conflicting binding name")
                         .arg(macro.Label, shown, holder);
        } else if (UsesUnmodifiedKey(keys)) {
            // A profile from a file could bind a bare key to G-code that
            // moves the machine; typing in any field would then run it.
            lines << Tr("\"%1\" (%2) \u2014 uses an un-modified character key",
                "One line in the load-time macro-shortcut conflict summary: macro label, shortcut")
                         .arg(macro.Label, shown);
        } else {
            continue;
        }
        macro.Shortcut.clear();
    }
    return lines;
}
