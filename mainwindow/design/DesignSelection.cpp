// The selection commands of Edit > Selection Tools: contained shapes, the
// shapes of a layer, smaller shapes, open shapes and the inverted selection.

#include "mainwindow/design/DesignCommands.h"

#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "mainwindow/SelectionCommandRules.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/PathShape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"
#include "undo/UndoUngroupSingleShapes.h"

#include <QCoreApplication>

#include <memory>

namespace {

constexpr int SelectionToolMode = 1;

} // namespace

// Shapes inside a group are taken out first, and both steps share one history group so that a
// single undo reverts them together. With five shapes of which two have a parent, the ungroup step
// gets those two and the selection step gets all five. Without grouped shapes one plain selection
// step is enough and the name goes unused.
void DesignCommands::SelectTakingOutOfGroups(const QList<Shape*>& shapes, const QString& name)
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

void DesignCommands::on_actionSelect_Contained_Shapes_triggered()
{
    if (!host.designProject() || selection.shapes.isEmpty()) return;
    // Only the first selected shape serves as the container; further selected shapes are not
    // looked at.
    Shape* container = selection.shapes.first();
    switch (ContainerProblemOf(*container)) {
    case ContainerProblem::GroupOrBitmap:
        ShowWarning(tr("Not a compatible shape"),
            tr("The selected object is either a group or bitmap\nYou must select a basic closed path."),
            false, false, host.designDialogParent());
        return;
    case ContainerProblem::NotSimpleClosed:
        ShowWarning(tr("Not a compatible shape"),
            tr("The selected object is either a compound shape or an open shape\nYou must select a basic "
               "closed path."),
            false, false, host.designDialogParent());
        return;
    case ContainerProblem::None:
        break;
    }
    // The test runs against a temporary path copy in world coordinates, made with the output
    // tolerance from the preferences. The copy belongs to this method and is freed on return, so
    // nothing from it may end up in the selection.
    const std::unique_ptr<Shape> outline(
        container->MakeWorldPathCopy(host.designPreferences().OutputTolerance));
    // The static_cast below depends on this type check.
    if (!outline || outline->GetType() != ShapeType::Path) return;
    const QList<Shape*> chosen
        = ContainedShapes(container, *static_cast<PathShape*>(outline.get()), CurrentPageShapes());
    // There is no test for an empty result: a container with nothing inside ends with nothing
    // selected.
    UndoManager::Instance().Push(new UndoChangeSelection(chosen));
}

void DesignCommands::on_actionSelect_layer_vectors_triggered()
{
    Layer* layer = host.selectedPanelLayer();
    const Project* project = host.designProject();
    if (!layer || !project || !project->FirstShapeOfCurrentPage()) return;
    const QList<Shape*> chosen = LayerShapes(WalkShapes(project->FirstShapeOfCurrentPage()), layer);
    // An empty layer keeps the present selection, unlike the search for smaller shapes.
    if (chosen.isEmpty()) return;
    SelectTakingOutOfGroups(chosen, QCoreApplication::translate("MainWindow", "Select layer shapes"));
}

void DesignCommands::on_actionSelect_shapes_smaller_than_selected_triggered()
{
    const Project* project = host.designProject();
    if (!project || selection.shapes.size() != 1) return;
    // The limit is the area of the bounding box, not of the outline: a 10 by 4 shape and a 20 by 2
    // shape both give 40.
    const Rect2 b = selection.shapes.first()->GetBounds();
    const QList<Shape*> chosen
        = ShapesNoLargerThan(WalkShapes(project->FirstShapeOfCurrentPage()), b.width * b.height);
    // Pushed even when nothing was taken: the selection then empties.
    SelectTakingOutOfGroups(chosen, QCoreApplication::translate("MainWindow", "Select smaller shapes"));
}

// Shared by the two open-shape actions, which differ only in pocketOnly. The cut registry is
// passed along for that filter, and finding nothing leaves the selection alone.
void DesignCommands::SelectOpenShapes(bool pocketOnly)
{
    const Project* project = host.designProject();
    if (!project || !project->FirstShapeOfCurrentPage()) return;
    const QList<Shape*> chosen
        = OpenShapes(WalkShapes(project->FirstShapeOfCurrentPage()), pocketOnly, theApp.cutRegistry);
    if (chosen.isEmpty()) return;
    SelectTakingOutOfGroups(chosen, QCoreApplication::translate("MainWindow", "Select open shapes"));
}

void DesignCommands::on_actionSelect_open_vectors_triggered()
{
    SelectOpenShapes(false);
}

void DesignCommands::on_actionSelect_open_shapes_set_to_scan_triggered()
{
    SelectOpenShapes(true);
}

void DesignCommands::on_actionInvert_Selection_triggered()
{
    const Project* project = host.designProject();
    if (!project || !project->FirstShapeOfCurrentPage()) return;
    // The running tool is cancelled before the unselected shapes are worked out, so the inversion
    // starts from the selection the tool leaves behind.
    host.cancelDesignTool();
    host.setDesignToolMode(SelectionToolMode);
    UndoManager::Instance().Push(new UndoChangeSelection(UnselectedShapes(CurrentPageShapes())));
}

void DesignCommands::FrameSelection()
{
    // Without a project the page list is empty, and FrameRect has only the selection and the work
    // area to go by.
    const QList<Shape*> page = host.designProject() ? CurrentPageShapes() : QList<Shape*>();
    host.frameDesignView(FrameRect(host.designSelection().shapes, page, theApp.workArea));
}
