#include "shapes/parametric/ParametricShape.h"

#include <cmath>

bool ParametricShape::AbsorbScale(Matrix2& m)
{
    if (!CanAbsorbScale()) return false;
    float rotation = 0.0f, shear = 0.0f;
    Point2 translation, scale;
    m.Decompose(rotation, translation, scale, shear);
    constexpr float halfPi = 1.5707964f;
    if (scale.Length() < 1e-9f || std::fabs(shear) >= 1e-5f) return false;
    // Distance to the nearest multiple: an angle a hair below a right angle counts as one.
    const float quarter = std::remainder(rotation, halfPi);
    if (std::fabs(scale.x - scale.y) >= 1e-4f && (!CanScaleFreely() || std::fabs(quarter) >= 1e-5f))
        return false;
    const Point2 half = GetSize();
    SetSize(Point2(std::fabs(scale.x) * half.x, std::fabs(scale.y) * half.y));
    const bool sideways = std::fabs(std::remainder(rotation + halfPi, 3.1415927f)) < 1e-5f;
    const float l = sideways ? std::fabs(scale.y) : std::fabs(scale.x);
    const float h = sideways ? std::fabs(scale.x) : std::fabs(scale.y);
    // Columns: at a quarter turn the x column carries the y scale.
    m.m11 /= l;
    m.m21 /= l;
    m.m12 /= h;
    m.m22 /= h;
    return true;
}
