#include "undo/UndoMoveShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"
#include "undo/UndoClock.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>
#include <QSet>

UndoMoveShapes::UndoMoveShapes(const QList<Shape*>& shapes, const Point2& offset)
    : shapes(shapes)
    , offset(offset)
    , stamp(CurrentStamp())
{
    Apply(offset);
}

UndoMoveShapes::UndoMoveShapes(Shape* shape, const Point2& offset)
    : UndoMoveShapes(QList<Shape*> { shape }, offset)
{
}

qint32 UndoMoveShapes::CurrentStamp()
{
    return UndoClock::Stamp();
}

QString UndoMoveShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoMoveShapes", "Move selection");
}

void UndoMoveShapes::Apply(const Point2& by)
{
    for (Shape* shape : shapes) {
        if (shape && !UndoShapeRules::IsLeftOut(shape)) shape->Translate(by);
    }
    sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoMoveShapes::Undo()
{
    Apply(Point2(-offset.x, -offset.y));
}

void UndoMoveShapes::Redo()
{
    Apply(offset);
}

qint32 UndoMoveShapes::TypeId() const
{
    return UndoTypeId::MoveShapes;
}

bool UndoMoveShapes::AbsorbPrevious(UndoNode* previous)
{
    if (previous->TypeId() != UndoTypeId::MoveShapes) return false;
    auto* earlier = static_cast<UndoMoveShapes*>(previous);
    if (!UndoClock::FollowsClosely(earlier->stamp, stamp)) return false;
    // A drag moves one set of shapes; order and repeats do not matter.
    if (QSet<Shape*>(shapes.begin(), shapes.end())
        != QSet<Shape*>(earlier->shapes.begin(), earlier->shapes.end()))
        return false;
    offset.x += earlier->offset.x;
    offset.y += earlier->offset.y;
    return true;
}
