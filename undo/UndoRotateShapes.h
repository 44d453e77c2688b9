#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "undo/UndoNode.h"

#include <QList>

class Shape;

// A rotation about a centre. The rotated transforms are recomputed on every
// redo from the transforms the shapes have then.
class UndoRotateShapes : public UndoNode
{
public:
    UndoRotateShapes(const QList<Shape*>& shapes, float angle, const Point2& centre);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    Point2 centre;
    float angle = 0.0f;
    QList<Shape*> shapes;
    QList<Matrix2> savedTransforms;
};
