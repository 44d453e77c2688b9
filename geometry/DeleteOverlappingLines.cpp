/*
 * Looks for path segments that lie on segments of other shapes and lists them, leaving the shapes
 * as they are. Each shape's path is first copied into world coordinates, so pairs can be compared
 * without mapping points again. A bucket grid then names the neighbours near each shape, and its
 * primitives are tested against theirs until one matches. The copies keep the order of the path's
 * primitives, because the reported indices refer to that order.
 */
#include "geometry/DeleteOverlappingLines.h"

#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "geometry/BucketGrid.h"
#include "geometry/ProgressReporter.h"
#include "shapes/PathShape.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Left squared, so that it can be compared with a squared tolerance without taking a root.
float Dist2(const Point2& a, const Point2& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// One primitive in world coordinates, with the box of its control hull.
struct WorldPrim
{
    int type = Prim::Line;
    Point2 p0 {}, c0 {}, c1 {}, p1 {};
    // For a curve this includes both controls. A cubic stays inside the hull of its four points,
    // so rejecting a pair by its boxes cannot miss a curve that bulges away from its ends.
    Rect2 box {};
    // The curve flattened, filled when a line is first tested against it.
    QList<Point2> flat;
};

struct WorldShape
{
    bool hasPath = false;
    std::vector<WorldPrim> prims;
};

// A shape without a path still yields an entry, which keeps positions in the world list equal to
// positions in the shape list.
WorldShape MakeWorldShape(Shape* shape)
{
    WorldShape out;
    PathShape* path = shape->GetPath();
    if (!path) return out;
    out.hasPath = true;
    const Matrix2 w = shape->GetWorldTransform();
    const QList<Vert>& v = path->verts();
    out.prims.reserve(size_t(path->prims().size()));
    for (const Prim& p : path->prims()) {
        WorldPrim wp;
        wp.type = p.type;
        wp.p0 = w.Map(v[p.p0].pos);
        wp.p1 = w.Map(v[p.p1].pos);
        wp.box = Rect2::FromPoints(wp.p0, wp.p1);
        if (p.type == Prim::Bezier) {
            // The controls are stored with the vertices: c0 comes from the start vertex and c1
            // from the end vertex.
            wp.c0 = w.Map(v[p.p0].c0);
            wp.c1 = w.Map(v[p.p1].c1);
            wp.box.AddPoint(wp.c0);
            wp.box.AddPoint(wp.c1);
        }
        out.prims.push_back(std::move(wp));
    }
    return out;
}

// Where along the polyline p lies nearest (segment index plus the position on
// it) and how far from it.
float NearestOnPolyline(const QList<Point2>& line, const Point2& p, float& position)
{
    // Stays -1 when the polyline has fewer than two points; position is then left as it was and
    // the caller has to reject the result.
    float best = -1;
    for (qsizetype k = 0; k + 1 < line.size(); ++k) {
        float t = 0;
        PointLineDistanceParam(p, line[k], line[k + 1], t);
        // Clamping makes the measured distance one to the segment, not to the endless line through
        // it.
        t = std::clamp(t, 0.0f, 1.0f);
        const float d = std::sqrt(Dist2(p, Point2::Lerp(line[k], line[k + 1], t)));
        if (best < 0 || d < best) {
            best = d;
            // A place a quarter of the way from point 2 to point 3 becomes 2.25. On equal
            // distances the first place found stays.
            position = float(k) + t;
        }
    }
    return best;
}

// Whether the line a-b lies along the curve: both its ends near the curve,
// and the curve between the two places they meet it near the line.
bool LineLiesOnCurve(const Point2& a, const Point2& b, WorldPrim& curve, float tolerance)
{
    // The flat points are kept for later tests of the same curve, which works because one run uses
    // a single tolerance.
    if (curve.flat.isEmpty())
        FlattenBezier(curve.p0, curve.c0, curve.c1, curve.p1, tolerance * 0.5f, curve.flat);
    float sa = 0, sb = 0;
    const float da = NearestOnPolyline(curve.flat, a, sa);
    const float db = NearestOnPolyline(curve.flat, b, sb);
    // Written as a negated condition so that the -1 of an empty search and a NaN distance are both
    // refused.
    if (!(da >= 0 && da < tolerance && db >= 0 && db < tolerance)) return false;
    const float lo = std::min(sa, sb), hi = std::max(sa, sb);
    // Visits the flat points strictly between the two places: for 1.4 and 4.2 these are 2, 3 and
    // 4. When both places fall on one segment there are none, and the nearness of the ends
    // decides.
    for (qsizetype k = qsizetype(std::floor(lo)) + 1; k < curve.flat.size() && float(k) < hi; ++k) {
        if (!(PointSegmentDistance(curve.flat[k], a, b) < tolerance)) return false;
    }
    return true;
}

// Whether primitive h of shape a is reported against primitive i of shape b.
// Matching end points settle the pair: only the earlier shape's copy counts.
bool Overlaps(const WorldPrim& h, WorldPrim& i, int a, int b, float tolerance, float d)
{
    // With a >= b refused, copies in shapes 0, 1 and 2 are reported for 0 and 1, and the one in
    // shape 2 remains.
    if (Dist2(h.p0, i.p0) < d && Dist2(h.p1, i.p1) < d) {
        if (h.type != i.type || a >= b) return false;
        return h.type != Prim::Bezier || (Dist2(h.c0, i.c0) < d && Dist2(h.c1, i.c1) < d);
    }
    // In a reversed copy the controls change places too, so c0 is compared with c1.
    if (Dist2(h.p0, i.p1) < d && Dist2(h.p1, i.p0) < d) {
        if (h.type != i.type || a >= b) return false;
        return h.type != Prim::Bezier || (Dist2(h.c0, i.c1) < d && Dist2(h.c1, i.c0) < d);
    }
    if (h.type != Prim::Line) return false;
    if (i.type == Prim::Bezier) return LineLiesOnCurve(h.p0, h.p1, i, tolerance);
    // Both ends of h must fall within i. Against a line from 0 to 10, one from 2 to 8 gives 0.2
    // and 0.8 and counts; one from 5 to 12 gives 1.2 at its end and does not.
    float t0 = 0, t1 = 0;
    const float d0 = PointLineDistanceParam(h.p0, i.p0, i.p1, t0);
    const float d1 = PointLineDistanceParam(h.p1, i.p0, i.p1, t1);
    return d0 < tolerance && d1 < tolerance && t0 >= 0 && t0 <= 1 && t1 >= 0 && t1 <= 1;
}

} // namespace

void DeleteOverlappingLines(const QList<Shape*>& shapes, QList<OverlapRecord>& result, float tolerance,
    ProgressReporter* progress, int progressFrom, int progressTo)
{
    result.clear();
    const int n = int(shapes.size());
    if (n == 0) return;
    BucketGrid grid;
    grid.verbose = false;
    grid.Build(shapes, BucketGrid::Bounds);
    QHash<Shape*, int> indexOf;
    indexOf.reserve(n);
    std::vector<WorldShape> world;
    world.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        // The grid answers with shape pointers; this leads back to the list position that the
        // order rule in Overlaps needs.
        indexOf.insert(shapes[k], k);
        world.push_back(MakeWorldShape(shapes[k]));
    }

    // End points match only when strictly closer than the tolerance.
    const float d = tolerance * tolerance;
    QSet<Shape*> near;
    std::vector<int> candidates;
    for (int a = 0; a < n; ++a) {
        const WorldShape& mine = world[size_t(a)];
        if (mine.hasPath) {
            Rect2 reach = shapes[a]->GetBounds();
            // Widened so that a neighbour lying just outside the bounds, but within the tolerance,
            // is still found.
            reach.Inflate(tolerance);
            grid.QueryOverlapping(reach, near);
            candidates.clear();
            for (Shape* s : std::as_const(near)) {
                const int b = indexOf.value(s, -1);
                if (b >= 0 && b != a && world[size_t(b)].hasPath) candidates.push_back(b);
            }
            // The grid's sets have no order; the list's order decides.
            std::sort(candidates.begin(), candidates.end());
            OverlapRecord record;
            for (int h = 0; h < int(mine.prims.size()); ++h) {
                const WorldPrim& ph = mine.prims[size_t(h)];
                bool found = false;
                for (int b : candidates) {
                    // Not const, because testing a line against a curve may fill that curve's flat
                    // points.
                    for (WorldPrim& pi : world[size_t(b)].prims) {
                        if (!ph.box.Intersects(pi.box, tolerance)) continue;
                        if (Overlaps(ph, pi, a, b, tolerance, d)) {
                            found = true;
                            break;
                        }
                    }
                    // One match is enough, so an index enters the record at most once.
                    if (found) break;
                }
                if (found) record.primitives.append(h);
            }
            if (!record.primitives.isEmpty()) {
                record.shape = shapes[a];
                result.append(record);
            }
        }
        // Placed outside the path test so that shapes without a path advance the progress too. The
        // product is formed in 64 bits to keep it from overflowing.
        if (progress) progress->SetValue(progressFrom + int(qint64(a) * (progressTo - progressFrom) / n));
    }
}

int CountOverlappingLines(const QList<OverlapRecord>& records)
{
    int count = 0;
    for (const OverlapRecord& r : records)
        count += int(r.primitives.size());
    return count;
}
