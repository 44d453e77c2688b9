#include "core/DMatrix2.h"

#include <cmath>

DMatrix2 DMatrix2::Inverted() const
{
    double det = m11 * m22 - m21 * m12;
    if (std::fabs(det) < 1e-10) det = det < 0.0 ? -1e-10 : 1e-10;
    return DMatrix2(m22 / det, -m12 / det, -m21 / det, m11 / det, (dy * m21 - dx * m22) / det,
        (dx * m12 - dy * m11) / det);
}
