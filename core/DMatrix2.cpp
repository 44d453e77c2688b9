#include "core/DMatrix2.h"

#include "core/FloatRounding.h"
#include "core/Matrix2.h"

#include <cmath>

DMatrix2 DMatrix2::Inverted() const
{
    double det = m11 * m22 - m21 * m12;
    if (std::fabs(det) < 1e-10) det = det < 0.0 ? -1e-10 : 1e-10;
    return DMatrix2(m22 / det, -m12 / det, -m21 / det, m11 / det, (dy * m21 - dx * m22) / det,
        (dx * m12 - dy * m11) / det);
}

DMatrix2 DMatrix2::Of(const Matrix2& m)
{
    return DMatrix2(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
}

Matrix2 DMatrix2::ToFloats() const
{
    const auto f = [](double v) { return float(RoundToFloat(v)); };
    return Matrix2(f(m11), f(m12), f(m21), f(m22), f(dx), f(dy));
}
