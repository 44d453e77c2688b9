// The selection commands of Edit > Selection Tools, Frame Selection and the
// design view's context menu.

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

void MainWindow::SelectTakingOutOfGroups(const QList<Shape*>& shapes, const QString& name)
{
    QList<Shape*> grouped;
    for (Shape* s : shapes)
        if (s->Parent) grouped.append(s);
    UndoManager& history = UndoManager::Instance();
    if (grouped.isEmpty()) {
        history.Push(new UndoChangeSelection(shapes));
        return;
    }
    history.BeginGroup();
    history.SetGroupName(name);
    history.Push(new UndoUngroupSingleShapes(grouped));
    history.Push(new UndoChangeSelection(shapes));
    history.EndGroup();
}

void MainWindow::on_actionSelect_Circles_triggered()
{
    if (!m_project) return;
    std::unique_ptr<QDialog> made = DialogFactory::instance().make(
        QLatin1String(DialogNames::CircleSelector), this, QList<Shape*>(selection.shapes));
    if (!made) return;
    CloseOpenModelessTool();
    circleSelector = made.release();
    OpenModelessTool(
        circleSelector, { centralWidget() }, [this](int result) { SelectCirclesClosed(result); });
}

void MainWindow::SelectCirclesClosed(int result)
{
    auto* selector = dynamic_cast<CircleSelectorToolDialog*>(circleSelector.data());
    circleSelector = nullptr;
    if (!selector) return;
    const QList<Shape*> matches = selector->Matches();
    // The step starts from the selection before the dialog, which the live
    // updates replaced without a step of their own.
    SetSelection(selector->PreviousSelection());
    if (result == QDialog::Accepted && !matches.isEmpty()) {
        SelectTakingOutOfGroups(matches, tr("Select Circles"));
        RefreshSelectionUi();
    }
}

void MainWindow::on_actionSelect_Contained_Shapes_triggered()
{
    if (!m_project || selection.shapes.isEmpty()) return;
    Shape* container = selection.shapes.first();
    switch (ContainerProblemOf(*container)) {
    case ContainerProblem::GroupOrBitmap:
        ShowWarning(tr("Not a compatible shape"),
            tr("The selected object is either a group or bitmap\nYou must select a basic closed path."),
            false, false, this);
        return;
    case ContainerProblem::NotSimpleClosed:
        ShowWarning(tr("Not a compatible shape"),
            tr("The selected object is either a compound shape or an open shape\nYou must select a basic "
               "closed path."),
            false, false, this);
        return;
    case ContainerProblem::None:
        break;
    }
    const std::unique_ptr<Shape> outline(container->MakeWorldPathCopy(m_preferences->OutputTolerance));
    if (!outline || outline->GetType() != ShapeType::Path) return;
    const QList<Shape*> chosen
        = ContainedShapes(container, *static_cast<PathShape*>(outline.get()), CurrentPageShapes());
    UndoManager::Instance().Push(new UndoChangeSelection(chosen));
}

void MainWindow::on_actionSelect_layer_vectors_triggered()
{
    Layer* layer = m_layersPanel ? m_layersPanel->SelectedLayer() : nullptr;
    if (!layer || !m_project || !m_project->FirstShapeOfCurrentPage()) return;
    const QList<Shape*> chosen = LayerShapes(WalkShapes(m_project->FirstShapeOfCurrentPage()), layer);
    if (chosen.isEmpty()) return;
    SelectTakingOutOfGroups(chosen, QCoreApplication::translate("MainWindow", "Select layer shapes"));
}

void MainWindow::on_actionSelect_shapes_smaller_than_selected_triggered()
{
    if (!m_project || selection.shapes.size() != 1) return;
    const Rect2 b = selection.shapes.first()->GetBounds();
    const QList<Shape*> chosen
        = ShapesNoLargerThan(WalkShapes(m_project->FirstShapeOfCurrentPage()), b.width * b.height);
    // Pushed even when nothing was taken: the selection then empties.
    SelectTakingOutOfGroups(chosen, QCoreApplication::translate("MainWindow", "Select smaller shapes"));
}

void MainWindow::SelectOpenShapes(bool pocketOnly)
{
    if (!m_project || !m_project->FirstShapeOfCurrentPage()) return;
    const QList<Shape*> chosen
        = OpenShapes(WalkShapes(m_project->FirstShapeOfCurrentPage()), pocketOnly, theApp.cutRegistry);
    if (chosen.isEmpty()) return;
    SelectTakingOutOfGroups(chosen, QCoreApplication::translate("MainWindow", "Select open shapes"));
}

void MainWindow::on_actionSelect_open_vectors_triggered()
{
    SelectOpenShapes(false);
}

void MainWindow::on_actionSelect_open_shapes_set_to_scan_triggered()
{
    SelectOpenShapes(true);
}

void MainWindow::on_actionInvert_Selection_triggered()
{
    if (!m_project || !m_project->FirstShapeOfCurrentPage()) return;
    ui->ewEdit->CancelTool();
    SetToolMode(SelectionToolMode);
    UndoManager::Instance().Push(new UndoChangeSelection(UnselectedShapes(CurrentPageShapes())));
}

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
