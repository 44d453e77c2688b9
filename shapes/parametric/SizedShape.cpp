/*
 * Holds what the sized shapes share: a lazily rebuilt outline, the width and height properties,
 * copying, and snapping. GetPath is the centre of it: when OutlineDirty is set it empties the
 * outline, lets the subclass fill it through BuildOutline and finish it through FinishOutline.
 * Bounds, job bounds and the default snap routines read the outline through GetPath, so they see
 * the rebuilt one. Property ids below 2 go to Shape, 2 and 3 are handled here, and higher ones go
 * to the subclass hooks.
 */
#include "shapes/parametric/SizedShape.h"

#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"

#include <QCoreApplication>
#include <cfloat>

bool AddSnapIfNear(
    SnapList& list, const Point2& p, const Point2& q, float tolerance, int kind, int index, Shape* shape)
{
    // Comparing squares avoids a root. The limit is exclusive: a point exactly at the tolerance is
    // refused, and a tolerance of 0 accepts nothing.
    if ((q - p).LengthSquared() >= tolerance * tolerance) return false;
    SnapPoint s;
    s.pos = q;
    s.kind = kind;
    s.index = index;
    s.shape = shape;
    list.append(s);
    return true;
}

SizedShape::~SizedShape()
{
    delete Outline;
}

PathShape* SizedShape::GetPath()
{
    // With the flag clear the stored pointer is returned as it is, null included, which is why the
    // callers in this class test the result.
    if (!HasFlag(OutlineDirty)) return Outline;
    if (!Outline) {
        // Transform and layer are given at creation; later rebuilds reuse the object, and
        // NotifyDependents brings its transform up to date.
        Outline = new PathShape;
        Outline->Transform = Transform;
        Outline->SetLayer(layer);
    }
    Outline->Prims.Replace({});
    Outline->Verts.Replace({});
    BuildOutline(*Outline);
    Outline->CutOrder = CutOrder;
    Outline->PowerScale = PowerScale;
    Outline->SetFlag(OutlineDirty, false);
    Outline->Flags |= ClosedDirty;
    // Cleared before FinishOutline, so that a bounds routine reached from there can call GetPath
    // and receive the finished vertices instead of starting another rebuild.
    SetFlag(OutlineDirty, false);
    FinishOutline(*Outline);
    return Outline;
}

void SizedShape::NotifyDependents()
{
    if (Outline) Outline->Transform = Transform;
    Shape::NotifyDependents();
}

void SizedShape::SetSize(const Point2& half)
{
    Rx = half.x;
    Ry = half.y;
}

void SizedShape::SetParameters(const QList<float>& values)
{
    if (values.size() < 2) return;
    Rx = values[0];
    Ry = values[1];
}

bool SizedShape::GetPropertyInfo(int id, PropertyInfo& out) const
{
    if (id < 2) return Shape::GetPropertyInfo(id, out);
    // Resets whatever the caller passed in, so a subclass needs to fill only the fields that
    // matter for its property.
    out = PropertyInfo {};
    out.id = id;
    if (id == 2 || id == 3) {
        out.name = QCoreApplication::translate(Context(), id == 2 ? "Width" : "Height");
        out.kind = PropertyInfo::Length;
        out.minimum.f = 0.0f;
        out.maximum.f = FLT_MAX;
        out.step.f = 1.0f;
        return true;
    }
    return OwnPropertyInfo(id, out);
}

bool SizedShape::GetFloatProperty(int id, float& value) const
{
    if (id < 2) return Shape::GetFloatProperty(id, value);
    // Properties speak of full width and height while the fields hold halves: an Rx of 15 reads as
    // 30, and writing 30 stores 15.
    if (id == 2)
        value = 2.0f * Rx;
    else if (id == 3)
        value = 2.0f * Ry;
    else
        return GetOwnFloat(id, value);
    return true;
}

bool SizedShape::SetFloatProperty(int id, float value)
{
    if (id < 2) return Shape::SetFloatProperty(id, value);
    if (id == 2)
        Rx = value * 0.5f;
    else if (id == 3)
        Ry = value * 0.5f;
    else if (!SetOwnFloat(id, value))
        return false;
    // Reached only after a value was stored; an id that the subclass refuses has returned already,
    // without any notification.
    NotifyDependents();
    PropertyChanged();
    return true;
}

// Subclasses set their own fields before calling this, because the callback at the end must see a
// complete copy.
void SizedShape::CopySizedInto(SizedShape* copy, ShapeCopyCallback* callback) const
{
    copy->CopyBaseFrom(*this);
    copy->Rx = Rx;
    copy->Ry = Ry;
    // The outline is cloned without the callback, so the caller hears of the shape but not of its
    // private outline. The copy owns its clone and deletes it itself.
    if (Outline) copy->Outline = static_cast<PathShape*>(Outline->Clone(nullptr));
    if (callback) callback->ShapeCopied(copy, const_cast<SizedShape*>(this));
}

void SizedShape::AddOutlineJobBounds(const Matrix2& extra, Rect2& bounds, bool& have)
{
    PathShape* path = GetPath();
    if (!path) return;
    // The outline has no parent to supply outer transforms, so it is given the full world
    // transform for this computation.
    path->Transform = GetWorldTransform();
    path->AddGeometryJobBounds(extra, bounds, have);
}

void SizedShape::BoundsFromOutline()
{
    PathShape* path = GetPath();
    if (!path) return;
    path->Transform = GetWorldTransform();
    path->UpdateBounds(path->Flags);
    path->Flags &= uint16_t(~(BoundsDirty | HullBoundsDirty));
    // An outline without vertices, such as a star with 0 points, gets a box collapsed onto the
    // shape's origin.
    if (path->verts().isEmpty())
        path->Bounds = path->HullBounds = Rect2::FromPoint(path->Transform.Map(Point2()));
    Bounds = path->Bounds;
    HullBounds = path->HullBounds;
}

bool SizedShape::AddCornerSnaps(const Point2& p, float tolerance, SnapList& list, int modeBits)
{
    PathShape* path = GetPath();
    if (!path) return true; // no outline: only the centre is offered
    const Matrix2 W = GetWorldTransform();
    const QList<Vert>& V = path->verts();
    bool added = false;
    for (qsizetype i = 0; i < V.size(); ++i) {
        if (!(modeBits & SnapNoVertices))
            added |= AddSnapIfNear(list, p, W.Map(V[i].pos), tolerance, SnapPoint::Vertex);
        if (!(modeBits & SnapNoMidpoints)) {
            // The modulo joins the last vertex to the first. This is the middle of the straight
            // chord, also where the edge itself is a curve.
            const Point2 mid = Point2::Lerp(V[i].pos, V[(i + 1) % V.size()].pos, 0.5f);
            added |= AddSnapIfNear(list, p, W.Map(mid), tolerance, SnapPoint::Midpoint);
        }
    }
    return added;
}

void SizedShape::AddNearestSnaps(const Point2& p, float tolerance, SnapList& list)
{
    PathShape* path = GetPath();
    if (!path) return;
    const Matrix2 W = GetWorldTransform();
    const QList<Vert>& V = path->verts();
    const QList<Prim>& P = path->prims();
    for (qsizetype j = 0; j < P.size(); ++j) {
        const Point2 a = W.Map(V[P[j].p0].pos);
        const Point2 b = W.Map(V[P[j].p1].pos);
        float t = 0.0f;
        const float d = PointLineDistanceParam(p, a, b, t);
        // t is the position along the segment from a to b; outside 0 to 1 the nearest point of the
        // line lies beyond the edge's ends and is dropped.
        if (t >= 0.0f && t <= 1.0f && d < tolerance) {
            SnapPoint s;
            s.pos = Point2::Lerp(a, b, t);
            s.kind = SnapPoint::Nearest;
            s.index = int(j);
            s.shape = this;
            list.append(s);
        }
    }
}

void SizedShape::CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits)
{
    if (IsLocked() && (modeBits & SnapSkipLocked)) return;
    // The quick rejection below reads Bounds, so they must be brought up to date first. The box is
    // widened by the tolerance to keep points just outside the shape.
    RefreshBounds();
    if (p.x < Bounds.x - tolerance || p.y < Bounds.y - tolerance || p.x > Bounds.Right() + tolerance
        || p.y > Bounds.Bottom() + tolerance)
        return;
    const Matrix2 W = GetWorldTransform();
    if (!(modeBits & SnapNoCentre)) AddSnapIfNear(list, p, W.Map(Point2(0, 0)), tolerance, SnapPoint::Centre);
    // A hit on a corner or midpoint suppresses the nearest-point search, so the exact points win;
    // a hit on the centre does not.
    if (AddCornerSnaps(p, tolerance, list, modeBits)) return;
    if (!(modeBits & SnapNoNearest)) AddNearestSnaps(p, tolerance, list);
}
