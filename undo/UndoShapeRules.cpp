#include "undo/UndoShapeRules.h"

#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Shape.h"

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

} // namespace UndoShapeRules
