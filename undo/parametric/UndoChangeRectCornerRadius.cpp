/*
 * Sets a rectangle's corner radius and merges with an earlier step on the same rectangle. Each
 * change goes through Apply, which writes the radius before announcing it.
 */
#include "undo/parametric/UndoChangeRectCornerRadius.h"

#include "shapes/parametric/RectShape.h"
#include "undo/parametric/ParametricStepRules.h"

#include <QCoreApplication>

UndoChangeRectCornerRadius::UndoChangeRectCornerRadius(RectShape* rect, float radius)
    : rect(rect)
    , oldRadius(rect->CornerRadius)
    , newRadius(radius)
{
    Apply(newRadius);
}

QString UndoChangeRectCornerRadius::DisplayName() const
{
    // The name follows the new value, so going from 3 to 0 reads as clearing even after it is
    // undone.
    return newRadius != 0.0f
        ? QCoreApplication::translate("UndoChangeRectCornerRadius", "Set corner radius")
        : QCoreApplication::translate("UndoChangeRectCornerRadius", "Clear corner radius");
}

qint32 UndoChangeRectCornerRadius::TypeId() const
{
    return UndoTypeId::ChangeRectCornerRadius;
}

void UndoChangeRectCornerRadius::Apply(float radius)
{
    rect->CornerRadius = radius;
    ParametricStepRules::Changed(*rect);
}

void UndoChangeRectCornerRadius::Undo()
{
    Apply(oldRadius);
}

void UndoChangeRectCornerRadius::Redo()
{
    Apply(newRadius);
}

bool UndoChangeRectCornerRadius::AbsorbPrevious(UndoNode* previous)
{
    if (previous->TypeId() != UndoTypeId::ChangeRectCornerRadius) return false;
    auto* earlier = static_cast<UndoChangeRectCornerRadius*>(previous);
    if (earlier->rect != rect) return false;
    // The merged step keeps its own newRadius: 0 to 2 followed by 2 to 5 undoes straight to 0.
    oldRadius = earlier->oldRadius;
    return true;
}
