// Read-only questions asked of a path: straightness, gaps, loops by vertex
// value, length, signed area, Bezier controls, painter path and edge sides.
#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "core/LineIntersections.h"
#include "shapes/PathShape.h"

#include "shapes/ShapeContext.h"

#include <cmath>
#include <utility>

namespace {

// Length of a cubic by chords of one fixed step, chosen from the start of the
// curve: halved until the point at the step lies close to the line through
// the start and the previous step point.
double CurveLength(const Point2& P0, const Point2& C0, const Point2& C1, const Point2& P1)
{
    // Bounds the step search: a curve folded back onto its start would
    // otherwise halve without end, and a tiny step would walk forever.
    constexpr int MaxHalvings = 12;
    // When the points at one third and two thirds line up with the start, the step of 1/3 is kept.
    float u = 1.0f / 3.0f;
    Point2 A = BezierPoint(P0, C0, C1, P1, u);
    Point2 B = BezierPoint(P0, C0, C1, P1, 2.0f / 3.0f);
    for (int k = 0; k < MaxHalvings; ++k) {
        const float bx = B.x - P0.x, by = B.y - P0.y;
        // Without a line through two distinct points, measure from the start.
        const float d
            = (bx * bx + by * by) > 0 ? PointLineDistance(A, P0, B) : std::hypot(A.x - P0.x, A.y - P0.y);
        // The negated comparison also ends the search on a NaN distance.
        if (!(d >= 0.001f)) break;
        // The old step point lies at twice the new step, so each halving evaluates one new point:
        // the pair 1/3 and 2/3 becomes 1/6 and 1/3.
        B = A;
        u *= 0.5f;
        A = BezierPoint(P0, C0, C1, P1, u);
    }
    double sum = 0;
    Point2 prev = P0;
    float t = 0;
    while (t < 1.0f) {
        // Clamped so that the last chord ends at the end of the curve.
        t = std::min(1.0f, t + u);
        const Point2 q = BezierPoint(P0, C0, C1, P1, t);
        sum += std::hypot(double(q.x) - prev.x, double(q.y) - prev.y);
        prev = q;
    }
    return sum;
}

} // namespace

// An empty list passes too; GetRectangleCorners checks for four primitives first.
bool PathShape::IsAllLines() const
{
    for (const Prim& p : std::as_const(Prims.list)) {
        if (p.type != Prim::Line) return false;
    }
    return true;
}

// Compares vertex indices, not positions, starting with the joint between the last primitive and
// the first. An open chain of three primitives therefore reports next 0 and prev 2. Both outputs
// are left alone when the result is false.
bool PathShape::FindBreak(int& next, int& prev) const
{
    const QList<Prim>& P = Prims.list;
    const int n = int(P.size());
    for (int i = 0; i < n; ++i) {
        const int before = i == 0 ? n - 1 : i - 1;
        if (P[i].p0 != P[before].p1) {
            next = i;
            prev = before;
            return true;
        }
    }
    return false;
}

// Answers from the cached PathFlag unless it is marked dirty. The walk splits the list into runs
// joined by vertex value; a new run may begin only after the one before has come back to its own
// start, and the last run must close by position.
bool PathShape::IsConnected()
{
    if (!HasFlag(PathFlagDirty)) return HasFlag(PathFlag);
    const QList<Prim>& P = Prims.list;
    if (P.size() < 2) {
        SetFlag(ClosedDirty, true);
        return IsClosed();
    }
    const QList<Vert>& V = Verts.list;
    int runStart = P[0].p0;
    for (qsizetype i = 1; i < P.size(); ++i) {
        if (V[P[i].p0] == V[P[i - 1].p1]) continue;
        if (!(V[P[i - 1].p1] == V[runStart])) return false;
        runStart = P[i].p0;
    }
    const Point2& e = V[P.last().p1].pos;
    const Point2& s = V[runStart].pos;
    const bool connected = e.x == s.x && e.y == s.y;
    SetFlag(PathFlag, connected);
    SetFlag(PathFlagDirty, false);
    return connected;
}

// Measures under m, or under the world transform when m is null. The control points are mapped
// first, so the tolerance in CurveLength applies to the transformed size.
double PathShape::PrimitiveLength(int index, const Matrix2* m) const
{
    const Matrix2 T = m ? *m : GetWorldTransform();
    const Prim& p = Prims.list[index];
    const QList<Vert>& V = Verts.list;
    const Point2 a = T.Map(V[p.p0].pos);
    const Point2 b = T.Map(V[p.p1].pos);
    if (p.type == Prim::Line) return double(std::hypot(b.x - a.x, b.y - a.y));
    return CurveLength(a, T.Map(V[p.p0].c0), T.Map(V[p.p1].c1), b);
}

double PathShape::GetLength(const Matrix2* m) const
{
    // Resolved once here and passed down, so PrimitiveLength does not fetch it for each primitive.
    const Matrix2 T = m ? *m : GetWorldTransform();
    double sum = 0;
    for (qsizetype i = 0; i < Prims.list.size(); ++i)
        sum += PrimitiveLength(int(i), &T);
    return sum;
}

// Sums the cross products of successive points and halves the total. The square (0,0), (1,0),
// (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2, giving 1; walked the other way it gives -1.
float PathShape::SignedArea(const Matrix2* m)
{
    const QList<Prim>& P = Prims.list;
    if (P.size() < 2) return 0;
    const Matrix2 T = m ? *m : GetWorldTransform();
    const QList<Vert>& V = Verts.list;
    const float tol = ShapeContext::OutputTolerance();
    QList<Point2> flat;
    float s = 0;
    for (const Prim& p : P) {
        const Point2 a = T.Map(V[p.p0].pos);
        const Point2 b = T.Map(V[p.p1].pos);
        if (p.type == Prim::Line) {
            s += a.x * b.y - b.x * a.y;
        } else if (p.type == Prim::Bezier) {
            flat.clear();
            FlattenBezier(a, T.Map(V[p.p0].c0), T.Map(V[p.p1].c1), b, tol, flat);
            for (qsizetype k = 1; k < flat.size(); ++k)
                s += flat[k - 1].x * flat[k].y - flat[k].x * flat[k - 1].y;
        }
    }
    // The sum is an area only for a loop, so an open path gets the straight edge back to its
    // start.
    if (!IsClosed()) {
        const Point2 e = T.Map(V[P.last().p1].pos);
        const Point2 st = T.Map(V[P.first().p0].pos);
        s += e.x * st.y - st.x * e.y;
    }
    return s / 2;
}

// Fills out in the path's own coordinates. It stays untouched for a line, and i must be a valid
// index.
bool PathShape::GetBezierControls(int i, Point2 out[4]) const
{
    const Prim& p = Prims.list[i];
    if (p.type != Prim::Bezier) return false;
    const QList<Vert>& V = Verts.list;
    out[0] = V[p.p0].pos;
    out[1] = V[p.p0].c0;
    out[2] = V[p.p1].c1;
    out[3] = V[p.p1].pos;
    return true;
}

QPainterPath PathShape::ToPainterPath() const
{
    QPainterPath out;
    const QList<Vert>& V = Verts.list;
    // No vertex has index -1, so the first primitive drawn starts with a move.
    int current = -1;
    for (const Prim& p : std::as_const(Prims.list)) {
        if (p.type != Prim::Line && p.type != Prim::Bezier) continue;
        if (p.p0 != current) out.moveTo(V[p.p0].pos.x, V[p.p0].pos.y);
        const Point2& e = V[p.p1].pos;
        if (p.type == Prim::Line)
            out.lineTo(e.x, e.y);
        else
            out.cubicTo(V[p.p0].c0.x, V[p.p0].c0.y, V[p.p1].c1.x, V[p.p1].c1.y, e.x, e.y);
        current = p.p1;
    }
    if (!V.isEmpty() && V.first().pos.x == V.last().pos.x && V.first().pos.y == V.last().pos.y)
        out.closeSubpath();
    return out;
}

// Probes a point just off the middle of the chord: for an edge from (0,0) to (10,0),
// InsideTowardPosY tests (5, 0.001). An edge parallel to the shift has no side in that direction
// and gives false, while an open path gives true without a test.
bool PathShape::InsideToward(int i, bool acrossX, float dx, float dy)
{
    if (!IsClosed()) return true;
    const Prim& p = Prims.list[i];
    const Point2& a = Verts.list[p.p0].pos;
    const Point2& b = Verts.list[p.p1].pos;
    if (acrossX ? a.x == b.x : a.y == b.y) return false;
    const Point2 t { (a.x + b.x) * 0.5f + dx, (a.y + b.y) * 0.5f + dy };
    return ContainsPoint(t);
}

bool PathShape::InsideTowardPosY(int i)
{
    return InsideToward(i, true, 0, 0.001f);
}
bool PathShape::InsideTowardPosX(int i)
{
    return InsideToward(i, false, 0.001f, 0);
}
bool PathShape::InsideTowardNegX(int i)
{
    return InsideToward(i, false, -0.001f, 0);
}
bool PathShape::InsideTowardNegY(int i)
{
    return InsideToward(i, true, 0, -0.001f);
}
