// The move of the selection to a clicked layer of the palette.

#include "mainwindow/design/DesignCommands.h"

#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/LayerPalette.h"
#include "shapes/Shape.h"
#include "undo/UndoChangeCutIndex.h"
#include "undo/UndoManager.h"

#include <algorithm>

namespace {

// Walks depth first and appends only shapes that are not groups. A group holding two paths and a
// nested group with one more yields three leaves, and an empty group yields none.
void CollectLeaves(Shape* shape, QList<Shape*>& out)
{
    if (shape->GetType() != ShapeType::Group) {
        out.append(shape);
        return;
    }
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        CollectLeaves(static_cast<Shape*>(n), out);
}

// The tab mode decides which flag counts: a shape in manual mode that carries only AutoTabsSet has
// no tabs here. The flag alone is not enough either, as the tab list must also hold something.
bool HasTabs(Shape* shape)
{
    const bool manual = shape->HasFlag(Shape::ManualTabMode);
    return shape->HasFlag(manual ? Shape::ManualTabsSet : Shape::AutoTabsSet)
        && !shape->GetTabs(false).isEmpty();
}

} // namespace

void DesignCommands::AssignSelectionToLayer(int index)
{
    if (palette.Guarded()) return;
    if (index < 0 || index >= theApp.layers.size()) return;
    Layer* target = theApp.layers.at(index);
    QList<Shape*> candidates;
    // Locked shapes drop out before the checks, so a locked bitmap does not stop the others from
    // moving.
    for (Shape* shape : std::as_const(selection.shapes))
        if (shape && !shape->IsLocked()) candidates.append(shape);

    const bool toolLayer = index >= FirstToolLayer || (target && target->type == 2);
    if (toolLayer) {
        const QString title = tr("Switch to Tool layer");
        bool asked = false;
        // One unsuitable shape refuses the whole move, since each return comes before the push.
        // Every refusal also restores the palette's checks, because the click was not carried out.
        for (Shape* shape : std::as_const(candidates)) {
            if (theApp.cutRegistry && !theApp.cutRegistry->CutsOf(shape).isEmpty()) {
                ShowCritical(title,
                    tr("One of the selected shapes is assigned to an Operation and cannot be "
                       "added to a Tool layer."),
                    false, false, host.designDialogParent());
                palette.RestoreChecks(index);
                return;
            }
            if (shape->GetType() == ShapeType::Bitmap) {
                palette.RestoreChecks(index);
                return;
            }
            // One yes covers all tabbed shapes. The loop still runs on, because later shapes must
            // pass the operation and bitmap tests above.
            if (asked) continue;
            QList<Shape*> leaves;
            CollectLeaves(shape, leaves);
            const bool tabs = std::any_of(leaves.begin(), leaves.end(), HasTabs);
            if (!tabs) continue;
            if (!ShowWarning(title,
                    tr("You have manually placed tabs on the selected shapes and switching to a "
                       "Tool layer will cause those tabs to be lost. Are you sure?"),
                    true, false, host.designDialogParent())) {
                palette.RestoreChecks(index);
                return;
            }
            asked = true;
        }
    }
    // Reached for ordinary layers without any question. The step gets both the current and the new
    // index, and it is pushed even when no candidate is left.
    UndoManager::Instance().Push(
        new UndoChangeCutIndex(theApp.currentLayerIndex, index, candidates, target && target->type == 2));
}
