#include "geometry/WorldOutlines.h"

#include "core/CurveFlattening.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

void CollectWorldOutlines(Shape* shape, float tolerance, QList<WorldOutline>& out)
{
    if (!shape) return;
    if (shape->GetType() == ShapeType::Group) {
        auto* group = static_cast<GroupShape*>(shape);
        for (MinNode* n = group->Children.head; n; n = n->next)
            CollectWorldOutlines(static_cast<Shape*>(n), tolerance, out);
        return;
    }
    PathShape* path = shape->GetPath();
    if (!path) return;
    const Matrix2 world = shape->GetWorldTransform();
    const QList<Prim>& prims = path->prims();
    const QList<Vert>& verts = path->verts();
    const int nv = int(verts.size());
    WorldOutline* run = nullptr;
    int runStart = -1;
    int lastEnd = -1;
    QList<Point2> curve;
    auto finish = [&]() {
        if (run && lastEnd == runStart && run->points.size() > 1) {
            run->closed = true;
            run->points.removeLast();
        }
    };
    for (const Prim& p : prims) {
        if (p.p0 < 0 || p.p1 < 0 || p.p0 >= nv || p.p1 >= nv) continue;
        if (!run || p.p0 != lastEnd) {
            finish();
            out.append(WorldOutline());
            run = &out.last();
            run->owner = shape;
            runStart = p.p0;
            run->points.append(world.Map(verts[p.p0].pos));
        }
        if (p.type == Prim::Bezier) {
            curve.clear();
            FlattenBezier(verts[p.p0].pos, verts[p.p0].c0, verts[p.p1].c1, verts[p.p1].pos, tolerance, curve);
            for (qsizetype i = 1; i < curve.size(); ++i)
                run->points.append(world.Map(curve[i]));
        } else {
            run->points.append(world.Map(verts[p.p1].pos));
        }
        lastEnd = p.p1;
    }
    finish();
}

PathShape* LinePath(const WorldOutline& o)
{
    if (o.points.isEmpty()) return nullptr;
    auto* p = new PathShape;
    for (const Point2& q : o.points)
        p->AddVert(q);
    const int n = int(o.points.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (o.closed && n > 1) p->AddPrim(Prim::Line, n - 1, 0);
    return p;
}
