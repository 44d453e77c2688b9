/*
 * Tests straight moves against a region by combining even-odd containment of a point with
 * crossings of the region's edges. LinkLeavesRegionInset pulls the ends inwards and passes them on
 * to LinkLeavesRegion, which calls SegmentCrossesPath for the paths whose bounds the move touches.
 * Null shapes and shapes without a path are skipped.
 */
#include "cnc/builder/RegionLinks.h"

#include "shapes/PathShape.h"

#include <cmath>

namespace {

// Odd containment over the region's paths; the point on an outline counts as inside.
bool InsideRegion(const Point2& p, const QList<Shape*>& region)
{
    int count = 0;
    for (Shape* s : region) {
        PathShape* path = s ? s->GetPath() : nullptr;
        if (path && path->ContainsPoint(p)) ++count;
    }
    return (count & 1) != 0;
}

} // namespace

bool LinkLeavesRegion(const Point2& a, const Point2& b, const QList<Shape*>& region)
{
    if (a == b) return false;
    if (region.isEmpty()) return true;
    const Point2 mid = (a + b) * 0.5f;
    int count = 0;
    for (Shape* s : region) {
        PathShape* path = s ? s->GetPath() : nullptr;
        if (path && path->ContainsPointRaw(mid)) ++count;
    }
    // Inside an outline and one hole the count is 2, so the point is outside. This catches a move
    // across a notch that meets the boundary only at its ends, which is no crossing.
    if ((count & 1) == 0) return true;
    const Rect2 span = Rect2::FromPoints(a, b);
    for (Shape* s : region) {
        PathShape* path = s ? s->GetPath() : nullptr;
        if (path && path->GetBounds().Intersects(span) && SegmentCrossesPath(a, b, *path)) return true;
    }
    return false;
}

bool LinkLeavesRegionInset(const Point2& a, const Point2& b, const QList<Shape*>& region)
{
    if (a == b) return false;
    // A move from x = 0 to x = 10 is tested from 0.01 to 9.99.
    const Point2 step = (b - a).Normalized() * 0.01f;
    const Point2 a2 = a + step;
    const Point2 b2 = b - step;
    if (!InsideRegion(a2, region) || !InsideRegion(b2, region)) return true;
    return LinkLeavesRegion(a2, b2, region);
}

bool SegmentCrossesPath(const Point2& a, const Point2& b, const PathShape& path)
{
    if (a == b) return false;
    const double ax = a.x, ay = a.y;
    const double dx = double(b.x) - ax, dy = double(b.y) - ay;
    const double minX = std::min(ax, double(b.x)), maxX = std::max(ax, double(b.x));
    const double minY = std::min(ay, double(b.y)), maxY = std::max(ay, double(b.y));
    const QList<Vert>& V = path.verts();
    for (const Prim& prim : path.prims()) {
        const double px = V[prim.p0].pos.x, py = V[prim.p0].pos.y;
        const double qx = V[prim.p1].pos.x, qy = V[prim.p1].pos.y;
        if ((px < minX && qx < minX) || (px > maxX && qx > maxX) || (py < minY && qy < minY)
            || (py > maxY && qy > maxY))
            continue;
        const double den = dx * (qy - py) - dy * (qx - px);
        // Parallel edges, collinear ones included, have no single crossing point.
        if (std::fabs(den) < 1e-10) continue;
        // t and u are the crossing's positions along the move and the edge: (0,0) to (10,0)
        // against an edge from (5,-5) to (5,5) gives den 100 and 0.5 for both.
        const double t = ((px - ax) * (qy - py) - (py - ay) * (qx - px)) / den;
        const double u = (dy * (px - ax) - dx * (py - ay)) / den;
        if (t > 0.0 && t < 1.0 && u > 0.0 && u < 1.0) return true;
    }
    return false;
}
