#include "undo/UndoShapeRules.h"

#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Shape.h"
#include "undo/UndoShapeHost.h"

namespace UndoShapeRules {

bool IsLeftOut(const Shape* shape)
{
    if (shape->IsLocked()) return true;
    return shape->GetType() == ShapeType::Text && shape->HasFlag(Shape::UsesShape);
}

QList<Point2> TabSnapshot(Shape* shape)
{
    return shape->GetTabs(false);
}

void RestoreTabs(Shape* shape, const QList<Point2>& snapshot)
{
    const bool on = shape->HasFlag(Shape::ManualTabMode) ? shape->HasFlag(Shape::ManualTabsSet)
                                                         : shape->HasFlag(Shape::AutoTabsSet);
    if (!on || shape->GetTabs(false).isEmpty()) return;
    shape->SetTabs(snapshot, true);
}

Shape* Outermost(Shape* shape)
{
    while (shape->Parent)
        shape = shape->Parent;
    return shape;
}

void MarkCopiesDirty(ArrayShape* array)
{
    for (Shape* source : array->Sources) {
        source->OwnerArray = array;
        source->InvalidateAll();
    }
}

bool CanUseShape(const Shape* shape)
{
    return shape && (shape->GetType() == ShapeType::Text || shape->GetType() == ShapeType::Bitmap);
}

Shape* UserOf(const Shape* shape)
{
    return shape->HasFlag(Shape::IsUsedBy) ? shape->UsedBy : nullptr;
}

Shape* UsedShapeOf(const Shape* shape)
{
    return CanUseShape(shape) && shape->HasFlag(Shape::UsesShape) ? shape->LinkedShape() : nullptr;
}

void Link(Shape* user, Shape* used)
{
    user->SetLinkedShape(used);
    user->SetFlag(Shape::UsesShape, true);
    used->UsedBy = user;
    used->SetFlag(Shape::IsUsedBy, true);
    if (UndoShapeHost* project = UndoShapeHost::Current()) project->LinkShapes(user, used);
}

void Unlink(Shape* user, Shape* used)
{
    user->SetLinkedShape(nullptr);
    user->SetFlag(Shape::UsesShape, false);
    used->UsedBy = nullptr;
    used->SetFlag(Shape::IsUsedBy, false);
    if (UndoShapeHost* project = UndoShapeHost::Current()) project->UnlinkShape(user);
}

} // namespace UndoShapeRules
