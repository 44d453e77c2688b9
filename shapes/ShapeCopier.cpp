#include "shapes/ShapeCopier.h"

#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeProjectServices.h"

namespace {

void IndexSources(const Shape* s, QMap<const Shape*, int>& index)
{
    if (s->GetType() == ShapeType::Group)
        for (const MinNode* n = static_cast<const GroupShape*>(s)->Children.head; n; n = n->next)
            IndexSources(static_cast<const Shape*>(n), index);
    if (!index.contains(s)) index.insert(s, int(index.size()));
}

void AppendFlat(Shape* s, QList<Shape*>& flat)
{
    if (s->GetType() == ShapeType::Group)
        for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
            AppendFlat(static_cast<Shape*>(n), flat);
    flat.append(s);
}

} // namespace

void IncrementVariableText(Shape* shape, int n)
{
    if (shape) shape->IncrementVariableText(n);
}

void AppendArraysUsingShapes(QList<Shape*>& shapes)
{
    QList<Shape*> arrays;
    for (const Shape* s : std::as_const(shapes)) {
        if (!s || !s->OwnerArray || (s->Flags2 & Shape::ArrayDependency)) continue;
        if (!arrays.contains(s->OwnerArray)) arrays.append(s->OwnerArray);
    }
    for (Shape* array : std::as_const(arrays))
        if (!shapes.contains(array)) shapes.append(array);
}

QList<Shape*> CloneShapesWithArrays(const QList<Shape*>& shapes)
{
    QList<Shape*> list = shapes;
    AppendArraysUsingShapes(list);
    ShapeCopier copier;
    copier.Copy(list, 0);
    copier.RelinkPaths();
    copier.RelinkArrays();
    return copier.Copies;
}

void ShapeCopier::AdvanceSerials(Shape* copy, int increment)
{
    if (increment != 0) IncrementVariableText(copy, increment);
}

void ShapeCopier::CollectLinkedShapes(Shape* shape, QList<Shape*>& list)
{
    if (!shape) return;
    if (shape->GetType() == ShapeType::Group) {
        for (MinNode* c = static_cast<GroupShape*>(shape)->Children.head; c; c = c->next)
            CollectLinkedShapes(static_cast<Shape*>(c), list);
        return;
    }
    if (!shape->HasFlag(Shape::UsesShape)) return;
    Shape* linked = shape->LinkedShape();
    if (!linked || list.contains(linked)) return;
    for (const Shape* s : std::as_const(list))
        if (s->GetType() == ShapeType::Group && static_cast<const GroupShape*>(s)->ContainsDescendant(linked))
            return;
    list.append(linked);
}

void ShapeCopier::CollectLinkPairs(const Shape* source)
{
    if (source->GetType() == ShapeType::Group) {
        for (const MinNode* c = static_cast<const GroupShape*>(source)->Children.head; c; c = c->next)
            CollectLinkPairs(static_cast<const Shape*>(c));
        return;
    }
    const Shape* used = source->LinkedShape();
    if (!used || !source->HasFlag(Shape::UsesShape)) return;
    Shape* userCopy = CopyOf(source);
    Shape* usedCopy = CopyOf(used);
    if (!userCopy || !usedCopy) return;
    LinkUsers.append(userCopy);
    LinkUsed.append(usedCopy);
}

void ShapeCopier::CopyOne(Shape* shape, int increment)
{
    Copy({ shape }, increment);
}

Shape* ShapeCopier::CopyOf(const Shape* source) const
{
    const auto found = SourceIndex.constFind(source);
    if (found == SourceIndex.constEnd() || *found >= FlatCopies.size()) return nullptr;
    return FlatCopies[*found];
}

void ShapeCopier::Copy(const QList<Shape*>& given, int increment)
{
    QList<Shape*> list;
    for (Shape* s : given)
        if (s) list.append(s);
    // A partner may follow a shape of its own (a text set on another text),
    // so the list is completed while it grows.
    for (qsizetype i = 0; i < list.size(); ++i)
        CollectLinkedShapes(list[i], list);

    Copies.clear();
    SourceIndex.clear();
    FlatCopies.clear();
    LinkUsers.clear();
    LinkUsed.clear();
    for (const Shape* s : std::as_const(list))
        IndexSources(s, SourceIndex);
    for (Shape* s : std::as_const(list)) {
        Shape* copy = s->Clone(Callback);
        Copies.append(copy);
        const qsizetype first = FlatCopies.size();
        AppendFlat(copy, FlatCopies);
        AdvanceSerials(copy, increment);
        // Paths share their lists with the project's tables; the source may
        // have been made before sharing was switched on.
        QList<Shape*> sources;
        AppendFlat(s, sources);
        for (qsizetype k = 0; k < sources.size() && first + k < FlatCopies.size(); ++k) {
            if (sources[k]->GetType() != ShapeType::Path) continue;
            RegisterSharedPathData(static_cast<PathShape*>(sources[k]), project);
            RegisterSharedPathData(static_cast<PathShape*>(FlatCopies[first + k]), project);
        }
    }
    for (const Shape* s : std::as_const(list))
        CollectLinkPairs(s);
}

// Texts on paths and cropped bitmaps are the only link users; they record
// their pairs in LinkUsers/LinkUsed while copying.
void ShapeCopier::RelinkPaths()
{
    for (int i = 0; i < LinkUsers.size() && i < LinkUsed.size(); ++i) {
        Shape* user = LinkUsers[i];
        Shape* used = LinkUsed[i];
        if (!user || !used) continue;
        user->SetLinkedShape(used);
        user->SetFlag(Shape::UsesShape, true);
        used->UsedBy = user;
        used->SetFlag(Shape::IsUsedBy, true);
        used->InvalidateAll();
        user->Flags |= Shape::GeometryInvalidation;
        user->MarkModified();
        user->NotifyDependents();
    }
}

void ShapeCopier::RelinkArrays()
{
    for (int i = int(Copies.size()) - 1; i >= 0; --i) {
        Shape* c = Copies[i];
        if (c->GetType() != ShapeType::VirtualArray) continue;
        auto* array = static_cast<ArrayShape*>(c);
        QList<Shape*> sources;
        for (Shape* s : std::as_const(array->Sources)) {
            if (s->Flags2 & Shape::ArrayDependency) continue;
            if (Shape* copy = CopyOf(s)) sources.append(copy);
        }
        array->Sources.clear();
        if (!sources.isEmpty()) {
            array->AddSourceShapes(sources);
            continue;
        }
        // An array copied without any of its sources would draw nothing.
        const int flat = int(FlatCopies.indexOf(array));
        if (flat >= 0) FlatCopies[flat] = nullptr;
        Copies.removeAt(i);
        delete array;
    }
}

void ShapeCopier::CopyResources()
{
    const auto link = ShapeProjectServices::Get().linkShapes;
    if (!link) return;
    for (int i = 0; i < LinkUsers.size() && i < LinkUsed.size(); ++i) {
        Shape* user = LinkUsers[i];
        Shape* used = LinkUsed[i];
        if (!user || !used) continue;
        const ShapeType type = user->GetType();
        if (type == ShapeType::Text || type == ShapeType::Bitmap) link(project, user, used);
    }
}

void ShapeCopier::UnlinkUsers()
{
    const auto unlink = ShapeProjectServices::Get().unlinkShape;
    if (!unlink) return;
    for (Shape* user : std::as_const(LinkUsers))
        if (user) unlink(project, user);
}

void ShapeCopier::DeleteCopies(bool removeFromProject)
{
    UnlinkUsers();
    LinkUsers.clear();
    LinkUsed.clear();
    const auto remove = ShapeProjectServices::Get().removeShape;
    if (removeFromProject && remove)
        for (Shape* copy : std::as_const(Copies))
            remove(project, copy);
    for (Shape* copy : std::as_const(Copies))
        if (copy->GetType() == ShapeType::VirtualArray) static_cast<ArrayShape*>(copy)->ReleaseSources();
    qDeleteAll(Copies);
    Copies.clear();
    FlatCopies.clear();
    SourceIndex.clear();
}
