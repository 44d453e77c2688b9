// Whether a point or another path lies inside a path, in world coordinates:
// even-odd ray crossings towards +x on the outline flattened to segments; a
// point on the outline counts as inside.
#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "core/LineIntersections.h"
#include "shapes/PathShape.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float ContainmentFlatness = 0.1f;

struct RayCount
{
    int crossings = 0;
    int onOutline = 0;
};

void ApplyRay(const Point2& p, const Point2& a, const Point2& b, RayCount& count)
{
    if ((p.y > a.y && p.y > b.y) || (a.y > p.y && b.y > p.y) || (p.x > a.x && p.x > b.x)) return;
    if (a.y == b.y) {
        if (std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x)) ++count.onOutline;
        return;
    }
    // An end at the ray's height counts only as the segment's upper end.
    if ((a.y == p.y && b.y > p.y) || (b.y == p.y && a.y > p.y)) return;
    if (a.x > p.x && b.x > p.x) {
        ++count.crossings;
        return;
    }
    const float x = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
    if (std::fabs(x - p.x) < 1e-7f)
        ++count.onOutline;
    else if (x >= p.x)
        ++count.crossings;
}

// The variant the corner shortcut counts with.
void ApplyCornerRay(const Point2& p, const Point2& a, const Point2& b, int& crossings)
{
    if ((p.y > a.y && p.y > b.y) || (a.y > p.y && b.y > p.y) || (p.x > a.x && p.x > b.x)) return;
    if (a.y == b.y) {
        if ((p.x > std::min(a.x, b.x) && p.x < std::max(a.x, b.x)) || p.x == a.x) ++crossings;
        return;
    }
    if ((a.y == p.y && b.y > p.y) || (b.y == p.y && a.y > p.y)) return;
    if (a.x > p.x && b.x > p.x) {
        ++crossings;
        return;
    }
    const float x = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
    if (std::fabs(x - p.x) >= 1e-7f && x >= p.x) ++crossings;
}

// Calls f(a, b) for every segment of the path's outline near the height py,
// in world coordinates; Beziers wholly above or below the ray are skipped
// before they are flattened.
template<typename F>
void ForEachSegment(
    const QList<Prim>& P, const QList<Vert>& V, const Matrix2& W, float py, QList<Point2>& scratch, F&& f)
{
    for (const Prim& pr : P) {
        if (pr.type == Prim::Line) {
            f(W.Map(V[pr.p0].pos), W.Map(V[pr.p1].pos));
        } else if (pr.type == Prim::Bezier) {
            const Point2 q[4]
                = { W.Map(V[pr.p0].pos), W.Map(V[pr.p0].c0), W.Map(V[pr.p1].c1), W.Map(V[pr.p1].pos) };
            if ((q[0].y < py && q[1].y < py && q[2].y < py && q[3].y < py)
                || (q[0].y > py && q[1].y > py && q[2].y > py && q[3].y > py))
                continue;
            scratch.clear();
            FlattenBezier(q[0], q[1], q[2], q[3], ContainmentFlatness, scratch);
            for (qsizetype k = 1; k < scratch.size(); ++k)
                f(scratch[k - 1], scratch[k]);
        }
    }
}

// One closed run of lines that turns one way through exactly one full turn:
// a convex polygon, for which four corners inside mean the box is inside.
bool IsConvexPolygon(PathShape& path)
{
    const QList<Prim>& P = path.Prims.list;
    const QList<Vert>& V = path.Verts.list;
    const int n = int(P.size());
    if (n < 3 || !path.IsAllLines() || !path.IsClosed()) return false;
    for (int i = 1; i < n; ++i) {
        if (P[i].p0 != P[i - 1].p1) return false; // more than one run: holes or islands
    }
    int sign = 0;
    double turning = 0;
    for (int i = 0; i < n; ++i) {
        const Point2& a = V[P[i].p0].pos;
        const Point2& b = V[P[i].p1].pos;
        const Point2& c = V[P[(i + 1) % n].p1].pos;
        const double ux = double(b.x) - a.x, uy = double(b.y) - a.y;
        const double vx = double(c.x) - b.x, vy = double(c.y) - b.y;
        const double cross = ux * vy - uy * vx;
        if (cross != 0) {
            const int s = cross > 0 ? 1 : -1;
            if (sign != 0 && s != sign) return false;
            sign = s;
        }
        turning += std::atan2(cross, ux * vx + uy * vy);
    }
    return sign != 0 && std::fabs(std::fabs(turning) - 2 * std::numbers::pi) < 1e-3;
}

struct WorldPrim
{
    int type;
    BezierCurve q; // start, first control, second control, end
    Rect2 box;
};

std::vector<WorldPrim> WorldPrims(const PathShape& path, const Matrix2& W)
{
    const QList<Vert>& V = path.Verts.list;
    std::vector<WorldPrim> out;
    out.reserve(size_t(path.Prims.list.size()));
    for (const Prim& pr : path.Prims.list) {
        if (pr.type != Prim::Line && pr.type != Prim::Bezier) continue;
        WorldPrim w { pr.type,
            { W.Map(V[pr.p0].pos), W.Map(V[pr.p0].c0), W.Map(V[pr.p1].c1), W.Map(V[pr.p1].pos) }, {} };
        w.box = Rect2::FromPoints(w.q[0], w.q[3]);
        if (pr.type == Prim::Bezier) {
            w.box.AddPoint(w.q[1]);
            w.box.AddPoint(w.q[2]);
        }
        out.push_back(w);
    }
    return out;
}

float Dist2(const Point2& a, const Point2& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

bool PathShape::ContainsPoint(const Point2& p, bool* onOutline)
{
    if (onOutline) *onOutline = false;
    RefreshBounds();
    if (!Bounds.Contains(p)) return false;
    const Matrix2 W = GetWorldTransform();
    RayCount count;
    QList<Point2> scratch;
    ForEachSegment(Prims.list, Verts.list, W, p.y, scratch,
        [&](const Point2& a, const Point2& b) { ApplyRay(p, a, b, count); });
    if (onOutline) *onOutline = count.onOutline != 0;
    return count.onOutline != 0 || (count.crossings & 1) != 0;
}

bool PathShape::ContainsShape(PathShape& other)
{
    RefreshBounds();
    other.RefreshBounds();
    if (!Bounds.ContainsRect(other.Bounds)) return false;
    const Matrix2 Wo = other.GetWorldTransform();
    const Matrix2 W = GetWorldTransform();
    const QList<Prim>& P = Prims.list;
    const QList<Vert>& V = Verts.list;
    QList<Point2> scratch;

    // Four corners of the other's box inside the container prove containment
    // only for a convex container; anything else takes the full test.
    if (V.size() > 8 && other.Verts.list.size() > 12 && !P.isEmpty() && IsConvexPolygon(*this)) {
        bool allOdd = true;
        const auto corners = other.Bounds.Corners();
        for (const Point2& c : corners) {
            int crossings = 0;
            ForEachSegment(P, V, W, c.y, scratch,
                [&](const Point2& a, const Point2& b) { ApplyCornerRay(c, a, b, crossings); });
            if ((crossings & 1) == 0) {
                allOdd = false;
                break;
            }
        }
        if (allOdd) return true;
    }

    // A container without primitives has no inside.
    if (P.isEmpty()) return false;
    const bool open = P.first().p0 != P.last().p1;
    const Point2 closeA = W.Map(V[P.last().p1].pos);
    const Point2 closeB = W.Map(V[P.first().p0].pos);
    for (const Vert& v : other.Verts.list) {
        const Point2 q = Wo.Map(v.pos);
        RayCount count;
        ForEachSegment(
            P, V, W, q.y, scratch, [&](const Point2& a, const Point2& b) { ApplyRay(q, a, b, count); });
        if (open) ApplyRay(q, closeA, closeB, count);
        if (count.onOutline == 0 && (count.crossings & 1) == 0) return false;
    }

    const std::vector<WorldPrim> mine = WorldPrims(*this, W);
    const std::vector<WorldPrim> theirs = WorldPrims(other, Wo);
    QList<Point2> points;
    QList<float> params;
    for (const WorldPrim& a : mine) {
        for (const WorldPrim& b : theirs) {
            if (!a.box.Intersects(b.box)) continue;
            points.clear();
            params.clear();
            if (a.type == Prim::Line && b.type == Prim::Line) {
                Point2 x {};
                if (SegmentIntersection(a.q[0], a.q[3], b.q[0], b.q[3], x) && Dist2(x, a.q[0]) > 1e-6f
                    && Dist2(x, a.q[3]) > 1e-6f)
                    return false;
            } else if (a.type == Prim::Line) {
                if (SegmentCrossesBezier(a.q[0], a.q[3], b.q, points, params)) return false;
            } else if (b.type == Prim::Line) {
                if (SegmentCrossesBezier(b.q[0], b.q[3], a.q, points, params)) return false;
            } else if (IntersectBeziers(b.q, a.q, 0.01f, points, params, 0.0f, 1.0f)) {
                return false;
            }
        }
    }
    return true;
}
