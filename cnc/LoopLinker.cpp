/*
 * Links a guide path into a tool path with loops that bulge outwards in rings around a centre. The
 * constructor flattens the guide into points with running lengths and indexes the boundary
 * segments; At then turns a distance along the guide into a position. Link draws one loop, tests
 * it against the boundary and calls itself for the next ring. It appends to output and reads the
 * centre, direction and step sizes from members, which must be set before the call.
 */
#include "cnc/LoopLinker.h"

#include "core/CurveFlattening.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>

namespace {

// Each primitive flattened on its own, in world coordinates: runs of points
// that a break between primitives does not join.
template<typename F> void ForEachFlatPrimitive(const PathShape& path, F&& take)
{
    const QList<Vert>& v = path.verts();
    const Matrix2& m = path.Transform;
    QList<Point2> run;
    for (const Prim& prim : path.prims()) {
        // A primitive whose vertex index is out of range is skipped.
        if (prim.p0 < 0 || prim.p1 < 0 || prim.p0 >= v.size() || prim.p1 >= v.size()) continue;
        run.clear();
        const Point2 a = m.Map(v[prim.p0].pos);
        const Point2 b = m.Map(v[prim.p1].pos);
        run.append(a);
        if (prim.type == Prim::Bezier)
            LoopLinker::AppendCurve(run, a, m.Map(v[prim.p0].c0), m.Map(v[prim.p1].c1), b);
        else
            run.append(b);
        // The same list is reused for the next primitive, so the callback must copy what it wants
        // to keep.
        take(run);
    }
}

double Orient(const Point2& a, const Point2& b, const Point2& c)
{
    // Twice the signed area of the triangle, in double to limit rounding: (0,0), (2,0), (0,1)
    // gives 2, and swapping the last two points gives -2.
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// Interiors cross: touching or running along the boundary is allowed.
bool ProperlyCross(const Point2& a, const Point2& b, const Point2& c, const Point2& d)
{
    const double o1 = Orient(a, b, c);
    const double o2 = Orient(a, b, d);
    const double o3 = Orient(c, d, a);
    const double o4 = Orient(c, d, b);
    // Each segment's ends must lie strictly on opposite sides of the other. A segment that ends on
    // the other gives a 0 and does not count.
    return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

void AppendDistinct(QList<Point2>& out, const Point2& p)
{
    // Drops the repeated point where one primitive ends and the next begins.
    if (out.isEmpty() || out.last().x != p.x || out.last().y != p.y) out.append(p);
}

} // namespace

LoopLinker::LoopLinker(const PathShape& guide, const QList<PathShape*>& boundary)
{
    // The guide becomes one polyline, so a gap between its primitives turns into a straight
    // segment. The boundary below keeps its runs apart, so no wall appears across a gap.
    ForEachFlatPrimitive(guide, [this](const QList<Point2>& run) {
        for (const Point2& p : run)
            AppendDistinct(points, p);
    });
    lengths.reserve(points.size());
    float along = 0.0f;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0) along += (points[i] - points[i - 1]).Length();
        // lengths[i] is the distance along the path to points[i]; the values never decrease, which
        // the binary search in At relies on.
        lengths.append(along);
    }
    total = along;

    for (const PathShape* outline : boundary) {
        if (!outline) continue;
        ForEachFlatPrimitive(*outline, [this](const QList<Point2>& run) {
            for (qsizetype i = 1; i < run.size(); ++i) {
                // The id is the index the segment receives in the next line, so the insert must
                // come before the append.
                boundaryIndex.Insert(run[i - 1], run[i], int(boundarySegments.size()));
                boundarySegments.append({ run[i - 1], run[i] });
            }
        });
    }
}

void LoopLinker::AppendCurve(
    QList<Point2>& out, const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3)
{
    QList<Point2> flat;
    FlattenBezier(p0, p1, p2, p3, Flatness, flat);
    // Starts at 1 because the callers' lists already end with the curve's start point.
    for (qsizetype i = 1; i < flat.size(); ++i)
        out.append(flat[i]);
}

LoopLinker::Position LoopLinker::At(float distance) const
{
    Position at;
    if (points.size() < 2) {
        at.point = points.value(0);
        return at;
    }
    // Distances beyond either end stop there and do not wrap round, even on a closed guide.
    distance = std::clamp(distance, 0.0f, total);
    // The segment whose start is the last point not beyond the distance.
    const auto next = std::upper_bound(lengths.cbegin(), lengths.cend(), distance);
    // With lengths 0, 10, 25 and distance 12 the search stops at 25, giving i = 1 and t = 2/15. At
    // distance 25 it gives 2, which the clamp brings back to the last segment, with t = 1.
    int i = int(next - lengths.cbegin()) - 1;
    i = std::clamp(i, 0, int(points.size()) - 2);
    const float length = lengths[i + 1] - lengths[i];
    at.primitive = i;
    at.t = length > 0.0f ? std::clamp((distance - lengths[i]) / length, 0.0f, 1.0f) : 0.0f;
    at.point = Point2::Lerp(points[i], points[i + 1], at.t);
    at.distance = distance;
    return at;
}

// Adds the guide points between the two positions, then the target; the caller must already have
// added the start. From segment 1 to 3 that is points 2 and 3, and on the way back 3 and 2.
void LoopLinker::AppendPathPiece(QList<Point2>& out, const Position& from, const Position& to) const
{
    if (from.distance <= to.distance) {
        for (int i = from.primitive + 1; i <= to.primitive && i < points.size(); ++i)
            AppendDistinct(out, points[i]);
    } else {
        for (int i = from.primitive; i > to.primitive && i >= 0; --i)
            AppendDistinct(out, points[i]);
    }
    AppendDistinct(out, to.point);
}

bool LoopLinker::CrossesBoundary(const QList<Point2>& run) const
{
    QList<int> near;
    for (qsizetype i = 1; i < run.size(); ++i) {
        const Point2& a = run[i - 1];
        const Point2& b = run[i];
        near.clear();
        // The box query narrows the choice; the exact test follows.
        boundaryIndex.Query(Rect2::FromPoints(a, b), near);
        for (int id : std::as_const(near)) {
            const auto& s = boundarySegments[id];
            if (ProperlyCross(a, b, s.first, s.second)) return true;
        }
    }
    return false;
}

// Walks from P to A, cuts the loop over A to B if possible, then handles the next ring in pieces.
// Returns where the tool stands, which is not B, so the caller must go on from the returned
// position.
LoopLinker::Position LoopLinker::Link(
    int level, float radius, const Position& p, const Position& a, const Position& b)
{
    if (!output) return p;
    QList<Point2>& out = *output;
    AppendDistinct(out, p.point);

    const float dir = direction < 0 ? -1.0f : 1.0f;
    const float third = stepDistance / 3.0f;
    const Point2 towards = (a.point + b.point) * 0.5f - centre;
    // A loop needs its apex beyond the path; where this ring does not reach
    // past it there is nothing to cut, though the next rings may.
    if (b.distance != a.distance && towards.LengthSquared() > 0.0f && radius > towards.Length()) {
        // E lies a third of a step before A, F a third after B and G two thirds after B, seen in
        // the cutting direction; near the guide's ends they are clamped.
        const Position e = At(a.distance - dir * third);
        const Position f = At(b.distance + dir * third);
        const Position g = At(f.distance + dir * third);

        const Point2 m = towards.Normalized();
        const Point2 x = centre + m * radius;
        Point2 n(-m.y, m.x);
        // Points n to A's side. With the centre at (0,0), A (-3,4), B (3,4) and radius 5, the apex
        // x is (0,5) and h is 3. The handles at (-1.5,5) and (1.5,5) lie on one line through x, so
        // the two curves join smoothly.
        if ((a.point - x).Dot(n) < 0.0f) n = -n;
        const float h = std::fabs((a.point - x).Dot(n));
        const float h2 = std::fabs((b.point - x).Dot(n));

        QList<Point2> outward { e.point };
        AppendCurve(outward, e.point, a.point, x + n * (h * 0.5f), x);
        AppendCurve(outward, x, x - n * (h2 * 0.5f), b.point, f.point);
        // Gives up this loop and all rings above it, leaving the tool at A.
        if (CrossesBoundary(outward)) {
            // The rings beyond would reach out further still.
            AppendPathPiece(out, p, a);
            return a;
        }
        QList<Point2> back { f.point };
        AppendCurve(back, f.point, g.point, e.point, a.point);
        // If only the return leg is blocked, the loop stays and the tool goes back along the
        // guide.
        if (CrossesBoundary(back)) {
            back = { f.point };
            AppendPathPiece(back, f, a);
        }
        AppendPathPiece(out, p, e);
        // The index of E, which the piece above has just left as the last point; mid(1) then
        // avoids repeating E and F.
        const int first = int(out.size()) - 1;
        out.append(outward.mid(1));
        out.append(back.mid(1));
        if (loops) loops->append(Loop { first, int(out.size()) - 1, level, radius });
    } else {
        AppendPathPiece(out, p, a);
    }
    Position tool = a;
    if (level + 1 >= ringCount || b.distance == a.distance) return tool;

    // The next ring between A and B, its loops at most stepDistance apart.
    const float next = radius + step;
    const Point2 va = a.point - centre;
    const Point2 vb = b.point - centre;
    const float span = next * std::fabs(std::atan2(va.Cross(vb), va.Dot(vb)));
    // With span 10 and stepDistance 4 the division gives 2 pieces of 5, too long, so the next line
    // makes it 3. The tolerance avoids an extra loop for a mere rounding excess. stepDistance must
    // be above 0.
    int count = std::max(1, int(span / stepDistance));
    if (span / float(count) > stepDistance + tolerance) ++count;
    Position from = a;
    for (int i = 1; i <= count; ++i) {
        const Position to
            = i == count ? b : At(a.distance + (b.distance - a.distance) * float(i) / float(count));
        // Each call starts where the previous one left the tool, so the pieces must run in order.
        tool = Link(level + 1, next, tool, from, to);
        from = to;
    }
    return tool;
}
