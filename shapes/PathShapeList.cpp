#include "shapes/PathShapeList.h"

#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

float ShapeListTolerance = 0.02f;

PathShapeList::PathShapeList(const QList<Shape*>& shapes, bool convert)
{
    OwnsPaths = convert;
    for (Shape* s : shapes) {
        if (!s) continue;
        if (convert)
            AppendWorldPaths(s, Paths, false);
        else if (s->GetType() == ShapeType::Path)
            Paths.append(static_cast<PathShape*>(s));
    }
}

PathShapeList::~PathShapeList()
{
    Clear();
}

void PathShapeList::Clear()
{
    if (OwnsPaths) qDeleteAll(Paths);
    Paths.clear();
    OwnsPaths = true;
}

PathShapeList& PathShapeList::CopyFrom(const PathShapeList& other)
{
    if (&other == this) return *this;
    Clear();
    for (const PathShape* p : other.Paths)
        Paths.append(static_cast<PathShape*>(p->Clone(nullptr)));
    return *this;
}

int PathShapeList::RemoveSmallerThan(float threshold)
{
    int removed = 0;
    for (int i = int(Paths.size()) - 1; i >= 0; --i) {
        PathShape* p = Paths[i];
        const Matrix2 world = p->GetWorldTransform();
        if (p->SignedArea(&world) <= threshold) {
            if (OwnsPaths) delete p;
            Paths.removeAt(i);
            ++removed;
        }
    }
    return removed;
}

QList<PathShape*> PathShapeList::Take()
{
    QList<PathShape*> out;
    out.swap(Paths);
    OwnsPaths = true;
    return out;
}

QList<Shape*> PathShapeList::ToShapeList()
{
    QList<Shape*> out;
    for (PathShape* p : Take())
        out.append(p);
    return out;
}

QList<Shape*> PathShapeList::AsShapeList() const
{
    QList<Shape*> out;
    for (PathShape* p : Paths)
        out.append(p);
    return out;
}

void PathShapeList::AppendTaking(Shape** shape)
{
    Shape* s = *shape;
    *shape = nullptr;
    if (!s) return;
    if (s->GetType() == ShapeType::Path) {
        Paths.append(static_cast<PathShape*>(s));
        return;
    }
    if (s->GetType() == ShapeType::Group) {
        auto* group = static_cast<GroupShape*>(s);
        while (auto* child = static_cast<Shape*>(group->Children.head)) {
            group->RemoveChild(child, false);
            if (child->GetType() == ShapeType::Path)
                Paths.append(static_cast<PathShape*>(child));
            else
                delete child;
        }
    }
    delete s;
}

void PathShapeList::AppendWorldPaths(Shape* shape, QList<PathShape*>& out, bool includeBitmaps)
{
    switch (shape->GetType()) {
    case ShapeType::Bitmap:
        if (includeBitmaps)
            if (PathShape* outline = shape->GetPath())
                outline->CollectWorldSubPaths(out, ShapeListTolerance, shape->GetWorldTransform());
        return;
    case ShapeType::Group:
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            AppendWorldPaths(static_cast<Shape*>(n), out, includeBitmaps);
        return;
    case ShapeType::VirtualArray: {
        auto* array = static_cast<ArrayShape*>(shape);
        array->Rebuild(true);
        array->Params.Materialize();
        const QList<Shape*> copies = array->Params.MaterializedCopies;
        array->Params.MaterializedCopies.clear();
        for (Shape* c : copies) {
            c->InvalidateAll();
            c->Flags |= Shape::GeometryInvalidation;
            c->MarkModified();
            c->NotifyDependents();
            AppendWorldPaths(c, out, includeBitmaps);
        }
        qDeleteAll(copies);
        return;
    }
    default:
        break;
    }
    Shape* world = shape->MakeWorldPathCopy(ShapeListTolerance);
    if (!world) return;
    if (world->GetType() != ShapeType::Path) {
        // Only groups and arrays give non-path copies, and they were handled.
        delete world;
        return;
    }
    // Flattening leaves ends that should meet a hair apart; welding them
    // keeps closed outlines closed for the booleans and offsets that follow.
    constexpr float WeldTolerance = 0.0001f;
    auto* path = static_cast<PathShape*>(world);
    if (!path->IsCompound()) {
        path->CloseGaps(WeldTolerance, false);
        out.append(path);
        return;
    }
    const int first = int(out.size());
    path->SplitSubPaths(out);
    delete path;
    for (int i = first; i < out.size(); ++i)
        out[i]->CloseGaps(WeldTolerance, false);
}
