// Frame Selection and the design view's context menu; the other selection
// commands are the design commands'.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "editor/ShapeToolDialogs.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/ContextMenuRules.h"
#include "mainwindow/MoveToPageMenu.h"
#include "mainwindow/SelectionCommandRules.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/CanCropBitmap.h"
#include "shapes/PathShape.h"
#include "ui/layers/LayersPanel.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"
#include "undo/UndoUngroupSingleShapes.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>

#include <memory>

namespace {

constexpr int SelectionToolMode = 1;

} // namespace

void MainWindow::FrameSelection()
{
    const QList<Shape*> page = m_project ? CurrentPageShapes() : QList<Shape*>();
    const Rect2 r = FrameRect(selection.shapes, page, theApp.workArea);
    ui->ewEdit->ZoomToRect(Point2(r.x, r.y), Point2(r.x + r.width, r.y + r.height));
}

void MainWindow::on_ewEdit_customContextMenuRequested(const QPoint& position)
{
    EditWindow* view = ui->ewEdit;
    if (view->ToolMode() != SelectionToolMode || !m_project) return;
    if (UITool* tool = view->Tool(); tool && tool->IsBusy())
        tool->MouseRelease(view->MapToScene(QPointF(position)));

    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("designViewContextMenu"));
    const QList<Shape*> shapes = selection.shapes;
    for (const ContextMenuEntry& entry :
        ContextMenuEntries(shapes, m_project->PageCount(), CanCropBitmap(selection))) {
        switch (entry.kind) {
        case ContextMenuEntry::Separator:
            menu->addSeparator();
            break;
        case ContextMenuEntry::MoveToPage:
            AddMoveToPageMenu(menu.get());
            break;
        case ContextMenuEntry::Action:
            if (auto* action = findChild<QAction*>(QLatin1String(entry.action))) {
                if (entry.enabled >= 0) action->setEnabled(entry.enabled == 1);
                menu->addAction(action);
            }
            break;
        }
    }

    const QPoint global = QCursor::pos();
    contextMenuRunning = true;
    contextMenuPoint = global;
    SetPasteTargetPoint(true, global);
    if (execContextMenu)
        execContextMenu(menu.get(), global);
    else
        menu->exec(global);
    SetPasteTargetPoint(false, global);
    contextMenuRunning = false;
}
