/*
 * Gathers points from paths or flattened shapes and wraps them in a convex hull. The add calls
 * only fill the point list; ComputeConvexHull works on a sorted copy of it, so more points can be
 * added and the hull computed again.
 */
#include "geometry/ConvexHull.h"

#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QDebug>

#include <algorithm>
#include <memory>

namespace {

// Positive when p lies left of the line from a to b, 0 on it.
float Side(const Point2& a, const Point2& b, const Point2& p)
{
    return (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
}

} // namespace

int CompareHullPoints(const Point2& a, const Point2& b)
{
    if (b.x > a.x) return 1;
    if (a.x > b.x) return -1;
    if (b.y > a.y) return 1;
    if (a.y > b.y) return -1;
    return 0;
}

void AddHullShapePoints(ConvexHull& hull, const Shape* copy)
{
    if (!copy) return;
    if (copy->GetType() == ShapeType::Group) {
        for (const MinNode* n = static_cast<const GroupShape*>(copy)->Children.head; n; n = n->next)
            AddHullShapePoints(hull, static_cast<const Shape*>(n));
        return;
    }
    if (copy->GetType() != ShapeType::Path) {
        qInfo() << "Convex hull found a non-group / non-path shape";
        return;
    }
    for (const Vert& v : static_cast<const PathShape*>(copy)->verts())
        hull.points.append(v.pos);
}

void ConvexHull::clear()
{
    hull.clear();
    points.clear();
}

void ConvexHull::addPath(const PathShape& path)
{
    for (const Vert& v : path.verts())
        points.append(v.pos);
}

void ConvexHull::addShape(Shape* shape, float tolerance)
{
    if (!shape) return;
    // The copy is owned here and deleted on return; only vertex positions are taken from it.
    const std::unique_ptr<Shape> copy(shape->MakeWorldPathCopy(tolerance));
    AddHullShapePoints(*this, copy.get());
}

void ConvexHull::ComputeConvexHull()
{
    hull.clear();
    if (points.isEmpty()) return;

    QList<Point2> p = points;
    std::sort(
        p.begin(), p.end(), [](const Point2& a, const Point2& b) { return CompareHullPoints(a, b) < 0; });
    const qsizetype n = p.size();

    qsizetype minmax = 0;
    while (minmax + 1 < n && p[minmax + 1].x == p[0].x)
        ++minmax;
    // All points share one x, so the hull is a segment there and back, or one point written twice.
    if (minmax == n - 1) {
        hull.append(p[0]);
        if (p[n - 1].y != p[0].y) hull.append(p[n - 1]);
        hull.append(p[0]);
    } else {
        qsizetype maxmin = n - 1;
        while (maxmin > 0 && p[maxmin - 1].x == p[n - 1].x)
            --maxmin;
        const qsizetype maxmax = n - 1;

        hull.append(p[0]);
        // The upper chain runs from p[0] to the topmost point of smallest x. Points on or below
        // that line are skipped, and earlier points that no longer make a strict left turn are
        // removed.
        for (qsizetype i = minmax + 1; i <= maxmin; ++i) {
            if (Side(p[0], p[maxmin], p[i]) >= 0 && i < maxmin) continue;
            while (hull.size() >= 2 && !(Side(hull[hull.size() - 2], hull.last(), p[i]) > 0))
                hull.removeLast();
            hull.append(p[i]);
        }
        if (maxmax != maxmin) hull.append(p[maxmax]);
        // The lower chain may pop only its own points, so the corner just before base stays.
        const qsizetype base = hull.size();
        for (qsizetype i = maxmin - 1; i >= minmax; --i) {
            if (Side(p[maxmax], p[minmax], p[i]) >= 0 && i > minmax) continue;
            while (hull.size() > base && !(Side(hull[hull.size() - 2], hull.last(), p[i]) > 0))
                hull.removeLast();
            hull.append(p[i]);
        }
        // With a single point of largest x, the lower chain has already ended on p[0]. For the
        // unit square minmax is 1, so (1,1) is added here to close the ring.
        if (minmax != 0) hull.append(p[0]);
    }
    for (Point2& q : hull)
        q = transform.Map(q);
}
