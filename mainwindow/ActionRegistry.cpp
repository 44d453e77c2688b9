/*
 * Looks up actions and menus by object name through two tables of guarded pointers, filled by
 * walking the tree below a root and walked again when a lookup misses. Enabling states are applied
 * through the same tables. The address of the window behind the hotkeys is shared by the whole
 * process, so a window being destroyed clears the manager only if it was the last one set up.
 */
#include "mainwindow/ActionRegistry.h"

#include "app/widgets/HotkeyManager.h"
#include "core/AppContext.h"

#include <QAction>
#include <QMenu>

namespace {

// The window whose actions the hotkey manager holds.
const QObject* hotkeyWindow = nullptr;

QString HotkeyFilePath()
{
    return theApp.settingsDir + QStringLiteral("/hotkeys.json");
}

// An entry whose object was deleted gives its id up again.
template<typename T> bool Claim(QHash<QString, QPointer<T>>& table, T* object)
{
    if (!object || object->objectName().isEmpty()) return false;
    // The lookup makes an empty slot for a new id, and a slot whose object was deleted reads as
    // null too, so both can be taken. Claiming again with the same object succeeds, which lets
    // Refresh revisit what is already registered.
    QPointer<T>& slot = table[object->objectName()];
    if (slot && slot != object) return false;
    slot = object;
    return true;
}

} // namespace

void ActionRegistry::RegisterAll(QObject* rootObject)
{
    root = rootObject;
    Refresh();
}

bool ActionRegistry::Register(QAction* action)
{
    return Claim(actions, action);
}

bool ActionRegistry::Register(QMenu* menu)
{
    return Claim(menus, menu);
}

void ActionRegistry::Refresh() const
{
    if (!root) return;
    for (QAction* action : root->findChildren<QAction*>())
        Claim(actions, action);
    for (QMenu* menu : root->findChildren<QMenu*>())
        Claim(menus, menu);
}

QAction* ActionRegistry::Action(const QString& id) const
{
    if (QAction* action = actions.value(id)) return action;
    // An id that exists nowhere costs a walk of the whole tree on each call.
    Refresh();
    return actions.value(id);
}

QMenu* ActionRegistry::Menu(const QString& id) const
{
    if (QMenu* menu = menus.value(id)) return menu;
    Refresh();
    return menus.value(id);
}

void ActionRegistry::Apply(const ActionStates& states) const
{
    // One look below the root at most: the first id found nowhere refreshes
    // the tables for all that follow.
    bool refreshed = false;
    for (const ActionState& state : states) {
        const QString id = QLatin1String(state.name);
        QAction* action = actions.value(id);
        QMenu* menu = action ? nullptr : menus.value(id).data();
        if (!action && !menu && !refreshed) {
            Refresh();
            refreshed = true;
            action = actions.value(id);
            menu = action ? nullptr : menus.value(id).data();
        }
        if (action)
            action->setEnabled(state.enabled && !action->property(DialogMissingProperty).toBool());
        else if (menu)
            menu->setEnabled(state.enabled);
    }
}

void ActionRegistry::SetupHotkeys(QObject& window)
{
    if (!TheHotkeyTable) return;
    if (!hotkeysBound) {
        hotkeysBound = true;
        // Only the address is captured and compared: destroyed is emitted from the QObject
        // destructor, when the window's derived parts are already gone.
        QObject::connect(&window, &QObject::destroyed, [windowObject = static_cast<const QObject*>(&window)] {
            if (hotkeyWindow != windowObject) return;
            hotkeyWindow = nullptr;
            if (TheHotkeyTable) TheHotkeyTable->Clear();
        });
    }
    hotkeyWindow = &window;
    TheHotkeyTable->Setup(MainWindowWidget, HotkeyFilePath());
    LoadActionShortcuts(*TheHotkeyTable, HotkeyFilePath());
}
