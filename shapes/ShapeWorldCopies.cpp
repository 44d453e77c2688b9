#include "core/CurveFlattening.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/RectShape.h"

#include <QHash>

namespace {

// Thinning of a plain world copy: primitives this short go, and vertices this
// near the line past them.
constexpr float ShortPrimitive = 0.0025f;

} // namespace

PathShape* Shape::ToWorldPathShape(float tolerance, const Matrix2& extra)
{
    PathShape* copy = ToWorldPathShape(tolerance, extra, -1.0f);
    if (copy) copy->Simplify(ShortPrimitive, nullptr);
    return copy;
}

PathShape* Shape::ToWorldPathShape(float tolerance, const Matrix2& extra, float deviation)
{
    PathShape* source = GetPath();
    if (!source) return nullptr;
    auto* copy = new PathShape;
    copy->layer = layer;
    copy->OriginGroup = static_cast<Shape*>(Parent);
    copy->PowerScale = 1.0f;
    copy->CutOrder = CutOrder;
    copy->Direction = source->Direction;
    copy->SetFlag(AutoTabsSet, HasFlag(AutoTabsSet));
    copy->SetWorldCopy(true);

    const Matrix2 w = Matrix2::Multiply(GetWorldTransform(), extra);
    if (!AutoTabs.isEmpty()) {
        copy->AutoTabs.clear();
        for (const Point2& t : std::as_const(AutoTabs))
            copy->AutoTabs.append(w.Map(t));
    }
    // In manual mode the hand-placed tabs are the ones that get cut; a copy
    // without them would be cut with the automatic ones instead.
    if (HasFlag(ManualTabMode)) {
        copy->SetFlag(ManualTabMode, true);
        copy->SetFlag(ManualTabsSet, HasFlag(ManualTabsSet));
        for (const Point2& t : std::as_const(ManualTabs))
            copy->ManualTabs.append(w.Map(t));
    }

    const QList<Vert>& V = source->verts();
    const Point2 control { PowerScale, 0 };
    auto newVert = [&](const Point2& p) {
        Vert v;
        v.pos = p;
        v.c0 = control;
        v.c1 = control;
        return copy->AddVert(v);
    };
    QHash<int, int> mapped;
    auto mapVert = [&](int i) {
        const auto found = mapped.constFind(i);
        if (found != mapped.constEnd()) return *found;
        const int n = newVert(w.Map(V[i].pos));
        mapped.insert(i, n);
        if (i == source->StartV) copy->StartV = n;
        return n;
    };
    QList<Point2> flat;
    for (const Prim& p : source->prims()) {
        if (p.p0 < 0 || p.p1 < 0 || p.p0 >= V.size() || p.p1 >= V.size()) continue;
        const int a = mapVert(p.p0);
        const int b = mapVert(p.p1);
        if (p.type != Prim::Bezier) {
            copy->AddPrim(Prim::Line, a, b);
            continue;
        }
        flat.clear();
        FlattenBezier(
            w.Map(V[p.p0].pos), w.Map(V[p.p0].c0), w.Map(V[p.p1].c1), w.Map(V[p.p1].pos), tolerance, flat);
        int previous = a;
        for (int i = 1; i + 1 < flat.size(); ++i) {
            const int n = newVert(flat[i]);
            copy->AddPrim(Prim::Line, previous, n);
            previous = n;
        }
        copy->AddPrim(Prim::Line, previous, b);
    }
    if (deviation >= 0.0f) copy->ThinStraightRuns(deviation);
    return copy;
}

Shape* Shape::MakeWorldPathCopy(float tolerance)
{
    return MakeWorldPathCopy(tolerance, Matrix2 {});
}

Shape* Shape::MakeWorldPathCopy(float tolerance, const Matrix2& extra)
{
    const ShapeType type = GetType();
    if (type != ShapeType::Group && type != ShapeType::VirtualArray)
        return ToWorldPathShape(tolerance, extra);

    auto* group = new GroupShape;
    group->OriginGroup = static_cast<Shape*>(Parent);
    group->SetWorldCopy(true);
    if (type == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(this)->Children.head; n; n = n->next)
            if (Shape* c = static_cast<Shape*>(n)->MakeWorldPathCopy(tolerance, extra))
                group->AddChild(c, true);
        return group;
    }
    auto* array = static_cast<ArrayShape*>(this);
    array->Rebuild(true);
    array->Params.Materialize();
    const QList<Shape*> copies = array->Params.MaterializedCopies;
    array->Params.MaterializedCopies.clear();
    for (Shape* c : copies) {
        if (Shape* w = c->MakeWorldPathCopy(tolerance, extra)) group->AddChild(w, true);
        delete c;
    }
    return group;
}

void Shape::CollectWorldSubPaths(QList<PathShape*>& list, float tolerance)
{
    CollectWorldSubPaths(list, tolerance, Matrix2 {});
}

void Shape::CollectWorldSubPaths(QList<PathShape*>& list, float tolerance, const Matrix2& extra)
{
    const ShapeType type = GetType();
    if (type == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(this)->Children.head; n; n = n->next)
            static_cast<Shape*>(n)->CollectWorldSubPaths(list, tolerance, extra);
        return;
    }
    // Bitmaps contribute nothing here, and an array has no outline of its own.
    if (type == ShapeType::Bitmap || type == ShapeType::VirtualArray) return;
    PathShape* path = ToWorldPathShape(tolerance, extra);
    if (!path) return;
    if (path->IsCompound()) {
        path->SplitSubPaths(list);
        delete path;
    } else {
        list.append(path);
    }
}

PathShape* Shape::ToWorldOutline(float tolerance)
{
    if (GetType() != ShapeType::BarCode) return ToWorldPathShape(tolerance, Matrix2 {});
    const Rect2 box = GetBounds();
    RectShape frame;
    frame.Rx = box.width * 0.5f;
    frame.Ry = box.height * 0.5f;
    frame.Transform = Matrix2(Point2(box.x + frame.Rx, box.y + frame.Ry));
    frame.SetLayer(layer);
    frame.CutOrder = CutOrder;
    return frame.ToWorldPathShape(tolerance, Matrix2 {});
}
