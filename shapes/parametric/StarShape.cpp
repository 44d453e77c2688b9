/*
 * Builds stars by stepping round the ellipse and scaling each vertex by RadiusFactor, then bends
 * the edges into Beziers when Bulge is not zero. The dual star reuses all of this and overrides
 * only the vertex count per tip, the radius factor and the handling of one more ratio. Unlike the
 * rectangle and polygon, bounds are taken from the finished outline, because curved edges can
 * reach past the vertices.
 */
#include "shapes/parametric/StarShape.h"

#include "shapes/PathShape.h"

#include <QCoreApplication>
#include <cmath>

void StarShape::CopyStarInto(StarShape* copy, ShapeCopyCallback* callback) const
{
    // Both star classes copy through here. The fields go first because CopySizedInto ends by
    // reporting the copy to the callback; DualStarShape sets Ratio2 earlier for the same reason.
    copy->Ratio = Ratio;
    copy->Bulge = Bulge;
    copy->Points = Points;
    CopySizedInto(copy, callback);
}

Shape* StarShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new StarShape;
    CopyStarInto(copy, callback);
    return copy;
}

Shape* DualStarShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new DualStarShape;
    copy->Ratio2 = Ratio2;
    CopyStarInto(copy, callback);
    return copy;
}

void StarShape::BuildOutline(PathShape& outline)
{
    // Five points make 10 vertices on a plain star and 20 on a dual one. No points leave the
    // outline empty, which BoundsFromOutline handles.
    const int m = VerticesPerPoint() * Points;
    if (m <= 0) return;
    QList<Point2> pts;
    pts.reserve(m);
    for (int i = 0; i < m; ++i) {
        const float a = (TwoPi / float(m)) * float(i);
        const float c = RadiusFactor(i);
        // Vertex 0 is a main tip at (0, -Ry). With 5 points and Ratio 0.4 the step is 36 degrees,
        // so vertex 1 is an inner corner at about (0.24 Rx, -0.32 Ry).
        pts.append(Point2(Rx * c * std::sin(a), -Ry * c * std::cos(a)));
    }
    for (const Point2& q : std::as_const(pts)) {
        Vert v;
        v.pos = q;
        v.c0 = v.c1 = Point2(1, 0);
        outline.AddVert(v);
    }
    const int type = Bulge == 0.0f ? Prim::Line : Prim::Bezier;
    for (int i = 0; i < m; ++i)
        outline.AddPrim(type, i, (i + 1) % m);
    if (type == Prim::Line) return;
    QList<Vert>& V = outline.Verts.list;
    // Even vertices are the tips, lesser ones included. t is perpendicular to the line from the
    // centre and points back against the direction of travel, so c0, at pts - d, leads on to the
    // next vertex.
    for (int j = 0; j < m; j += 2) {
        const Point2 t = Point2(pts[j].y, -pts[j].x).Normalized();
        const float L = (pts[(j + 2) % m] - pts[j]).Length();
        // The handle grows with the distance to the next tip: Bulge 0.5 and a distance of 12 give
        // a length of 3.
        const Point2 d = t * (Bulge * 0.5f * L);
        V[j].c0 = pts[j] - d;
        V[j].c1 = pts[j] + d;
    }
    if (m > 1) {
        // Inner corners aim a third of the way at the facing control of each neighbouring tip, so
        // the tip loop must have finished. The two handles point different ways, which keeps the
        // corner sharp.
        for (int i = 1; i < m; i += 2) {
            V[i].c0 = pts[i] + (V[(i + 1) % m].c1 - pts[i]) * 0.33f;
            V[i].c1 = pts[i] + (V[(i - 1 + m) % m].c0 - pts[i]) * 0.33f;
        }
    }
}

void StarShape::FinishOutline(PathShape& outline)
{
    // The vertices have just been replaced, so both boxes are marked stale before the outline
    // computes them again.
    outline.Flags |= BoundsDirty | HullBoundsDirty;
    outline.Transform = Transform;
    outline.UpdateBounds(outline.Flags);
}

void StarShape::UpdateBounds(int)
{
    BoundsFromOutline();
}

void StarShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    if (!PassesJobFilter(*this, includeNotOutput, includeInactive)) return;
    AddOutlineJobBounds(extra, bounds, have);
}

bool StarShape::OwnPropertyInfo(int id, PropertyInfo& out) const
{
    // Context is virtual, so a dual star looks up these shared names under its own translation
    // context.
    const char* context = Context();
    if (id == 4) {
        out.name = QCoreApplication::translate(context, "Points", "Number of points");
        out.kind = PropertyInfo::Integer;
        out.minimum.i = 3;
        out.maximum.i = 40;
        out.step.i = 1;
        return true;
    }
    if (id != 5 && id != 6) return false;
    out.name = QCoreApplication::translate(context, id == 5 ? "Bulge" : "Ratio");
    out.kind = PropertyInfo::Number;
    out.minimum.f = 0.0f;
    out.maximum.f = 1.0f;
    out.step.f = 0.05f;
    return true;
}

bool StarShape::GetOwnFloat(int id, float& value) const
{
    if (id == 5)
        value = Bulge;
    else if (id == 6)
        value = Ratio;
    else
        return false;
    return true;
}

// Only stores the value; SizedShape::SetFloatProperty notifies once this returns true. The integer
// setter below bypasses that route and notifies itself.
bool StarShape::SetOwnFloat(int id, float value)
{
    if (id == 5)
        Bulge = value;
    else if (id == 6)
        Ratio = value;
    else
        return false;
    return true;
}

bool StarShape::GetIntProperty(int id, int& value) const
{
    if (id != 4) return Shape::GetIntProperty(id, value);
    value = Points;
    return true;
}

bool StarShape::SetIntProperty(int id, int value)
{
    if (id != 4) return Shape::SetIntProperty(id, value);
    Points = value; // the descriptor's range is advice only
    NotifyDependents();
    PropertyChanged();
    return true;
}

bool DualStarShape::OwnPropertyInfo(int id, PropertyInfo& out) const
{
    // Id 7 is the one addition; the other ids keep their meaning from the plain star.
    if (id != 7) return StarShape::OwnPropertyInfo(id, out);
    out.name = QCoreApplication::translate("DualStarShape", "Ratio2");
    out.kind = PropertyInfo::Number;
    out.minimum.f = 0.0f;
    out.maximum.f = 1.0f;
    out.step.f = 0.05f;
    return true;
}

bool DualStarShape::GetOwnFloat(int id, float& value) const
{
    if (id != 7) return StarShape::GetOwnFloat(id, value);
    value = Ratio2;
    return true;
}

bool DualStarShape::SetOwnFloat(int id, float value)
{
    if (id != 7) return StarShape::SetOwnFloat(id, value);
    Ratio2 = value;
    return true;
}
