/*
 * Builds, grows and samples axis-aligned rectangles stored as a minimum corner plus sizes. The far
 * edges are not stored, so each operation derives them by adding the sizes to the corner.
 */
#include "core/Rect2.h"

#include <algorithm>
#include <cmath>

Rect2 Rect2::FromCoords(float x1, float y1, float x2, float y2)
{
    Rect2 r;
    // The corners may come in any order: x1 = 5 and x2 = 2 give x = 2 and width = 3.
    r.x = std::min(x1, x2);
    r.y = std::min(y1, y2);
    r.width = std::fabs(x2 - x1);
    r.height = std::fabs(y2 - y1);
    return r;
}

void Rect2::AddPoint(const Point2& p)
{
    // Leave the rectangle bit-exact when nothing grows.
    if (Contains(p)) return;
    const float nx = std::min(x, p.x);
    const float ny = std::min(y, p.y);
    // The old far edge needs the old x, so x and y are assigned last. With x = 2, width = 3 and
    // p.x = 7, nx stays 2 and the width becomes 5.
    width = std::max(p.x, x + width) - nx;
    height = std::max(p.y, y + height) - ny;
    x = nx;
    y = ny;
}

Point2 Rect2::Clamp(const Point2& p) const
{
    // std::clamp requires low <= high, so the sizes must not be negative here.
    return Point2(std::clamp(p.x, x, x + width), std::clamp(p.y, y, y + height));
}

Point2 Rect2::AnchorPoint(ALIGN_H h, ALIGN_V v) const
{
    Point2 a(x, y);
    switch (h) {
    case ALIGN_LEFT:
        a.x = x;
        break;
    case ALIGN_HCENTER:
        a.x = x + width / 2;
        break;
    case ALIGN_RIGHT:
        a.x = x + width;
        break;
    }
    switch (v) {
    case ALIGN_TOP:
        // Top is the edge with the largest y, the one Bottom() returns.
        a.y = y + height;
        break;
    case ALIGN_VCENTER:
        a.y = y + height / 2;
        break;
    case ALIGN_BOTTOM:
        a.y = y;
        break;
    }
    return a;
}

std::array<Point2, 4> Rect2::Corners() const
{
    return { Point2(x, y), Point2(x + width, y), Point2(x + width, y + height), Point2(x, y + height) };
}

std::array<DPoint2, 4> Rect2::CornersD() const
{
    // Widened before adding, so the far edges are not rounded to float as in Corners().
    const double x0 = x, y0 = y, x1 = double(x) + width, y1 = double(y) + height;
    return { DPoint2(x0, y0), DPoint2(x1, y0), DPoint2(x1, y1), DPoint2(x0, y1) };
}
