#include "shapes/PathShape.h"
#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "core/LineIntersections.h"

#include "shapes/JobBounds.h"
#include "shapes/PathBounds.h"
#include "shapes/ShapeContext.h"
#include "shapes/SnapPoint.h"
#include "shapes/VertList.h"
#include <utility>

PathShape::PathShape()
{
    TreeFlags &= 0xF0;
}

PathShape::~PathShape()
{
    Verts.Release();
    Prims.Release();
}

int PathShape::AddVert(const Vert& v)
{
    Verts.list.append(v);
    return int(Verts.list.size()) - 1;
}

int PathShape::AddVert(const Point2& p)
{
    Vert v;
    v.pos = p;
    v.c0 = p;
    v.c1 = p;
    return AddVert(v);
}

void PathShape::AddPrim(int type, int p0, int p1)
{
    Prims.list.append(Prim { type, p0, p1 });
}

bool PathShape::IsClosed()
{
    if (!HasFlag(ClosedDirty)) return HasFlag(Closed);
    const QList<Prim>& P = Prims.list;
    bool closed = false;
    if (P.size() < 2) {
        if (P.size() == 1 && P[0].type == Prim::Bezier) {
            const Point2& a = Verts.list[P[0].p0].pos;
            const Point2& b = Verts.list[P[0].p1].pos;
            closed = a.x == b.x && a.y == b.y;
        }
        SetFlag(Closed, closed);
        SetFlag(PathFlag, closed);
        SetFlag(ClosedDirty | PathFlagDirty, false);
        return closed;
    }
    int runStart = P[0].p0;
    closed = true;
    for (qsizetype i = 1; i < P.size(); ++i) {
        if (P[i].p0 != P[i - 1].p1) {
            if (P[i - 1].p1 != runStart) {
                closed = false;
                break;
            }
            runStart = P[i].p0;
        }
    }
    if (closed) closed = P.last().p1 == runStart;
    SetFlag(Closed, closed);
    SetFlag(ClosedDirty, false);
    if (closed) {
        SetFlag(PathFlag, true);
        SetFlag(PathFlagDirty, false);
    }
    return closed;
}

Shape* PathShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new PathShape;
    copy->Prims = Prims;
    copy->Verts = Verts;
    copy->StartV = StartV;
    copy->Direction = Direction;
    copy->CopyBaseFrom(*this);
    copy->TreeFlags = uint8_t((copy->TreeFlags & ~0x19) | (TreeFlags & 0x19));
    copy->ScratchValue = ScratchValue;
    copy->TreeIndex = TreeIndex;
    if (callback) callback->ShapeCopied(copy, const_cast<PathShape*>(this));
    return copy;
}

void PathShape::UpdateBounds(int)
{
    const Matrix2 M = GetWorldTransform();
    const QList<Vert>& V = Verts.list;
    const Point2 seed = V.isEmpty() ? Point2 { 0, 0 } : M.Map(V[0].pos);
    Bounds = Rect2::FromPoints(seed, seed);
    HullBounds = Bounds;
    const float tol = ShapeContext::OutputTolerance();
    QList<Point2> flat;
    for (const Prim& p : std::as_const(Prims.list))
        GrowPathBounds(Bounds, &HullBounds, M, p.type, V[p.p0], V[p.p1], tol, flat);
}

void PathShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    if (!PassesJobFilter(*this, includeNotOutput, includeInactive)) return;
    AddGeometryJobBounds(extra, bounds, have);
}

void PathShape::AddGeometryJobBounds(const Matrix2& extra, Rect2& bounds, bool& have)
{
    const Matrix2 T = Matrix2::Multiply(GetWorldTransform(), extra);
    const QList<Vert>& V = Verts.list;
    const float tol = ShapeContext::OutputTolerance();
    QList<Point2> flat;
    for (const Prim& p : std::as_const(Prims.list)) {
        if (p.type != Prim::Line && p.type != Prim::Bezier) continue;
        const Point2 a = T.Map(V[p.p0].pos);
        const Point2 b = T.Map(V[p.p1].pos);
        if (have) {
            bounds.AddPoint(a);
            bounds.AddPoint(b);
        } else {
            bounds = Rect2::FromPoints(a, b);
            have = true;
        }
        if (p.type != Prim::Bezier) continue;
        const Point2 c0 = T.Map(V[p.p0].c0);
        const Point2 c1 = T.Map(V[p.p1].c1);
        if (bounds.Contains(c0) && bounds.Contains(c1)) continue;
        flat.clear();
        FlattenBezier(a, c0, c1, b, tol, flat);
        for (const Point2& q : std::as_const(flat))
            bounds.AddPoint(q);
    }
}

bool PathShape::IntersectsRect(const Rect2& rect, bool includeHidden)
{
    if (!includeHidden && IsHidden()) return false;
    const Matrix2 M = GetWorldTransform();
    const QList<Vert>& V = Verts.list;
    for (const Vert& v : V) {
        if (rect.Contains(M.Map(v.pos))) return true;
    }
    const float tol = ShapeContext::OutputTolerance();
    QList<Point2> flat;
    for (const Prim& p : std::as_const(Prims.list)) {
        const Point2 a = M.Map(V[p.p0].pos);
        const Point2 b = M.Map(V[p.p1].pos);
        if (p.type == Prim::Line) {
            if (SegmentIntersectsRect(a, b, rect)) return true;
        } else if (p.type == Prim::Bezier) {
            flat.clear();
            FlattenBezier(a, M.Map(V[p.p0].c0), M.Map(V[p.p1].c1), b, tol, flat);
            for (qsizetype k = 1; k < flat.size(); ++k) {
                if (SegmentIntersectsRect(flat[k - 1], flat[k], rect)) return true;
            }
        }
    }
    return false;
}

bool PathShape::HitTest(const Point2& p, float tolerance, Shape** hit, bool includeHidden)
{
    if (!includeHidden && IsHidden()) return false;
    RefreshBounds();
    if (!Bounds.ContainsNear(p, tolerance)) return false;
    const Matrix2 M = GetWorldTransform();
    const QList<Vert>& V = Verts.list;
    for (const Prim& pr : std::as_const(Prims.list)) {
        bool isHit = false;
        if (pr.type == Prim::Line) {
            isHit = PointSegmentDistance(p, M.Map(V[pr.p0].pos), M.Map(V[pr.p1].pos)) < tolerance;
        } else if (pr.type == Prim::Bezier) {
            const BezierCurve curve
                = { M.Map(V[pr.p0].pos), M.Map(V[pr.p0].c0), M.Map(V[pr.p1].c1), M.Map(V[pr.p1].pos) };
            isHit = BezierHitTest(p, curve, tolerance, 0);
        }
        if (isHit) {
            if (hit) *hit = this;
            return true;
        }
    }
    return false;
}

void PathShape::CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits)
{
    if (IsLocked() && (modeBits & SnapSkipLocked)) return;
    RefreshBounds();
    const float r = tolerance;
    if (!HullBounds.ContainsNear(p, r)) return;
    const float r2 = r * r;
    auto near = [&](const Point2& q) {
        const float dx = q.x - p.x, dy = q.y - p.y;
        return dx * dx + dy * dy < r2;
    };
    auto add = [&](const Point2& q, int kind, int index, Shape* shape) {
        SnapPoint s;
        s.pos = q;
        s.kind = kind;
        s.index = index;
        s.shape = shape;
        list.append(s);
    };
    if (!(modeBits & SnapNoCentre)) {
        const Point2 c { Bounds.x + Bounds.width * 0.5f, Bounds.y + Bounds.height * 0.5f };
        if (near(c)) add(c, SnapPoint::Centre, -1, nullptr);
    }
    const Matrix2 M = GetWorldTransform();
    const QList<Vert>& V = Verts.list;
    if (!(modeBits & SnapNoVertices)) {
        for (qsizetype i = 0; i < V.size(); ++i) {
            const Point2 q = M.Map(V[i].pos);
            if (near(q)) add(q, SnapPoint::Vertex, int(i), this);
        }
    }
    const QList<Prim>& P = Prims.list;
    for (qsizetype i = 0; i < P.size(); ++i) {
        const Prim& pr = P[i];
        const Point2 P0 = M.Map(V[pr.p0].pos);
        const Point2 P1 = M.Map(V[pr.p1].pos);
        if (pr.type == Prim::Line) {
            if (modeBits & (SnapNoNearest | SnapNoMidpoints)) continue;
            if (!Rect2::FromPoints(P0, P1).ContainsNear(p, r)) continue;
            const Point2 mid { (P0.x + P1.x) * 0.5f, (P0.y + P1.y) * 0.5f };
            if (near(mid)) add(mid, SnapPoint::Midpoint, int(i), this);
            float t = 0;
            const float d = PointLineDistanceParam(p, P0, P1, t);
            if (t >= 0 && t <= 1 && d < r) add(Point2::Lerp(P0, P1, t), SnapPoint::Nearest, int(i), this);
        } else if (pr.type == Prim::Bezier) {
            const Point2 C0 = M.Map(V[pr.p0].c0);
            const Point2 C1 = M.Map(V[pr.p1].c1);
            Rect2 box = Rect2::FromPoints(P0, P1);
            box.AddPoint(C0);
            box.AddPoint(C1);
            if (!box.ContainsNear(p, r)) continue;
            if (!(modeBits & SnapNoMidpoints)) {
                const Point2 mid = BezierPoint(P0, C0, C1, P1, 0.5f);
                if (near(mid)) add(mid, SnapPoint::Midpoint, int(i), this);
            }
            if (!(modeBits & SnapNoNearest)) {
                float t = 0;
                const float d = BezierPointDistance(p, P0, C0, C1, P1, t);
                if (t >= 0 && t <= 1 && d < r)
                    add(BezierPoint(P0, C0, C1, P1, t), SnapPoint::Nearest, int(i), this);
            }
            if (!(modeBits & SnapNoControls)) {
                if (near(C0)) add(C0, SnapPoint::OutControl, pr.p0, this);
                if (near(C1)) add(C1, SnapPoint::InControl, pr.p1, this);
            }
        }
    }
}

VertNode* NewVertNode(VertList& list, MinNode* after, const Vert& v, int nextType)
{
    auto* node = new VertNode;
    node->v = v;
    node->NextType = nextType;
    list.InsertAfter(after, node);
    return node;
}

void RegisterSharedPathData(PathShape* path, SharedPrimTable* prims, SharedVertTable* verts)
{
    if (!path || !prims || !verts) return;
    path->Prims.Table = prims;
    path->Verts.Table = verts;
    prims->Register(path->Prims, -1);
    verts->Register(path->Verts, -1);
}
