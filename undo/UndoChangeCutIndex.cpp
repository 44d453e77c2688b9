/*
 * Moves shapes to a layer and back, keeping one saved layer index for each leaf shape. Apply sets
 * the current layer and walks the shapes; Change descends into groups and fills or reads
 * savedLayers through a running counter. Undo is correct only if it visits the same leaves in the
 * same order as Redo.
 */
#include "undo/UndoChangeCutIndex.h"

#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeRefCounts.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>

UndoChangeCutIndex::UndoChangeCutIndex(
    int oldLayerIndex, int newLayerIndex, const QList<Shape*>& shapes, bool keepBitmapsAndModels)
    : oldLayerIndex(oldLayerIndex)
    , newLayerIndex(newLayerIndex)
    , keepBitmapsAndModels(keepBitmapsAndModels)
    , shapes(shapes)
{
    Redo();
}

QString UndoChangeCutIndex::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeCutIndex", "Select new cut index");
}

// The counter is shared by the whole walk. A group with two paths followed by a single path uses
// slots 0 and 1 for the members and 2 for the last; the group itself takes none.
void UndoChangeCutIndex::Change(Shape* shape, bool forward, int& counter)
{
    shape->MarkModified();
    if (shape->GetType() == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            Change(static_cast<Shape*>(n), forward, counter);
    } else {
        while (savedLayers.size() <= counter)
            savedLayers.append(0);
        int index = 0;
        if (forward) {
            const Layer* layer = shape->GetLayer();
            // Recorded anew on every redo, so undo returns to the layers found just before it.
            savedLayers[counter] = layer ? layer->index : 0;
            index = newLayerIndex;
        } else {
            index = savedLayers[counter];
        }
        const ShapeType type = shape->GetType();
        if (!(keepBitmapsAndModels && (type == ShapeType::Bitmap || type == ShapeType::Model))) {
            Layer* layer = theApp.GetCutSetting(index);
            shape->SetLayer(layer);
            // The outline a shape draws follows its layer. It is the shape's
            // own and no shape of the page, so it joins no operation.
            if (PathShape* path = shape->GetPath(); path && path != shape) path->SetLayer(layer);
        }
        // Advances for a bitmap or model that was left in place too. For path, bitmap, path the
        // second path thus uses slot 2 in both directions.
        ++counter;
    }
    shape->MarkModified();
}

void UndoChangeCutIndex::Apply(bool forward)
{
    if (UndoSelectionHost* window = UndoSelectionHost::Current())
        window->SetCurrentLayer(forward ? newLayerIndex : oldLayerIndex);
    int counter = 0;
    for (Shape* shape : std::as_const(shapes)) {
        // Skipped shapes use no slot, so the same shapes must be skipped on undo as on redo.
        if (shape->IsLocked() || shape->GetType() == ShapeType::VirtualArray) continue;
        // The counts are released while the shape is still on its old layer and added again once
        // it is on the new one. Any other order would charge the wrong layer.
        ChangeLayerRefCounts(shape, -1);
        Change(shape, forward, counter);
        ChangeLayerRefCounts(shape, 1);
    }
    // With no shapes the step has only switched the current layer, and no project change is
    // announced.
    if (shapes.isEmpty()) return;
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}

void UndoChangeCutIndex::Undo()
{
    Apply(false);
}

void UndoChangeCutIndex::Redo()
{
    Apply(true);
}
