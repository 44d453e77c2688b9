/*
 * Sets point count, ratio and bulge on a new star before the shared step orients, places and sizes
 * it, then adds it to the project during construction.
 */
#include "undo/parametric/UndoCreateStar.h"

#include "shapes/parametric/StarShape.h"

#include <QCoreApplication>

namespace {
StarShape* makeStarShape(int points, float ratio, float bulge)
{
    auto* shape = new StarShape;
    shape->Points = points;
    shape->Ratio = ratio;
    shape->Bulge = bulge;
    return shape;
}
} // namespace

UndoCreateStar::UndoCreateStar(
    const Point2& position, const Point2& size, Layer* layer, int points, float ratio, float bulge)
    : UndoCreateShape(makeStarShape(points, ratio, bulge), position, size, layer, true)
{
    Redo();
}

QString UndoCreateStar::DisplayName() const
{
    return QCoreApplication::translate("UndoCreateStar", "Create Star");
}
