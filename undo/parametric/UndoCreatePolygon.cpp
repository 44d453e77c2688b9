/*
 * Sets the side count on a new polygon before the shared step orients, places and sizes it, then
 * adds it to the project during construction.
 */
#include "undo/parametric/UndoCreatePolygon.h"

#include "shapes/parametric/PolygonShape.h"

#include <QCoreApplication>

namespace {
PolygonShape* makePolygonShape(int sides)
{
    auto* shape = new PolygonShape;
    shape->Sides = sides;
    return shape;
}
} // namespace

UndoCreatePolygon::UndoCreatePolygon(const Point2& position, const Point2& size, Layer* layer, int sides)
    : UndoCreateShape(makePolygonShape(sides), position, size, layer, true)
{
    Redo();
}

QString UndoCreatePolygon::DisplayName() const
{
    return QCoreApplication::translate("UndoCreatePolygon", "Create Polygon");
}
