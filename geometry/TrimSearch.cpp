/*
 * Finds the piece of an outline between the crossings on either side of a picked spot. Find
 * gathers the connected run of primitives round the pick, has CrossingsWithShape fill a table of
 * crossings per primitive, then turns them into sortable keys and takes the nearest below and
 * above the pick. Groups are worked through leaf by leaf, CrossingsOfPrim and CrossingsWithShape
 * calling each other. Intersections are computed on world points. The crossing methods choose a
 * transform by comparing with the path member, so Find sets shape and path before calling them.
 */
#include "geometry/TrimSearch.h"

#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Margin for the box tests that come before the exact ones. Open ends count within the tolerance
// member, by default the same 0.05; with a larger tolerance these tests could drop ends that would
// have counted.
constexpr float BoxMargin = 0.05f;
constexpr float JointTolerance = 4e-4f;

// Needs at least one point, since the box grows from pts[0].
Rect2 BoxOf(const Point2* pts, int n)
{
    Rect2 r = Rect2::FromPoint(pts[0]);
    for (int i = 1; i < n; ++i)
        r.AddPoint(pts[i]);
    return r;
}

// The primitive's points mapped to world: 2 for a line, 4 for a Bezier.
int WorldPrimPoints(const PathShape& p, const Matrix2& w, int i, Point2 out[4])
{
    const Prim& pr = p.prims()[i];
    const Vert& a = p.verts()[pr.p0];
    const Vert& b = p.verts()[pr.p1];
    if (pr.type == Prim::Bezier) {
        out[0] = w.Map(a.pos);
        out[1] = w.Map(a.c0);
        out[2] = w.Map(b.c1);
        out[3] = w.Map(b.pos);
        return 4;
    }
    out[0] = w.Map(a.pos);
    out[1] = w.Map(b.pos);
    return 2;
}

// Kinds whose outline can be picked. Text and groups are refused here but still act as cutters in
// CrossingsWithShape.
bool IsSearchable(ShapeType t)
{
    switch (t) {
    case ShapeType::Path:
    case ShapeType::Ellipse:
    case ShapeType::Rect:
    case ShapeType::Polygon:
    case ShapeType::Star:
    case ShapeType::DualStar:
        return true;
    default:
        return false;
    }
}

// Depth first in child order. Groups themselves are not added, so an empty one contributes
// nothing.
void CollectLeaves(Shape* s, QList<Shape*>& out)
{
    if (s->GetType() != ShapeType::Group) {
        out.append(s);
        return;
    }
    auto* g = static_cast<GroupShape*>(s);
    for (MinNode* n = g->Children.head; n; n = n->next)
        CollectLeaves(static_cast<Shape*>(n), out);
}

} // namespace

Matrix2 PathWorldTransform(Shape* owner, PathShape* path)
{
    // A shape that is its own path already carries the full transform. A generated outline has
    // only its local one, which must be combined with that of the shape it came from.
    if (!owner || owner == path) return path->GetWorldTransform();
    return path->Transform * owner->GetWorldTransform();
}

bool IsZeroLengthPrim(const PathShape& path, int primIndex)
{
    const Prim& p = path.prims()[primIndex];
    return Point2::NearlyEqual(path.verts()[p.p0].pos, path.verts()[p.p1].pos);
}

bool PrimWorldBounds(PathShape* path, const Matrix2& world, int primIndex, Rect2& out)
{
    const int type = path->prims()[primIndex].type;
    if (type != Prim::Line && type != Prim::Bezier) return false;
    Point2 pts[4];
    const int n = WorldPrimPoints(*path, world, primIndex, pts);
    // A Bezier lies within the hull of its four points, so this box may be too large but does not
    // miss part of the curve.
    out = BoxOf(pts, n);
    return true;
}

// Clears only what a search builds up. Cut points, indices and parameters keep their old values,
// so read them only after Find has returned true.
void TrimSearch::Reset()
{
    shape = nullptr;
    path = nullptr;
    run.clear();
    cutters.clear();
}

bool TrimSearch::SpansWholePath() const
{
    // The indices are positions in run, so an endIndex equal to the last primitive's index also
    // means that the run takes in the whole path. The limit 0.999999 matches the value Find puts
    // in place of a parameter of 1.
    return path && startT == 0.0f && endT >= 0.999999f && startIndex == 0
        && endIndex == int(path->prims().size()) - 1;
}

bool TrimSearch::Find(Shape* picked, int primIndex, float t)
{
    Reset();
    if (!picked || !IsSearchable(picked->GetType())) return false;
    PathShape* p = picked->GetPath();
    shape = picked;
    path = p;
    if (!p) return false;
    const QList<Prim>& P = p->prims();
    const QList<Vert>& V = p->verts();
    if (primIndex < 0 || primIndex >= P.size()) return false;

    Rect2 area = picked->GetBounds();
    if (area.width > 0 || area.height > 0) area.Inflate(tolerance);
    // Without the callback only the picked shape is searched, which leaves just the crossings of
    // its outline with itself.
    const QList<Shape*> candidates = shapesInRect ? shapesInRect(area) : QList<Shape*> { picked };

    // The run grows forward, then backward, while neighbours meet in position; their vertex
    // indices need not match. Zero-length primitives are left out, but the walk goes on past them.
    run.append(primIndex);
    for (int i = primIndex; i < P.size() - 1; ++i) {
        if (!(V[P[i + 1].p0].pos == V[P[i].p1].pos)) break;
        if (!IsZeroLengthPrim(*p, i + 1)) run.append(i + 1);
    }
    for (int i = primIndex; i >= 1; --i) {
        if (!(V[P[i - 1].p1].pos == V[P[i].p0].pos)) break;
        if (!IsZeroLengthPrim(*p, i - 1)) run.append(i - 1);
    }
    // The backward walk appended its indices after the forward ones. Sorting puts the run in path
    // order, which the closed test and the first and last lookups below depend on.
    std::sort(run.begin(), run.end());
    closed = V[P[run.first()].p0].pos == V[P[run.last()].p1].pos;

    TrimCrossingTable table;
    for (int i : run)
        table.insert(i, {});
    const Matrix2 W = PathWorldTransform(picked, p);

    // CrossingsWithShape skips a primitive against itself, so a curve that loops over itself is
    // handled here by intersecting its two halves. Both orders are needed because the parameters
    // belong to the first curve passed: a loop may give 0.2 from one call and 0.8 from the other,
    // at the same point.
    const float curveTol = ShapeContext::OutputTolerance() * 0.25f;
    for (int i : run) {
        if (P[i].type != Prim::Bezier) continue;
        Point2 w[4];
        WorldPrimPoints(*p, W, i, w);
        BezierCurve left, right;
        HalveBezier({ w[0], w[1], w[2], w[3] }, left, right);
        QList<Point2> pts;
        QList<float> params;
        IntersectBeziers(left, right, curveTol, pts, params, 0.0f, 0.5f);
        IntersectBeziers(right, left, curveTol, pts, params, 0.5f, 1.0f);
        for (int k = 0; k < pts.size(); ++k) {
            // The halves join at 0.5, which is no crossing.
            if (params[k] == 0.5f) continue;
            table[i].append(TrimCrossing { i, params[k], pts[k], picked });
        }
    }

    int count = 0;
    for (const QList<TrimCrossing>& l : table)
        count += int(l.size());
    for (int i : run) {
        Rect2 box;
        if (!PrimWorldBounds(p, W, i, box)) continue;
        for (Shape* c : candidates)
            count += CrossingsWithShape(c, c, p, i, box, table);
    }
    // shape, path and run stay filled on this return, although no segment was found.
    if (count == 0) return false;

    // A place on the outline is one number, primitive index plus parameter. A pick at 0.5 on
    // primitive 2 is 2.5; with crossings at 1.3, 2.2 and 2.8 the segment runs from 2.2 to 2.8.
    const double v = primIndex + double(t);
    std::map<double, Point2> points;
    QList<double> keys;
    for (int i : run) {
        if (P[i].type != Prim::Line && P[i].type != Prim::Bezier) continue;
        for (const TrimCrossing& c : table.value(i)) {
            // A parameter of exactly 1 would carry the key over to the next primitive: on
            // primitive 2 it would give 3.0, and the floor below would name primitive 3. 2.999999
            // stays on 2.
            const double u = c.t == 1.0 ? 0.999999 : c.t;
            const double key = i + u;
            points[key] = c.point;
            keys.append(key);
            cutters.insert(c.cutter);
        }
    }
    std::sort(keys.begin(), keys.end());
    // B and C left equal to v mean that nothing was found on that side. A crossing exactly at the
    // pick counts for neither.
    double B = v, C = v;
    for (double k : keys) {
        if (k < v)
            B = k;
        else if (k > v) {
            C = k;
            break;
        }
    }
    // run may start after primitive 0 or have gaps where zero-length primitives were skipped, so
    // primitive indices are turned into positions in it.
    pickIndex = int(run.indexOf(int(std::floor(v))));
    if (B != v) {
        startPoint = points[B];
        startIndex = int(run.indexOf(int(std::floor(B))));
    } else if (closed) {
        // Nothing lies before the pick, so on a closed run the search passes the start and takes
        // the last crossing. The end below wraps to the first in the same way.
        B = keys.last();
        startPoint = points[B];
        startIndex = int(run.indexOf(int(std::floor(B))));
    } else {
        startPoint = W.Map(V[P[run.first()].p0].pos);
        startIndex = 0;
    }
    if (C != v) {
        endPoint = points[C];
        endIndex = int(run.indexOf(int(std::floor(C))));
    } else if (closed) {
        C = keys.first();
        endPoint = points[C];
        endIndex = int(run.indexOf(int(std::floor(C))));
    } else {
        endPoint = W.Map(V[P[run.last()].p1].pos);
        endIndex = int(run.size()) - 1;
    }
    // A closed run with a single crossing gets here: with only 1.3 and a pick at 2.5, the end
    // wraps round to 1.3 as well, and one cut bounds no segment.
    if (B == C) {
        qDebug() << "Two identical offsets invalid";
        return false;
    }
    startT = float(std::fmod(B, 1.0));
    endT = float(std::fmod(C, 1.0));
    return true;
}

// Works out the primitive's box for callers that don't have it, then hands on. The owner passes
// through unchanged, so a crossing with a group's leaf is recorded under the group.
int TrimSearch::CrossingsOfPrim(
    Shape* candidate, Shape* owner, PathShape* onPath, int primIndex, TrimCrossingTable& table)
{
    Rect2 box;
    if (!PrimWorldBounds(
            onPath, PathWorldTransform(onPath == path ? shape : nullptr, onPath), primIndex, box)) {
        return 0;
    }
    return CrossingsWithShape(candidate, owner, onPath, primIndex, box, table);
}

// Neighbouring primitives of the picked path touch at their common vertex. Counted as a crossing,
// that joint would end the segment at an ordinary corner. The common vertex is found by index, and
// only a crossing close to it is dismissed.
bool TrimSearch::IsJointCrossing(
    PathShape* candidatePath, int a, int h, const Point2 aEnds[2], const Point2& crossing) const
{
    if (candidatePath != path) return false;
    const Prim& A = path->prims()[a];
    const Prim& H = path->prims()[h];
    Point2 shared;
    if (A.p1 == H.p0)
        shared = aEnds[1];
    else if (H.p1 == A.p0 || H.p0 == A.p0)
        shared = aEnds[0];
    else if (A.p1 == H.p1)
        shared = aEnds[1];
    else
        return false;
    return Point2::IsNear(crossing, shared, JointTolerance);
}

int TrimSearch::CrossingsWithShape(Shape* candidate, Shape* owner, PathShape* onPath, int primIndex,
    const Rect2& primBounds, TrimCrossingTable& table)
{
    if (!primBounds.Intersects(candidate->GetBounds(), BoxMargin)) return 0;
    const Matrix2 WP = PathWorldTransform(onPath == path ? shape : nullptr, onPath);
    Point2 a[4];
    const int an = WorldPrimPoints(*onPath, WP, primIndex, a);
    const bool aBezier = an == 4;
    const Point2 aEnds[2] = { a[0], a[an - 1] };

    PathShape* D = nullptr;
    switch (candidate->GetType()) {
    case ShapeType::Ellipse:
    case ShapeType::Rect:
    case ShapeType::Text:
    case ShapeType::Polygon:
    case ShapeType::Star:
    case ShapeType::DualStar:
    case ShapeType::Path:
        D = candidate->GetPath();
        break;
    case ShapeType::Group: {
        QList<Shape*> leaves;
        CollectLeaves(candidate, leaves);
        int sum = 0;
        for (Shape* leaf : leaves)
            if (leaf != candidate) sum += CrossingsOfPrim(leaf, owner, onPath, primIndex, table);
        return sum;
    }
    default:
        return 0;
    }
    if (!D) return 0;

    const Matrix2 WD = PathWorldTransform(candidate, D);
    const QList<Prim>& DP = D->prims();
    const int n = int(DP.size());
    const bool dClosed = D->IsClosed();
    const float curveTol = ShapeContext::OutputTolerance() * 0.25f;
    QList<TrimCrossing>& out = table[primIndex];
    int count = 0;
    auto record = [&](float t, const Point2& pt) {
        out.append(TrimCrossing { primIndex, t, pt, owner });
        ++count;
    };
    const BezierCurve aCurve { a[0], a[1], a[2], a[3] };

    for (int h = 0; h < n; ++h) {
        // The same primitive would coincide with itself along its whole length.
        if (D == onPath && h == primIndex) continue;
        if (IsZeroLengthPrim(*D, h)) continue;
        if (DP[h].type != Prim::Line && DP[h].type != Prim::Bezier) continue;
        Point2 hp[4];
        const int hn = WorldPrimPoints(*D, WD, h, hp);
        if (!BoxOf(hp, hn).Intersects(primBounds, BoxMargin)) continue;
        const Point2 hs = hp[0], he = hp[hn - 1];

        if (!dClosed) {
            // A path that stops just short of the outline still cuts it. The parameter is that of
            // the nearest place on the primitive, but the point recorded is the open end itself.
            auto openEnd = [&](const Point2& end) {
                float t = 0.0f;
                float d;
                if (aBezier)
                    d = BezierPointDistance(end, a[0], a[1], a[2], a[3], t);
                else
                    d = PointLineDistanceParam(end, a[0], a[1], t);
                if (d < tolerance && t >= 0.0f && t <= 1.0f) record(t, end);
            };
            // An end is free when the neighbour in cyclic order does not use the same vertex.
            if (DP[h].p1 != DP[(h + 1) % n].p0) openEnd(he);
            if (DP[h].p0 != DP[(h - 1 + n) % n].p1) openEnd(hs);
        }

        const bool hLine = hn == 2;
        if (hLine && aBezier) {
            QList<Point2> pts;
            QList<float> params;
            IntersectBezierLine(hs, he, aCurve, pts, params);
            for (int k = 0; k < pts.size(); ++k)
                if (!IsJointCrossing(D, primIndex, h, aEnds, pts[k])) record(params[k], pts[k]);
        } else if (hLine) {
            const Prim& A = onPath->prims()[primIndex];
            const bool share = A.p0 == DP[h].p0 || A.p0 == DP[h].p1 || A.p1 == DP[h].p0 || A.p1 == DP[h].p1;
            // Two straight lines with a common vertex meet only there unless they are parallel,
            // and parallel lines are skipped below anyway.
            if (D == onPath && share) continue;
            const DPoint2 p1(a[0].x, a[0].y), d1(a[1].x - a[0].x, a[1].y - a[0].y);
            const DPoint2 p2(hs.x, hs.y), d2(he.x - hs.x, he.y - hs.y);
            const double den = d1.x * d2.y - d1.y * d2.x;
            if (den == 0.0) continue;
            // Solves p1 + ta * d1 = p2 + th * d2. For (0,0) to (10,0) against (4,-2) to (4,2), den
            // is 40, ta 0.4 and th 0.5, which gives the point (4,0).
            const double ta = ((p2.x - p1.x) * d2.y - (p2.y - p1.y) * d2.x) / den;
            const double th = ((p2.x - p1.x) * d1.y - (p2.y - p1.y) * d1.x) / den;
            const double hLen = std::hypot(d2.x, d2.y);
            const double ext = !dClosed && hLen > 0 ? tolerance / hLen : 0.0;
            double lo = 0.0, hi = 1.0;
            if (h == 0)
                lo = -ext;
            else if (h == n - 1)
                hi = 1.0 + ext;
            if (th < lo || th > hi || ta < 0.0 || ta > 1.0) continue;
            record(float(ta), Point2(float(p1.x + d1.x * ta), float(p1.y + d1.y * ta)));
        } else if (aBezier) {
            QList<Point2> pts;
            QList<float> params;
            IntersectBeziers(aCurve, { hp[0], hp[1], hp[2], hp[3] }, curveTol, pts, params);
            for (int k = 0; k < pts.size(); ++k)
                if (!IsJointCrossing(D, primIndex, h, aEnds, pts[k])) record(params[k], pts[k]);
        } else {
            QList<Point2> pts;
            QList<float> params;
            IntersectBezierLine(a[0], a[1], { hp[0], hp[1], hp[2], hp[3] }, pts, params);
            // The parameters returned belong to the Bezier, here the cutter, so the one on the
            // picked line is worked out again from the point.
            for (const Point2& pt : pts) {
                float t = 0.0f;
                PointLineDistanceParam(pt, a[0], a[1], t);
                if (t < 0.0f || t > 1.0f) continue;
                if (!IsJointCrossing(D, primIndex, h, aEnds, pt)) record(t, pt);
            }
        }
    }
    return count;
}
