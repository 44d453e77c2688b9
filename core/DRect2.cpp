#include "core/DRect2.h"

#include <algorithm>
#include <cmath>

DRect2 DRect2::FromPoints(const DPoint2& a, const DPoint2& b)
{
    DRect2 r;
    r.x = std::min(a.x, b.x);
    r.y = std::min(a.y, b.y);
    r.width = std::fabs(b.x - a.x);
    r.height = std::fabs(b.y - a.y);
    return r;
}

void DRect2::AddPoint(const DPoint2& p)
{
    if (Contains(p)) return;
    const double nx = std::min(x, p.x);
    const double ny = std::min(y, p.y);
    width = std::max(p.x, x + width) - nx;
    height = std::max(p.y, y + height) - ny;
    x = nx;
    y = ny;
}
