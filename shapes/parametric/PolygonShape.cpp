/*
 * Turns a side count and the half extents Rx, Ry into a closed ring of straight edges, with the
 * bounds and the side-count property that go with it. Corner supplies the geometry: the outline,
 * the world bounds and the job bounds each walk it from 0 to Sides - 1. The base class's GetPath
 * calls BuildOutline and then FinishOutline on an emptied outline.
 */
#include "shapes/parametric/PolygonShape.h"

#include "shapes/PathShape.h"

#include <QCoreApplication>
#include <cmath>

Shape* PolygonShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new PolygonShape;
    copy->Sides = Sides;
    CopySizedInto(copy, callback);
    return copy;
}

Point2 PolygonShape::Corner(int i) const
{
    // The half step puts an edge, not a corner, across the +y axis. With Sides 4, corner 0 is at
    // 45 degrees (0.71 Rx, 0.71 Ry) and corner 3 at 315 degrees (-0.71 Rx, 0.71 Ry).
    const float a = (float(i) + 0.5f) * TwoPi / float(Sides);
    return Point2(Rx * std::sin(a), Ry * std::cos(a));
}

void PolygonShape::BuildOutline(PathShape& outline)
{
    for (int i = 0; i < Sides; ++i) {
        Vert v;
        v.pos = Corner(i);
        v.c0 = v.c1 = Point2(1, 0);
        outline.AddVert(v);
    }
    for (int i = 0; i < Sides; ++i)
        outline.AddPrim(Prim::Line, i, (i + 1) % Sides);
}

void PolygonShape::FinishOutline(PathShape& outline)
{
    RefreshBounds();
    outline.Bounds = Bounds;
    outline.SetFlag(BoundsDirty, false);
}

void PolygonShape::UpdateBounds(int)
{
    const Matrix2 W = GetWorldTransform();
    // The centre seeds the box, so it is defined even when Sides is 0; from three sides on the
    // centre lies inside and widens nothing.
    Bounds = Rect2::FromPoint(W.Map(Point2(0, 0)));
    for (int i = 0; i < Sides; ++i)
        Bounds.AddPoint(W.Map(Corner(i)));
    HullBounds = Bounds;
}

void PolygonShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    if (!PassesJobFilter(*this, includeNotOutput, includeInactive)) return;
    const Matrix2 M = Matrix2::Multiply(GetWorldTransform(), extra);
    // Once the caller's box holds something, the centre is left out and the corners alone extend
    // it.
    if (!have) AddBoundsPoint(bounds, have, M.Map(Point2(0, 0)));
    for (int i = 0; i < Sides; ++i)
        AddBoundsPoint(bounds, have, M.Map(Corner(i)));
}

bool PolygonShape::OwnPropertyInfo(int id, PropertyInfo& out) const
{
    if (id != 4) return false;
    out.name = QCoreApplication::translate("PolygonShape", "Sides", "Number of sides");
    out.kind = PropertyInfo::Integer;
    out.minimum.i = 3;
    out.maximum.i = 40;
    out.step.i = 1;
    return true;
}

bool PolygonShape::GetIntProperty(int id, int& value) const
{
    if (id != 4) return Shape::GetIntProperty(id, value);
    value = Sides;
    return true;
}

bool PolygonShape::SetIntProperty(int id, int value)
{
    if (id != 4) return Shape::SetIntProperty(id, value);
    Sides = value; // the descriptor's range is advice only
    NotifyDependents();
    PropertyChanged();
    return true;
}
