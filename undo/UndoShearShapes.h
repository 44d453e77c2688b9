#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "undo/UndoNode.h"

#include <QList>

class Shape;

// A shear about a centre; x shear factor first, then y.
class UndoShearShapes : public UndoNode
{
public:
    UndoShearShapes(const QList<Shape*>& shapes, const Point2& shear, const Point2& centre);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    Point2 shear;
    Point2 centre;
    QList<Shape*> shapes;
    QList<Matrix2> savedTransforms;
    QList<QList<Point2>> savedTabs;
};
