/*
 * Works out which shapes a command acts on and builds the new shapes some commands need. Auto
 * Group nests outlines in a PathTree and gathers them under their outermost eligible ancestor; the
 * other choosers filter the selection by type, path and links between shapes. Functions that build
 * shapes return new objects and add them to no page, so the caller has to take them over.
 */
#include "mainwindow/ShapeCommandRules.h"

#include "geometry/PathTree.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QDebug>
#include <QHash>

namespace {

bool TakesPartInAutoGroup(const Shape* s)
{
    const ShapeType type = s->GetType();
    if (type == ShapeType::Group || type == ShapeType::VirtualArray) return false;
    return !s->OwnerArray && !s->HasFlag(Shape::IsUsedBy);
}

} // namespace

QList<QList<Shape*>> AutoGroupLists(
    const QList<Shape*>& topLevel, const QSet<Shape*>& selected, ProgressReporter* progress)
{
    QList<Shape*> paths;
    // The tree knows only outlines, so this map leads back from an outline to the shape it came
    // from.
    QHash<Shape*, Shape*> shapeOfPath;
    for (Shape* s : topLevel) {
        if (!TakesPartInAutoGroup(s)) continue;
        PathShape* path = s->GetPath();
        if (!path) continue;
        // The outline of a parametric shape or text carries the shape's place.
        if (path != s) path->Transform = s->GetWorldTransform();
        paths.append(path);
        shapeOfPath.insert(path, s);
    }

    PathTree tree;
    tree.Build(paths, false, progress, 0, 1000);

    const bool filtered = !selected.isEmpty();
    // With an empty selection nothing is excluded and whole nests are gathered.
    auto excluded
        = [&](const PathTree::Node* n) { return filtered && !selected.contains(shapeOfPath.value(n->path)); };

    QList<QList<Shape*>> lists;
    // Indexes are stored rather than references, since appending to lists may move its elements.
    QHash<const PathTree::Node*, qsizetype> listOfHead;
    for (const PathTree::Node* node : std::as_const(tree.nodes)) {
        if (!node->path) continue;
        // An outline with neither parent nor children can form no group.
        if (!node->parent && node->children.isEmpty()) continue;
        const PathTree::Node* head = node;
        // The climb stops at the first excluded outline or at the root. For A around B around C,
        // all three reach A when nothing is selected. With just B and C selected, both end at A,
        // which is excluded, so neither is gathered.
        while (head->parent) {
            if (excluded(head)) break;
            head = head->parent;
        }
        if (excluded(head)) continue;
        Shape* shape = shapeOfPath.value(node->path);
        if (!shape) {
            qWarning() << "AutoGroup: PathToShape not found - is this possible?";
            continue;
        }
        auto at = listOfHead.constFind(head);
        if (at == listOfHead.constEnd()) {
            at = listOfHead.insert(head, lists.size());
            lists.append(QList<Shape*>());
        }
        QList<Shape*>& list = lists[*at];
        // The head leads its group whatever the page order.
        if (node == head)
            list.prepend(shape);
        else
            list.append(shape);
    }
    // Single entries arise when, for instance, an outline is selected but the holes in it are not.
    lists.removeIf([](const QList<Shape*>& list) { return list.size() < 2; });
    return lists;
}

QList<Shape*> AutoJoinCandidates(const QList<Shape*>& selection)
{
    QList<Shape*> list;
    for (Shape* s : selection)
        if (s->GetType() == ShapeType::Path && !s->IsClosed()) list.append(s);
    return list;
}

QList<Shape*> WeldInputs(const QList<Shape*>& selection)
{
    QList<Shape*> inputs;
    for (Shape* s : selection) {
        if (s->GetType() == ShapeType::Bitmap) continue;
        // Texts and shapes without a path of their own are taken without the closed test, which
        // applies to the rest.
        if (s->GetType() == ShapeType::Text || !s->GetPath() || s->IsClosed()) inputs.append(s);
    }
    return inputs;
}

BitmapShape* CropCommandBitmap(const QList<Shape*>& selection)
{
    auto bitmapOf = [](Shape* s) {
        return s && s->GetType() == ShapeType::Bitmap ? static_cast<BitmapShape*>(s) : nullptr;
    };
    if (selection.size() == 1) {
        Shape* s = selection.first();
        if (BitmapShape* b = bitmapOf(s)) return b;
        // UsedBy may be null; bitmapOf then returns null as well.
        return bitmapOf(s->UsedBy);
    }
    if (selection.size() == 2) {
        BitmapShape* a = bitmapOf(selection[0]);
        BitmapShape* b = bitmapOf(selection[1]);
        // Two bitmaps leave the choice open and fall through to null.
        if (a && !b) return a;
        if (b && !a) return b;
    }
    return nullptr;
}

QList<Shape*> ArraysFedBy(const QList<Shape*>& selection)
{
    QList<Shape*> arrays;
    for (Shape* s : selection)
        if (s->OwnerArray && s->OwnerArray->GetType() == ShapeType::VirtualArray
            && !arrays.contains(s->OwnerArray))
            arrays.append(s->OwnerArray);
    return arrays;
}

ArrayShape* SelectedSourcesArray(const QList<Shape*>& selection)
{
    const QList<Shape*> arrays = ArraysFedBy(selection);
    // The cast holds because ArraysFedBy lets only VirtualArray shapes through.
    return arrays.size() == 1 ? static_cast<ArrayShape*>(arrays.first()) : nullptr;
}

QList<Shape*> FlattenedArrayCopies(ArrayShape& array)
{
    QList<Shape*> copies;
    const QList<QList<Matrix2>> rows = array.GetTransformRows();
    bool first = true;
    CopyShapeOperations operations;
    for (const QList<Matrix2>& row : rows) {
        for (const Matrix2& placement : row) {
            // Only the very first placement is skipped, not the first of each row: two rows of
            // three with 2 sources give 5 placements and 10 copies.
            if (first) {
                first = false;
                continue;
            }
            for (Shape* source : std::as_const(array.Sources)) {
                Shape* copy = source->Clone(&operations);
                // With the link cleared, ArraysFedBy and Auto Group no longer take the copy for an
                // array source.
                copy->OwnerArray = nullptr;
                copy->Flags2 = uint8_t(copy->Flags2 & ~Shape::ArrayDependency);
                copy->SetSelected(false);
                // A copy's placement follows the source's own transform.
                copy->SetTransform(Matrix2::Multiply(source->GetWorldTransform(), placement));
                copies.append(copy);
            }
        }
    }
    return copies;
}

bool AllModelTrees(const QList<Shape*>& shapes)
{
    // Without this test an empty list would pass the loop and count as all model trees.
    if (shapes.isEmpty()) return false;
    for (Shape* s : shapes)
        if (!IsModelTree(s)) return false;
    return true;
}

PathShape* HullPathShape(const QList<Point2>& hull, Layer* layer)
{
    QList<Point2> points = hull;
    // A, B, C, A becomes three points; kept, the repeat would add a line of no length.
    if (points.size() > 1 && points.first() == points.last()) points.removeLast();
    if (points.size() < 2) return nullptr;
    auto* path = new PathShape;
    path->SetLayer(layer);
    for (const Point2& p : std::as_const(points))
        path->AddVert(p);
    const int n = int(points.size());
    for (int i = 0; i < n; ++i)
        path->AddPrim(Prim::Line, i, (i + 1) % n);
    return path;
}

PathShape* PathWithoutPrimitives(Shape& shape, const QList<int>& primitives)
{
    PathShape* outline = shape.GetPath();
    if (!outline) return nullptr;
    QList<Prim> kept;
    const QList<Prim>& prims = outline->prims();
    // The numbers are positions in the outline's primitive list; one out of range matches nothing.
    for (int i = 0; i < prims.size(); ++i)
        if (!primitives.contains(i)) kept.append(prims[i]);
    // Tested before anything is allocated, so returning null leaves no object behind.
    if (kept.isEmpty()) return nullptr;
    PathShape* path = nullptr;
    if (shape.GetType() == ShapeType::Path) {
        path = static_cast<PathShape*>(shape.Clone(nullptr));
    } else {
        path = new PathShape;
        path->CopyBaseFrom(shape);
        // All vertices are taken over, even those no kept primitive uses, so the vertex indices
        // inside the kept primitives stay valid.
        path->Verts.Replace(outline->verts());
    }
    path->SetLayer(shape.GetLayer());
    path->SetSelected(false);
    path->Prims.Replace(kept);
    path->StartV = -1;
    path->InvalidateAll();
    return path;
}
