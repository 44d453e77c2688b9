/*
 * Moves each shape by its own offset and undoes that with the negated offset. No earlier positions
 * are saved, so undo is a relative move that gives the old place only if the shapes are where redo
 * left them.
 */
#include "undo/UndoSetShapePositions.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"

#include <QCoreApplication>

UndoSetShapePositions::UndoSetShapePositions(const QList<Shape*>& shapes, const QList<Point2>& offsets)
    : shapes(shapes)
    , offsets(offsets)
{
    Redo();
}

QString UndoSetShapePositions::DisplayName() const
{
    return QCoreApplication::translate("UndoSetShapePositions", "Set selection positions");
}

void UndoSetShapePositions::Redo()
{
    // A caller that gives fewer offsets than shapes moves only those it gave.
    const qsizetype n = qMin(shapes.size(), offsets.size());
    for (qsizetype i = 0; i < n; ++i)
        shapes.at(i)->Translate(offsets.at(i));
    sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoSetShapePositions::Undo()
{
    // Must match the count in Redo: with five shapes and three offsets, only the first three go
    // back.
    const qsizetype n = qMin(shapes.size(), offsets.size());
    for (qsizetype i = 0; i < n; ++i)
        shapes.at(i)->Translate(Point2(-offsets.at(i).x, -offsets.at(i).y));
    sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
