// The design view's context menu: the selection's entries, the Move to Page
// submenu, and a paste from the menu placed where the menu was opened.

#include "mainwindow/design/DesignCommands.h"

#include "editor/UITool.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/ContextMenuRules.h"
#include "mainwindow/MoveToPageMenu.h"
#include "project/Project.h"
#include "shapes/CanCropBitmap.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <memory>

namespace {

// RunContextMenu compares the view's tool mode with this value and opens no menu in any other
// mode.
constexpr int SelectionToolMode = 1;

} // namespace

void DesignCommands::RunContextMenu(const QPoint& viewPosition)
{
    const Project* project = host.designProject();
    if (host.designViewToolMode() != SelectionToolMode || !project) return;
    // A tool still busy gets its mouse release first, at the clicked scene point, so it has
    // handled that before the selection is copied below.
    if (UITool* tool = host.designViewTool(); tool && tool->IsBusy())
        tool->MouseRelease(host.designViewScenePoint(viewPosition));

    auto menu = std::make_unique<QMenu>(host.designDialogParent());
    menu->setObjectName(QStringLiteral("designViewContextMenu"));
    const QList<Shape*> shapes = selection.shapes;
    for (const ContextMenuEntry& entry :
        ContextMenuEntries(shapes, project->PageCount(), CanCropBitmap(selection))) {
        switch (entry.kind) {
        case ContextMenuEntry::Separator:
            menu->addSeparator();
            break;
        case ContextMenuEntry::MoveToPage:
            AddMoveToPageMenu(menu.get(), [this](const QString& text) { host.showDesignRefusal(text); });
            break;
        case ContextMenuEntry::Action:
            if (QAction* action = actions.Action(QLatin1String(entry.action))) {
                // A negative value leaves the action's state as it is, 1 enables it and 0 disables
                // it. The action belongs to the registry and not to this menu, so the state set
                // here outlasts the menu.
                if (entry.enabled >= 0) action->setEnabled(entry.enabled == 1);
                menu->addAction(action);
            }
            break;
        }
    }

    const QPoint global = QCursor::pos();
    contextMenuRunning = true;
    contextMenuPoint = global;
    // The paste target has to be set before the menu runs, because an entry can trigger a paste
    // while it is open. Either runner must be done with the menu when it returns: the target is
    // cleared next and the menu is destroyed at the end of the method.
    SetPasteTargetPoint(true, global);
    if (execContextMenu)
        execContextMenu(menu.get(), global);
    else
        host.runDesignContextMenu(*menu, global);
    SetPasteTargetPoint(false, global);
    contextMenuRunning = false;
}
