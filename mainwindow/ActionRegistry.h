#pragma once

#include "mainwindow/ActionEnablingRules.h"

#include <QHash>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QObject;

// The main window's actions and menus by id, their object name. The window
// registers its form once; whoever needs an action asks here instead of
// reaching into the form, and the enabling rule sets (ActionEnablingRules)
// reach the actions through Apply. An id names the first action registered
// under it, else the first menu. Actions and menus made later below the
// registered root are found when first asked for; deleted ones drop out.
// GUI thread only.
class ActionRegistry
{
public:
    // Every named action and menu below root, in the order findChildren gives.
    void RegisterAll(QObject* root);
    // False for an unnamed action or menu and for an id already taken.
    bool Register(QAction* action);
    bool Register(QMenu* menu);

    QAction* Action(const QString& id) const;
    QMenu* Menu(const QString& id) const;

    // Enables the actions and menus the states name; ids of neither are
    // passed over. An action whose dialog is not available (the property
    // DialogMissingProperty is true) stays disabled.
    void Apply(const ActionStates& states) const;

    // The process's hotkey manager over the main window's actions as they
    // stand now (their shortcuts become the defaults), "hotkeys.json" of the
    // settings folder applied. After a change of language the form's texts
    // and default shortcuts come back first and this runs again. The manager
    // outlives the window: it lets the actions go when the window goes.
    void SetupHotkeys(QObject& window);

private:
    // Looks below the root again for what is not (or no longer) registered.
    void Refresh() const;

    QPointer<QObject> root;
    mutable QHash<QString, QPointer<QAction>> actions;
    mutable QHash<QString, QPointer<QMenu>> menus;
    bool hotkeysBound = false;
};
