/*
 * Gives a new rectangle its corner radius before the shared step places and sizes it, unflipped,
 * then adds it to the project during construction.
 */
#include "undo/parametric/UndoCreateRect.h"

#include "shapes/parametric/RectShape.h"

#include <QCoreApplication>

namespace {
RectShape* makeRectShape(float cornerRadius)
{
    auto* shape = new RectShape;
    shape->CornerRadius = cornerRadius;
    return shape;
}
} // namespace

UndoCreateRect::UndoCreateRect(const Point2& position, const Point2& size, Layer* layer, float cornerRadius)
    : UndoCreateShape(makeRectShape(cornerRadius), position, size, layer, false)
{
    Redo();
}

QString UndoCreateRect::DisplayName() const
{
    return QCoreApplication::translate("UndoCreateRect", "Create Rect");
}
