#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "undo/UndoNode.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSharedPointer>

class ArrayShape;
class Shape;

// A resize of shapes by two factors about a fixed point, flips included.
// When every source of a grid array is mirrored the array's layout is
// mirrored with it.
class UndoScaleShapes : public UndoNode
{
public:
    UndoScaleShapes(const QList<Shape*>& shapes, const Point2& factors, const Point2& centre);
    UndoScaleShapes(Shape* shape, const Point2& factors);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool IsUniform() const;

    Point2 factors;
    Point2 centre;
    QList<Shape*> shapes;
    QList<Matrix2> savedTransforms;
    QList<Point2> savedSizes;
    QList<QList<Point2>> savedTabs;
    QByteArray resized;
    QSharedPointer<QMap<ArrayShape*, QSet<Shape*>>> mirroredArrays;
    bool mirrorX = false;
    bool mirrorY = false;
    bool isMirror = false;

private:
    bool LeftOut(const Shape* shape) const;
    void MirrorArrays();
};
