/*
 * Disables menus, toolbars, docks and page controls of a main window, apart from named exceptions.
 * Actions are held disabled by a handler on their changed signal, several widgets by a
 * KeepWidgetDisabled object. Menus are walked recursively, and one set of handled actions is
 * shared by the menu and toolbar passes.
 */
#include "net/widgets/VendorEditLockDown.h"

#include "app/widgets/KeepWidgetDisabled.h"
#include "core/StartupTables.h"
#include "net/widgets/VendorEditOverlay.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

void KeepActionDisabled(QAction* action, QSet<QAction*>& disabled)
{
    // The set keeps an action that sits in both a menu and a toolbar from getting two handlers.
    if (!action || disabled.contains(action)) return;
    disabled.insert(action);
    action->setEnabled(false);
    // The setEnabled(false) inside emits changed again; that nested call finds the action disabled
    // and ends there.
    QObject::connect(action, &QAction::changed, action, [action] {
        if (action->isEnabled()) action->setEnabled(false);
    });
}

bool LockDownMenu(QMenu* menu, const QSet<QAction*>& exempt, QSet<QAction*>& disabled)
{
    if (!menu) return false;
    // A kept menu is left whole: nothing below it is visited or disabled.
    if (VendorEditKeptMenus.contains(menu->objectName())) return true;
    bool usable = false;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (action->menu()) {
            // Each submenu is walked even when something usable was already found, since its own
            // entries still have to be disabled.
            if (LockDownMenu(action->menu(), exempt, disabled)) usable = true;
        } else if (VendorEditKeptActions.contains(action->objectName()) || exempt.contains(action)) {
            usable = true;
        } else {
            KeepActionDisabled(action, disabled);
        }
    }
    // A menu with only separators, or with none but disabled entries, ends here. A single usable
    // entry deep in a submenu keeps every menu above it open.
    if (!usable) KeepActionDisabled(menu->menuAction(), disabled);
    return usable;
}

void LockDownMenusForVendorEdit(QMainWindow* window)
{
    QSet<QAction*> exempt;
    QSet<QAction*> disabled;
    // The panel toggles are collected first, because the menu walk has to recognise them by
    // pointer.
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        exempt.insert(dock->toggleViewAction());
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        exempt.insert(bar->toggleViewAction());
    for (QAction* action : window->menuBar()->actions())
        if (action->menu()) LockDownMenu(action->menu(), exempt, disabled);
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (!action->isSeparator() && !VendorEditKeptActions.contains(action->objectName()))
                KeepActionDisabled(action, disabled);
}

void LockDownWidgetsForVendorEdit(QMainWindow* window)
{
    QWidget* edit = window->findChild<QWidget*>(QStringLiteral("ewEdit"));
    // The search for an existing overlay keeps a second call from stacking another one.
    if (edit && edit->parentWidget() && !edit->parentWidget()->findChild<VendorEditOverlay*>())
        new VendorEditOverlay(edit);
    if (QWidget* tabs = window->findChild<QWidget*>(QStringLiteral("pageTabsContainer")))
        tabs->setEnabled(false);
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->inherits("PagesPanel")) widget->setEnabled(false);

    LockDownMenusForVendorEdit(window);

    QDockWidget* operations = nullptr;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        if (dock->widget() && dock->widget()->inherits("OperationsView")) operations = dock;
    // Fallback when no dock's direct widget is an OperationsView: the dock is then known by its
    // button.
    if (!operations)
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            if (dock->findChild<QPushButton*>(QStringLiteral("pbNewOperation"))) operations = dock;
    if (operations)
        for (const char* name : { "pbNewOperation", "pbPreview", "pbViewPaths", "pbTroubleshoot" })
            if (auto* button = operations->findChild<QPushButton*>(QLatin1String(name)))
                new KeepWidgetDisabled(button);
    if (auto* button = window->findChild<QPushButton*>(QStringLiteral("pbOperationsVsEditMode")))
        new KeepWidgetDisabled(button);

    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
        if (dock == operations) {
            dock->setEnabled(true);
            dock->show();
            dock->raise();
        } else if (dock->findChild<QPushButton*>(QStringLiteral("pbDevices"))) {
            dock->setEnabled(true);
        } else if (dock->widget()) {
            // Only the content is disabled, not the dock itself.
            new KeepWidgetDisabled(dock->widget());
        }
    }
}
