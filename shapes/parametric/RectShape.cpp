/*
 * Builds a rectangle's outline with square, rounded or concave corners, chosen by whether
 * CornerRadius is zero, positive or negative, and supplies its bounds, snap points and radius
 * property. The outline is made of four lines, or of four lines alternating with four Beziers.
 * World bounds, job bounds and corner snaps are worked out from the four square corners and do not
 * read the outline.
 */
#include "shapes/parametric/RectShape.h"

#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"

#include <QCoreApplication>
#include <algorithm>
#include <cfloat>
#include <cmath>

Shape* RectShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new RectShape;
    copy->CornerRadius = CornerRadius;
    CopySizedInto(copy, callback);
    return copy;
}

void RectShape::SetSize(const Point2& half)
{
    // The radius follows the change in width, so this must run before Rx is overwritten: radius 2
    // with Rx going from 10 to 20 becomes 4. The absolute value keeps the radius's sign, and a
    // zero Rx is skipped because it would be the divisor.
    if (CornerRadius != 0.0f && Rx != 0.0f) CornerRadius *= std::fabs(half.x / Rx);
    Rx = half.x;
    Ry = half.y;
}

void RectShape::SetParameters(const QList<float>& values)
{
    // A list that is too short changes nothing, so the three values are taken together or not at
    // all.
    if (values.size() < 3) return;
    Rx = values[0];
    Ry = values[1];
    CornerRadius = values[2];
}

bool RectShape::OwnPropertyInfo(int id, PropertyInfo& out) const
{
    if (id != 4) return false;
    out.name = QCoreApplication::translate("RectangleShape", "Corner Radius");
    out.description
        = QCoreApplication::translate("RectangleShape", "Sets the radius for curved corners on a rectangle");
    out.kind = PropertyInfo::Length;
    out.minimum.f = -FLT_MAX;
    out.maximum.f = FLT_MAX;
    out.step.f = 1.0f;
    return true;
}

bool RectShape::GetOwnFloat(int id, float& value) const
{
    if (id != 4) return false;
    value = CornerRadius;
    return true;
}

bool RectShape::SetOwnFloat(int id, float value)
{
    if (id != 4) return false;
    // Never larger than half the shorter side at the moment it is set.
    if (value > 0.0f)
        CornerRadius = std::min({ value, Rx, Ry });
    else if (value < 0.0f)
        CornerRadius = -std::min({ -value, Rx, Ry });
    else
        CornerRadius = 0.0f;
    return true;
}

void RectShape::BuildOutline(PathShape& outline)
{
    if (CornerRadius == 0.0f) {
        const Point2 corners[4] = { { Rx, -Ry }, { -Rx, -Ry }, { -Rx, Ry }, { Rx, Ry } };
        for (const Point2& c : corners) {
            Vert v;
            v.pos = c;
            v.c0 = v.c1 = Point2(1, 0);
            outline.AddVert(v);
        }
        for (int i = 0; i < 4; ++i)
            outline.AddPrim(Prim::Line, i, (i + 1) % 4);
        return;
    }
    // The limit is applied again here because a width or height property edit and SetParameters
    // store new values without fitting the radius to them. CornerRadius itself keeps its stored
    // value.
    const float r = std::min({ std::fabs(CornerRadius), Rx, Ry });
    const Point2 C[4] = { { Rx, -Ry }, { -Rx, -Ry }, { -Rx, Ry }, { Rx, Ry } };
    // Q lists where straight edges meet corner arcs, two points per corner. With Rx 10, Ry 5 and r
    // 2 it starts (8, -5), (-8, -5), (-10, -3), (-10, 3), so an even k begins a line and an odd k
    // begins an arc.
    const Point2 Q[8] = { { Rx - r, -Ry }, { r - Rx, -Ry }, { -Rx, r - Ry }, { -Rx, Ry - r }, { r - Rx, Ry },
        { Rx - r, Ry }, { Rx, Ry - r }, { Rx, r - Ry } };
    const bool convex = CornerRadius > 0.0f;
    for (int k = 0; k < 8; ++k) {
        // The index pairs each point with its own corner: k 1 and 2 give corner 1, k 7 and 0 give
        // corner 0. d points from Q towards that corner with length r * Kappa.
        const Point2 d = (C[((k + 1) / 2) % 4] - Q[k]) * Kappa;
        Vert v;
        v.pos = Q[k];
        if (convex) {
            // An arc leaves its start by c0 and enters its end by c1, so those two controls must
            // point at the corner.
            v.c0 = (k % 2 == 0) ? Q[k] - d : Q[k] + d;
            v.c1 = Q[k] + d;
        } else if (k % 2 == 1) {
            // A concave arc is centred on the corner, so d is turned a quarter turn into the
            // rectangle. In the example above Q[1] (-8, -5) gets its control at about (-8, -3.9),
            // and Q[2] (-10, -3), turned the other way, at about (-8.9, -3).
            v.c0 = v.c1 = Point2(Q[k].x + d.y, Q[k].y - d.x);
        } else {
            v.c0 = v.c1 = Point2(Q[k].x - d.y, Q[k].y + d.x);
        }
        v.flags = convex ? 1 : 0;
        outline.AddVert(v);
    }
    for (int k = 0; k < 8; ++k)
        outline.AddPrim(k % 2 == 0 ? Prim::Line : Prim::Bezier, k, (k + 1) % 8);
}

void RectShape::FinishOutline(PathShape& outline)
{
    RefreshBounds();
    outline.Bounds = Bounds;
    outline.SetFlag(BoundsDirty, false);
}

void RectShape::UpdateBounds(int)
{
    const Matrix2 W = GetWorldTransform();
    // The square corners are used whatever the radius, so a turned rectangle with rounded corners
    // gets a box that can be larger than its curve.
    Bounds = Rect2::FromPoint(W.Map(Point2(-Rx, -Ry)));
    Bounds.AddPoint(W.Map(Point2(Rx, -Ry)));
    Bounds.AddPoint(W.Map(Point2(-Rx, Ry)));
    Bounds.AddPoint(W.Map(Point2(Rx, Ry)));
    HullBounds = Bounds;
}

void RectShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    if (!PassesJobFilter(*this, includeNotOutput, includeInactive)) return;
    const Matrix2 M = Matrix2::Multiply(GetWorldTransform(), extra);
    const Point2 corners[4] = { { -Rx, -Ry }, { Rx, -Ry }, { -Rx, Ry }, { Rx, Ry } };
    for (const Point2& c : corners)
        AddBoundsPoint(bounds, have, M.Map(c));
}

bool RectShape::AddCornerSnaps(const Point2& p, float tolerance, SnapList& list, int modeBits)
{
    const Matrix2 W = GetWorldTransform();
    const Point2 corners[4] = { { -Rx, -Ry }, { Rx, -Ry }, { -Rx, Ry }, { Rx, Ry } };
    // Taken from the extents and not from the outline, so a rounded rectangle still offers its
    // four square corners and true edge middles, not the ends of its arcs.
    const Point2 mids[4] = { { 0, -Ry }, { 0, Ry }, { -Rx, 0 }, { Rx, 0 } };
    bool added = false;
    for (int i = 0; i < 4; ++i) {
        if (!(modeBits & SnapNoVertices))
            added |= AddSnapIfNear(list, p, W.Map(corners[i]), tolerance, SnapPoint::Vertex);
        if (!(modeBits & SnapNoMidpoints))
            added |= AddSnapIfNear(list, p, W.Map(mids[i]), tolerance, SnapPoint::Midpoint);
    }
    return added;
}

void RectShape::AddNearestSnaps(const Point2& p, float tolerance, SnapList& list)
{
    AddCurveNearestSnaps(this, Outline, p, tolerance, list, true);
}
