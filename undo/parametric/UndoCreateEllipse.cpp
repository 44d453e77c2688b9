/*
 * Hands a new ellipse to the shared creation step without a device flip, then adds it to the
 * project straight from construction.
 */
#include "undo/parametric/UndoCreateEllipse.h"

#include "shapes/parametric/EllipseShape.h"

#include <QCoreApplication>

UndoCreateEllipse::UndoCreateEllipse(const Point2& position, const Point2& size, Layer* layer)
    : UndoCreateShape(new EllipseShape, position, size, layer, false)
{
    Redo();
}

QString UndoCreateEllipse::DisplayName() const
{
    return QCoreApplication::translate("UndoCreateEllipse", "Create Ellipse");
}
