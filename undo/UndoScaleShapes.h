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
// Parametric shapes that are not sheared or turned off the right angles keep
// their transform and change their own size; a text changes its height when
// the scale is uniform. When every source of a grid array is mirrored the
// array's layout is mirrored with it.
//
// A factor of FLT_MAX or FLT_MIN is a marker: the other factor is then a
// target size along its axis for shapes of zero size there (the marker
// FLT_MAX keeps proportions). Such a shape gets back its last non-zero size
// from the history, or the target; shapes that cannot be sized leave the
// step, and a step left with no shapes is not pushed.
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
    // The shapes the last apply changed; the saved lists run parallel to it.
    QList<Shape*> processed;
    QList<Matrix2> savedTransforms;
    // A resized parametric shape: its half size before; a resized text:
    // (factor used, height before); otherwise the bounds width and height.
    QList<Point2> savedSizes;
    QList<QList<Point2>> savedTabs;
    QByteArray resized;
    QSharedPointer<QMap<ArrayShape*, QSet<Shape*>>> mirroredArrays;
    bool mirrorX = false;
    bool mirrorY = false;
    bool isMirror = false;

private:
    struct ZeroTarget
    {
        float size = 0.0f;
        bool onX = false;
        bool keepProportions = false;
    };
    bool LeftOut(const Shape* shape) const;
    bool PickZeroTarget(ZeroTarget& target) const;
    void ApplyFactors();
    void ApplyZeroSize(const ZeroTarget& target);
    void Record(Shape* shape, const Matrix2& transform, const Point2& size, bool resizedShape);
    void MirrorArrays();
    void ClearSaved();
};
