#pragma once

#include "core/Point2.h"
#include "undo/UndoNode.h"

#include <QList>

class Shape;

// Each shape moved by its own offset (offset i for shape i).
class UndoSetShapePositions : public UndoNode
{
public:
    UndoSetShapePositions(const QList<Shape*>& shapes, const QList<Point2>& offsets);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    QList<Shape*> shapes;
    QList<Point2> offsets;
};
