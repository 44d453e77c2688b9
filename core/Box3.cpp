#include "core/Box3.h"

#include <algorithm>
#include <cmath>

namespace {

void GrowAxis(float& lo, float& size, float v)
{
    const float nlo = std::min(lo, v);
    size = std::max(v, lo + size) - nlo;
    lo = nlo;
}

} // namespace

Box3 Box3::FromCoords(float x1, float y1, float z1, float x2, float y2, float z2)
{
    Box3 b;
    b.x = std::min(x1, x2);
    b.y = std::min(y1, y2);
    b.z = std::min(z1, z2);
    b.width = std::fabs(x2 - x1);
    b.height = std::fabs(y2 - y1);
    b.depth = std::fabs(z2 - z1);
    return b;
}

void Box3::AddPoint(const Point3& p)
{
    if (Contains(p)) return;
    GrowAxis(x, width, p.x);
    GrowAxis(y, height, p.y);
    GrowAxis(z, depth, p.z);
}

std::array<Point3, 8> Box3::Corners() const
{
    const float x1 = x + width, y1 = y + height, z1 = z + depth;
    return { Point3(x, y, z), Point3(x1, y, z), Point3(x1, y1, z), Point3(x, y1, z), Point3(x, y1, z1),
        Point3(x1, y1, z1), Point3(x1, y, z1), Point3(x, y, z1) };
}
