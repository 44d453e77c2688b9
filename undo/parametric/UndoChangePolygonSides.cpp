/*
 * Sets a polygon's side count and merges with an earlier step on the same polygon. The
 * constructor, Undo and Redo share Apply, which stores the value before reporting the change.
 */
#include "undo/parametric/UndoChangePolygonSides.h"

#include "shapes/parametric/PolygonShape.h"
#include "undo/parametric/ParametricStepRules.h"

#include <QCoreApplication>

UndoChangePolygonSides::UndoChangePolygonSides(PolygonShape* polygon, int sides)
    : polygon(polygon)
    , oldSides(polygon->Sides)
    , newSides(sides)
{
    Apply(newSides);
}

QString UndoChangePolygonSides::DisplayName() const
{
    return QCoreApplication::translate("UndoChangePolygonSides", "Set polygon sides");
}

qint32 UndoChangePolygonSides::TypeId() const
{
    return UndoTypeId::ChangePolygonSides;
}

void UndoChangePolygonSides::Apply(int sides)
{
    polygon->Sides = sides;
    ParametricStepRules::Changed(*polygon);
}

void UndoChangePolygonSides::Undo()
{
    Apply(oldSides);
}

void UndoChangePolygonSides::Redo()
{
    Apply(newSides);
}

bool UndoChangePolygonSides::AbsorbPrevious(UndoNode* previous)
{
    // The type has to be checked before the static_cast below, which does no check itself.
    if (previous->TypeId() != UndoTypeId::ChangePolygonSides) return false;
    auto* earlier = static_cast<UndoChangePolygonSides*>(previous);
    // Only a drag of the same polygon's handle is one change.
    if (earlier->polygon != polygon) return false;
    // Taking over the earlier start value lets one undo span both: 5 to 6 and then 6 to 7 becomes
    // 5 to 7.
    oldSides = earlier->oldSides;
    return true;
}
