/*
 * Handles an ellipse in two forms: the true curve, sampled with sine and cosine for bounds and job
 * bounds, and an outline of four Beziers for hull bounds and nearest-point snaps. Both are
 * computed about the local origin and mapped to world coordinates as the last step. Vertex and
 * midpoint snaps come straight from the radii and need no outline. Updating the hull bounds asks
 * for the path, whereas nearest snaps take the outline as it stands and add nothing if there is
 * none.
 */
#include "shapes/parametric/EllipseShape.h"

#include "core/BezierMath.h"
#include "core/GeometryMeasures.h"
#include "shapes/PathShape.h"

#include <cmath>

namespace {

// The exact curve, sampled for bounds so that they never depend on the
// Bezier approximation.
template<typename F> void ForEachEllipseSample(float rx, float ry, F&& f)
{
    constexpr float step = 0.012271847f; // pi / 256
    // Covers a quarter turn and mirrors each sample into the other three quadrants. The end steps
    // land on the axes, so an unrotated ellipse gets its full extent; otherwise a half extent of
    // 100 comes out short by less than 0.002.
    for (int i = 0; i <= 128; ++i) {
        const float a = float(i) * step;
        const float s = std::sin(a), c = std::cos(a);
        f(Point2(rx * s, ry * c));
        f(Point2(-rx * s, ry * c));
        f(Point2(rx * s, -ry * c));
        f(Point2(-rx * s, -ry * c));
    }
}

} // namespace

void AddCurveNearestSnaps(
    Shape* shape, PathShape* outline, const Point2& p, float tolerance, SnapList& list, bool withLines)
{
    if (!outline || outline->prims().isEmpty()) return;
    const Matrix2 W = shape->GetWorldTransform();
    const QList<Vert>& V = outline->verts();
    const QList<Prim>& P = outline->prims();
    for (qsizetype j = 0; j < P.size(); ++j) {
        const Vert& a = V[P[j].p0];
        const Vert& b = V[P[j].p1];
        float t = 0.0f;
        SnapPoint s;
        if (P[j].type == Prim::Bezier) {
            // Points are mapped before measuring, so tolerance is a world distance. The curve
            // leaves a through its c0 and reaches b through its c1.
            const Point2 p0 = W.Map(a.pos), c0 = W.Map(a.c0), c1 = W.Map(b.c1), p1 = W.Map(b.pos);
            const float d = BezierPointDistance(p, p0, c0, c1, p1, t);
            // Negated as a whole so that a NaN in t or d is rejected too.
            if (!(t >= 0.0f && t <= 1.0f && d < tolerance)) continue;
            s.pos = BezierPoint(p0, c0, c1, p1, t);
        } else {
            if (!withLines) continue;
            const Point2 p0 = W.Map(a.pos), p1 = W.Map(b.pos);
            const float d = PointLineDistanceParam(p, p0, p1, t);
            if (!(t >= 0.0f && t <= 1.0f && d < tolerance)) continue;
            s.pos = Point2::Lerp(p0, p1, t);
        }
        s.kind = SnapPoint::Nearest;
        s.index = int(j);
        s.shape = shape;
        list.append(s);
    }
}

bool EllipseShape::IsCircle() const
{
    float rotation = 0, shear = 0;
    Point2 translation, scale;
    Transform.Decompose(rotation, translation, scale, shear);
    // Absolute scales let a mirrored circle count. Radii and scales are compared separately: radii
    // 5 and 10 under scales 2 and 1 don't qualify.
    return std::fabs(Rx - Ry) <= 1e-5f && std::fabs(std::fabs(scale.x) - std::fabs(scale.y)) <= 1e-5f
        && shear == 0.0f;
}

Shape* EllipseShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new EllipseShape;
    CopySizedInto(copy, callback);
    return copy;
}

void EllipseShape::BuildOutline(PathShape& outline)
{
    float r = 0.0f, sx = 0.0f, sy = 0.0f;
    // The outline is a circle of radius r squeezed per axis: radii 4 and 2 give r = 4, sx = 1, sy
    // = 0.5. Dividing by whichever radius isn't zero keeps a flat ellipse finite, and two zero
    // radii put all points at the origin.
    if (Rx != 0.0f) {
        r = Rx;
        sx = 1.0f;
        sy = Ry / Rx;
    } else if (Ry != 0.0f) {
        r = Ry;
        sx = Rx / Ry;
        sy = 1.0f;
    }
    const Point2 base[4] = { { r, 0 }, { 0, -r }, { -r, 0 }, { 0, r } };
    for (const Point2& q : base) {
        Vert v;
        v.pos = Point2(q.x * sx, q.y * sy);
        // The handles lie along the tangent: at (r, 0), c0 points towards the next corner (0, -r)
        // and c1 back towards (0, r).
        v.c0 = Point2((q.x + Kappa * q.y) * sx, (q.y - Kappa * q.x) * sy);
        v.c1 = Point2((q.x - Kappa * q.y) * sx, (q.y + Kappa * q.x) * sy);
        v.flags = 1;
        outline.AddVert(v);
    }
    for (int i = 0; i < 4; ++i)
        outline.AddPrim(Prim::Bezier, i, (i + 1) % 4);
}

void EllipseShape::UpdateBounds(int)
{
    const Matrix2 W = GetWorldTransform();
    if (HasFlag(BoundsDirty)) {
        // The centre lies inside the ellipse, so starting from it never enlarges the box.
        Bounds = Rect2::FromPoint(W.Map(Point2(0, 0)));
        ForEachEllipseSample(Rx, Ry, [&](const Point2& q) { Bounds.AddPoint(W.Map(q)); });
    }
    if (HasFlag(HullBoundsDirty)) {
        PathShape* path = GetPath();
        HullBounds = Rect2::FromPoint(W.Map(Point2(0, 0)));
        // A Bezier stays within the hull of its end and control points, so including the handles
        // encloses the outline without sampling it.
        for (const Vert& v : path->verts()) {
            HullBounds.AddPoint(W.Map(v.pos));
            HullBounds.AddPoint(W.Map(v.c0));
            HullBounds.AddPoint(W.Map(v.c1));
        }
    }
}

void EllipseShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    if (!PassesJobFilter(*this, includeNotOutput, includeInactive)) return;
    const Matrix2 M = Matrix2::Multiply(GetWorldTransform(), extra);
    // Seeds with the centre only when no earlier shape has started the bounds.
    if (!have) AddBoundsPoint(bounds, have, M.Map(Point2(0, 0)));
    ForEachEllipseSample(Rx, Ry, [&](const Point2& q) { AddBoundsPoint(bounds, have, M.Map(q)); });
}

bool EllipseShape::AddCornerSnaps(const Point2& p, float tolerance, SnapList& list, int modeBits)
{
    const Matrix2 W = GetWorldTransform();
    bool added = false;
    if (!(modeBits & SnapNoVertices)) {
        const Point2 axis[4] = { { 0, -Ry }, { 0, Ry }, { -Rx, 0 }, { Rx, 0 } };
        for (const Point2& q : axis)
            added |= AddSnapIfNear(list, p, W.Map(q), tolerance, SnapPoint::Vertex);
    }
    if (!(modeBits & SnapNoMidpoints)) {
        // The cosine of 45 degrees gives the middle of each quarter arc by angle parameter: radii
        // 10 and 5 put one at about (7.07, 3.54).
        const float c = std::cos(0.7853982f);
        const Point2 diag[4]
            = { { -c * Rx, -c * Ry }, { -c * Rx, c * Ry }, { c * Rx, c * Ry }, { c * Rx, -c * Ry } };
        for (const Point2& q : diag)
            added |= AddSnapIfNear(list, p, W.Map(q), tolerance, SnapPoint::Midpoint);
    }
    return added;
}

void EllipseShape::AddNearestSnaps(const Point2& p, float tolerance, SnapList& list)
{
    AddCurveNearestSnaps(this, Outline, p, tolerance, list, false);
}
