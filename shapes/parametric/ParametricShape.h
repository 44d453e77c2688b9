#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"

#include <QList>

// Second base of the shapes defined by a few numbers (ellipse, rectangle,
// polygon, stars) and of text shapes: the rest of the system reads and writes
// their size and parameters through it without knowing the kind. None of the
// setters runs a change protocol; callers notify afterwards.
class ParametricShape
{
public:
    virtual ~ParametricShape() = default;
    // Half extents: x half width, y half height.
    virtual Point2 GetSize() const = 0;
    virtual void SetSize(const Point2& half) = 0;
    virtual bool CanScaleFreely() const = 0;
    // Every value needed to restore the shape's geometry.
    virtual QList<float> GetParameters() const = 0;
    virtual void SetParameters(const QList<float>& values) = 0;
    virtual bool CanAbsorbScale() const = 0;

    // Folds the scale of m into the half extents and leaves only the rotation
    // (and translation) in m. False, with nothing changed, when the shape
    // refuses, the scale vanishes, m shears, or an unequal scale meets a shape
    // that cannot scale freely or a rotation off the right angles.
    bool AbsorbScale(Matrix2& m);
};
