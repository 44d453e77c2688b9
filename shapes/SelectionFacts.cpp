/*
 * Derives facts about a selection that tell which commands apply to it. ComputeSelectionInfo drops
 * null entries, gathers per-shape flags in one pass, and then judges the cases that depend on how
 * many shapes there are and which came first or last. The small tests before it supply the rules
 * for moving, for closed outlines, for circles and for text placed on a path.
 */
#include "shapes/SelectionFacts.h"

#include "core/AppContext.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"

#include <QSet>

namespace {

bool IsTextOnPath(const Shape& shape)
{
    return shape.GetType() == ShapeType::Text && shape.HasFlag(Shape::UsesShape);
}

// Text that follows a path is left out even when unlocked.
bool Movable(const Shape& shape)
{
    return !shape.IsLocked() && !IsTextOnPath(shape);
}

// The vertex count matters as well: a path with one line and a stray third vertex does not
// qualify.
bool IsStraightLine(Shape& shape)
{
    if (shape.GetType() != ShapeType::Path) return false;
    const PathShape* path = static_cast<PathShape*>(&shape);
    return path->verts().size() == 2 && path->prims().size() == 1 && path->prims().first().type == Prim::Line;
}

// Prefers the last shape as the text if it is free to be used, and otherwise tries the first. The
// partner must have a path and must not already be in use by another shape. Two texts fail,
// because the partner is then a text too.
bool ApplyPathToTextPossible(Shape* first, Shape* last)
{
    Shape* text = first;
    Shape* other = last;
    if (last->GetType() == ShapeType::Text && !last->IsLocked() && !IsTextOnPath(*last)) {
        text = last;
        other = first;
    }
    if (text->GetType() != ShapeType::Text) return false;
    const ShapeType o = other->GetType();
    if (o == ShapeType::Group || o == ShapeType::Bitmap || o == ShapeType::Text) return false;
    return !other->HasFlag(Shape::IsUsedBy) && other->GetPath() != nullptr;
}

} // namespace

bool IsCircleShape(Shape& shape)
{
    switch (shape.GetType()) {
    case ShapeType::Ellipse:
        // If the cast fails, the shape is judged by its outline like a path or polygon.
        if (const auto* ellipse = dynamic_cast<const EllipseShape*>(&shape)) return ellipse->IsCircle();
        break;
    case ShapeType::Path:
    case ShapeType::Polygon:
        break;
    default:
        return false;
    }
    // The outline of a placed shape carries the shape's own transform only,
    // so the test runs under the shape's world transform and bounds.
    PathShape* path = shape.GetPath();
    if (!path) return false;
    const Rect2 b = shape.GetBounds();
    return path->IsCircle(shape.GetWorldTransform(), Point2(b.x + b.width / 2, b.y + b.height / 2));
}

// A group qualifies only if all its members do, at any depth. An empty group passes, as nothing in
// it fails.
bool IsBooleanOperand(Shape& shape)
{
    if (shape.GetType() == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape&>(shape).Children.head; n; n = n->next)
            if (!IsBooleanOperand(*static_cast<Shape*>(n))) return false;
        return true;
    }
    return shape.GetPath() != nullptr && shape.IsClosed();
}

// Keeps the references that name the position of an existing vertex on an unlocked path. The index
// check matters because a reference can outlast an edit that removed vertices.
NodeSelection ValidNodeReferences(const ShapeSelection& selection)
{
    NodeSelection valid;
    for (const NodeRef& n : selection.nodeSelections) {
        if (!(n.parts & NodeRef::Position) || !n.shape) continue;
        if (n.shape->GetType() != ShapeType::Path || n.shape->IsLocked()) continue;
        const auto* path = static_cast<const PathShape*>(n.shape);
        if (n.vertex < 0 || n.vertex >= path->verts().size()) continue;
        valid.append(n);
    }
    return valid;
}

void ComputeSelectionInfo(const ShapeSelection& selection, SelectionInfo& info)
{
    // Several flags are only ever lowered in the loop, such as AllBitmaps and NothingMovable, so
    // they rely on the starting values set by this reset.
    info = SelectionInfo();
    QList<Shape*> shapes;
    for (Shape* s : selection.shapes)
        if (s) shapes.append(s);
    const qsizetype count = shapes.size();
    info.AnySelected = count > 0;
    info.MultipleSelected = count > 1;
    info.MoreThanTwoSelected = count > 2;
    // Set before the early return, so the count is right even when only nodes are selected.
    info.SelectedNodeCount = int(ValidNodeReferences(selection).size());
    if (count == 0) return;

    QSet<const Shape*> arrays;
    int openPaths = 0;
    info.NoGroupOrBitmap = true;
    for (Shape* s : std::as_const(shapes)) {
        const ShapeType type = s->GetType();
        const bool locked = s->IsLocked();
        const bool bitmap = type == ShapeType::Bitmap;
        const bool group = type == ShapeType::Group;

        const Shape* array = s->OwnerArray;
        // A shape outside any array, or a second distinct array, clears AllInOneArray. Further
        // shapes from an array already seen change nothing, so ArrayCount is the number of
        // different arrays.
        if (!array) {
            info.AllInOneArray = false;
        } else if (!arrays.contains(array)) {
            if (!arrays.isEmpty()) info.AllInOneArray = false;
            arrays.insert(array);
        }

        if (Movable(*s)) {
            info.NothingMovable = false;
            ++info.MovableCount;
        }
        if (locked)
            info.AnyLocked = true;
        else
            info.AnyUnlocked = true;
        if (bitmap)
            info.AnyBitmap = true;
        else
            info.AnyNonBitmap = true;
        if (bitmap || group) info.NoGroupOrBitmap = false;
        if (!bitmap) info.AllBitmaps = false;
        if (group && !locked) info.UngroupPossible = true;
        if (!locked && type != ShapeType::Path && !group && !bitmap && type != ShapeType::Model)
            info.ConvertToPathPossible = true;
        if (type != ShapeType::Bitmap && type != ShapeType::Model && !group
            && type != ShapeType::VirtualArray)
            info.ShapeMakerPossible = true;
        if (info.WeldPossible && !s->CanWeld()) info.WeldPossible = false;
        // Counting stops at two: the first unlocked open path sets AnyOpenPath, the second makes
        // joining possible, and more would add nothing.
        if (openPaths < 2 && type == ShapeType::Path && !locked && !s->IsClosed()) {
            if (++openPaths == 1) info.AnyOpenPath = true;
            if (openPaths == 2) info.JoinPossible = true;
        }
    }
    info.ArrayCount = int(arrays.size());
    info.RefreshImagePossible = info.ReplaceImagePossible = info.ReplaceImageToFitPossible = info.AllBitmaps;

    Shape* first = shapes.first();
    Shape* last = shapes.last();
    info.LastIsStraightLine = IsStraightLine(*last);
    // Order matters from here on. The last shape serves as the path to copy along, and for
    // CutShapesPossible below it must also be closed.
    if (count == 2) {
        info.ApplyPathToTextPossible = ApplyPathToTextPossible(first, last);
        info.CopyAlongPathPossible = last->GetPath() != nullptr;
        if (first->GetType() != ShapeType::Bitmap && last->GetType() != ShapeType::Bitmap)
            info.BooleanPossible = IsBooleanOperand(*first) && IsBooleanOperand(*last);
    }
    if (count >= 2) info.CutShapesPossible = last->GetPath() != nullptr && last->IsClosed();
    if (count == 3) {
        info.TangentCirclesPossible = true;
        // Starts from true and keeps that only while each of the three shapes is a circle; after
        // the first failure IsCircleShape is no longer called.
        for (Shape* s : std::as_const(shapes))
            info.TangentCirclesPossible = info.TangentCirclesPossible && IsCircleShape(*s);
    }
}
