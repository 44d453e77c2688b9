/*
 * Records the links, operations and selection of a shape leaving the project, and later deletes
 * shapes whose records are dropped. Capture must run while the links still stand, because Unlink
 * and Relink work purely from the user and partner stored there.
 */
#include "undo/DeletedShapeRecord.h"

#include "core/CutRegistry.h"
#include "shapes/ArrayShape.h"
#include "shapes/Shape.h"
#include "undo/UndoShapeRules.h"

void DeletedShapeRecord::Capture(Shape* deleted, const CutRegistry* registry)
{
    shape = deleted;
    if (registry) operations = registry->CutsOf(deleted, false);
    selected = deleted->IsSelected();
    user = UndoShapeRules::UserOf(deleted);
    // With user set to null, Unlink and Relink skip that side.
    if (!UndoShapeRules::CanUseShape(user)) user = nullptr;
    partner = UndoShapeRules::UsedShapeOf(deleted);
    CaptureArrayMembership(deleted, registry);
}

void DeletedShapeRecord::Unlink()
{
    if (user) {
        UndoShapeRules::Unlink(user, shape);
        user->Rebuild();
    }
    if (partner) UndoShapeRules::Unlink(shape, partner);
}

void DeletedShapeRecord::Relink()
{
    if (user) {
        UndoShapeRules::Link(user, shape);
        user->InvalidateAll();
        user->Rebuild();
    }
    if (partner) {
        UndoShapeRules::Link(shape, partner);
        shape->InvalidateAll();
    }
}

void DeletedShapeRecord::AssignOperations(CutRegistry* registry) const
{
    if (!registry) return;
    for (CutSetting* op : operations)
        registry->AssignShape(shape, op);
}

void DeletedShapeRecord::AddDoomed(QSet<Shape*>& doomed) const
{
    doomed.insert(shape);
    // The set absorbs an array that is added by several records.
    if (arrayRemoved) doomed.insert(array);
}

void DeleteShapesOnce(const QSet<Shape*>& doomed)
{
    for (Shape* shape : doomed) {
        if (shape->GetType() != ShapeType::VirtualArray) continue;
        // Sources that outlive the array must not keep a pointer to it. This loop reads the
        // sources, so deletion waits until the end.
        for (Shape* source : static_cast<ArrayShape*>(shape)->Sources) {
            if (source->OwnerArray == shape) source->OwnerArray = nullptr;
        }
    }
    // Catches shapes that still point to a doomed array but are no longer listed in its Sources.
    // The set has no fixed order, so an array may be destroyed before such a shape.
    for (Shape* shape : doomed) {
        if (shape->OwnerArray && doomed.contains(shape->OwnerArray)) shape->OwnerArray = nullptr;
    }
    qDeleteAll(doomed);
}
