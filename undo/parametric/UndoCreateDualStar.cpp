/*
 * Creates a dual star from its tool's values and leaves the rest of the step to UndoCreateShape.
 */
#include "undo/parametric/UndoCreateDualStar.h"

#include "shapes/parametric/StarShape.h"

#include <QCoreApplication>

namespace {
DualStarShape* makeDualStarShape(int points, float ratio, float ratio2, float bulge)
{
    // The base constructor takes a finished shape, so the values are set here, within the
    // initializer list, before it runs.
    auto* shape = new DualStarShape;
    shape->Points = points;
    shape->Ratio = ratio;
    shape->Ratio2 = ratio2;
    shape->Bulge = bulge;
    return shape;
}
} // namespace

UndoCreateDualStar::UndoCreateDualStar(const Point2& position, const Point2& size, Layer* layer, int points,
    float ratio, float ratio2, float bulge)
    : UndoCreateShape(makeDualStarShape(points, ratio, ratio2, bulge), position, size, layer, true)
{
    Redo();
}

QString UndoCreateDualStar::DisplayName() const
{
    return QCoreApplication::translate("UndoCreateDualStar", "Create Star");
}
