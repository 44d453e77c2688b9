// The erase operation of the eraser: which shapes the area touches, how
// each kind loses the part under it, and the one undo step of it all.
#include "editor/shapetools/EraserTool.h"

#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "editor/shapetools/EraseOperation.h"
#include "geometry/ShapeBoolean.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/bitmap/BitmapShape.h"
#include "undo/UndoDeleteListOfShapes.h"
#include "undo/UndoEraseShapes.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/bitmap/UndoPatchBitmap.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace {

// Both tolerances go to PathShape::Join in ErasePath, where the pieces are still in world
// coordinates, so they do not vary with the transform of the erased shape.
constexpr float JoinEndTolerance = 0.005f;
constexpr float JoinCloseTolerance = 0.0025f;

// Closed shapes that share the same fill operations are erased together, because nested outlines
// of one operation decide between them whether a spot is filled or hollow.
struct FillGroup
{
    QList<CutSetting*> operations;
    QList<Shape*> shapes;
};

// Gathers the outcome for the outline shapes while the page itself stays as it is; Erase turns the
// two lists into undo steps at the end. A shape ends up in at most one of them.
struct Work
{
    QList<UndoEraseShapes::Record> records;
    QList<Shape*> deleted;
};

// Climbs from the shape itself through every parent, so a lock on an outer group protects shapes
// nested at any depth.
bool LockedOrInLockedGroup(const Shape* shape)
{
    for (const Shape* s = shape; s; s = s->Parent) {
        if (s->IsLocked()) return true;
    }
    return false;
}

// A cheap filter before the costly geometry. It is inclusive: boxes that merely touch still pass,
// and the split or the bitmap step later finds out whether anything is really covered.
bool Erasable(Shape* shape, const Rect2& eraserBounds)
{
    const ShapeType type = shape->GetType();
    if (type == ShapeType::Model || type == ShapeType::Group || type == ShapeType::VirtualArray) return false;
    if (shape->IsHidden() || LockedOrInLockedGroup(shape)) return false;
    if (shape->OwnerArray || shape->UsedBy || shape->HasFlag(Shape::IsUsedBy)) return false;
    // Bitmaps are exempt from the link test; for other types a linked shape is left alone.
    if (type != ShapeType::Bitmap && (shape->LinkedShape() || shape->HasFlag(Shape::UsesShape))) return false;
    const Rect2 b = shape->GetBounds();
    return b.x <= eraserBounds.Right() && eraserBounds.x <= b.Right() && b.y <= eraserBounds.Bottom()
        && eraserBounds.y <= b.Bottom();
}

// Flattens the page into single shapes. A group never becomes a candidate itself, and a hidden or
// locked one is skipped with its whole subtree, which is why Erasable need not look for hidden
// parents. The list is complete before any shape is changed, so the walk never meets a list that
// is being edited.
void CollectCandidates(const MinList& list, const Rect2& eraserBounds, QList<Shape*>& out)
{
    for (MinNode* n = list.head; n; n = n->next) {
        Shape* s = static_cast<Shape*>(n);
        if (s->GetType() == ShapeType::Group) {
            if (!LockedOrInLockedGroup(s) && !s->IsHidden())
                CollectCandidates(static_cast<GroupShape*>(s)->Children, eraserBounds, out);
            continue;
        }
        if (Erasable(s, eraserBounds)) out.append(s);
    }
}

// The pieces keep the erased shape's layer, order and flags, sit in its
// parent group's coordinates and carry no tabs.
void AdoptPieces(Shape* erased, const QList<PathShape*>& pieces)
{
    // Takes world coordinates into those of the erased shape's group. With a group moved by 10 mm
    // in x, a piece at world x 12 gets x 2 and still shows at 12 once it sits in the group.
    const Matrix2 toParent
        = erased->Parent ? erased->Parent->GetWorldTransform().Inverted() : Matrix2::Identity;
    for (PathShape* piece : pieces) {
        piece->CopyBaseFrom(*erased);
        piece->SetSelected(false);
        // The parent has to be cleared before GetWorldTransform is called on the next line,
        // otherwise a group's transform could enter the result twice.
        piece->Parent = nullptr;
        piece->SetTransform(piece->GetWorldTransform() * toParent);
        piece->ClearTabs();
        piece->InvalidateAll();
    }
}

// No pieces means that nothing of the shape is left, so it is deleted rather than replaced.
// Otherwise the pieces pass to the record and the caller must not free them.
void RecordErasedShape(Shape* erased, const QList<PathShape*>& pieces, Work& work)
{
    if (pieces.isEmpty()) {
        work.deleted.append(erased);
        return;
    }
    AdoptPieces(erased, pieces);
    UndoEraseShapes::Record record;
    record.shape = erased;
    for (PathShape* p : pieces)
        record.pieces.append(p);
    work.records.append(record);
}

// Cuts an outline as a line without regard to filled area. It works on a world copy, and a shape
// that gives no such copy is left unchanged.
void ErasePath(Shape* shape, PathShape& eraser, Work& work)
{
    std::unique_ptr<PathShape> copy(WorldOutlineCopy(shape));
    if (!copy) return;
    PathShape* inside = nullptr;
    PathShape* outside = nullptr;
    const bool cut = copy->SplitByShape(eraser, &inside, &outside);
    // SplitByShape may hand back the copy itself as one of the halves. Only when both halves exist
    // and are new objects was the path really divided, and then both belong to this method.
    const bool split = inside && outside && inside != copy.get() && outside != copy.get();
    if (split) {
        delete inside;
        std::unique_ptr<PathShape> rest(outside);
        QList<PathShape*> pieces;
        rest->SplitSubPaths(pieces);
        // With a single run or none, the unsplit remainder is used as it is and any run made from
        // it is freed. With several runs the remainder dies at the end of this block and the runs
        // carry on.
        if (pieces.size() <= 1) {
            qDeleteAll(pieces);
            pieces = { rest.release() };
        }
        // A cut through a closed outline leaves two runs that meet where the
        // outline started: join them (and any other touching ends) again.
        bool joined = true;
        while (joined && pieces.size() > 1) {
            // Each join replaces two pieces by one and starts the search afresh, so the loop ends
            // after at most size minus one joins. The joined flag also stops both inner loops,
            // since removeAt has shifted the indices.
            joined = false;
            for (int i = 0; i < pieces.size() && !joined; ++i) {
                for (int j = i + 1; j < pieces.size() && !joined; ++j) {
                    if (PathShape* both = pieces[i]->Join(pieces[j], JoinEndTolerance, JoinCloseTolerance)) {
                        delete pieces[i];
                        delete pieces[j];
                        pieces[i] = both;
                        pieces.removeAt(j);
                        joined = true;
                    }
                }
            }
        }
        RecordErasedShape(shape, pieces, work);
        return;
    }
    // Nothing left outside: the eraser covered the whole path.
    if (inside == copy.get() && (cut || !outside)) work.deleted.append(shape);
}

// Sorts the shapes of one fill group into cut, covered, surrounding and untouched, runs a single
// boolean over all that are cut, and then hands the resulting pieces back to the shapes they came
// from.
void EraseClosedShapes(const QList<Shape*>& shapes, PathShape& eraser, Work& work)
{
    struct Entry
    {
        Shape* shape;
        PathShape* copy;
        // Area of the bounding box, not of the outline; a 20 by 10 box counts as 200. It serves
        // only to rank shapes by size.
        float area;
    };
    QList<Entry> cuts, containers;
    // The entries hold plain pointers, so every way out of this method has to pass its remaining
    // lists through here.
    auto drop = [](QList<Entry>& list) {
        for (Entry& e : list)
            delete e.copy;
        list.clear();
    };
    for (Shape* shape : shapes) {
        PathShape* copy = WorldOutlineCopy(shape);
        if (!copy) continue;
        const Rect2 b = copy->GetBounds();
        const Entry entry { shape, copy, b.width * b.height };
        PathShape* inside = nullptr;
        PathShape* outside = nullptr;
        const bool cut = copy->SplitByShape(eraser, &inside, &outside);
        const bool split = inside && outside && inside != copy && outside != copy;
        // The split serves only as a test that the eraser crosses the outline. The halves are
        // thrown away because the boolean below produces the real result.
        if (split) {
            delete inside;
            delete outside;
            cuts.append(entry);
        } else if (inside == copy && (cut || !outside)) {
            work.deleted.append(shape);
            delete copy;
        } else if (copy->ContainsShape(eraser)) {
            // Here no outline is crossed, but the eraser lies wholly within this shape.
            containers.append(entry);
        } else {
            delete copy;
        }
    }
    // Inside an odd number of outlines the eraser lies in filled area: the
    // innermost of them gets the hole.
    if (containers.size() % 2 == 1) {
        // With a 100 by 100 box around a 40 by 40 one and the eraser inside both, the count is
        // two: the spot is hollow and neither changes. A third box of 20 by 20 around the eraser
        // makes it three, and that smallest one is cut.
        int smallest = 0;
        for (int i = 1; i < containers.size(); ++i)
            if (containers[i].area < containers[smallest].area) smallest = i;
        // takeAt removes the entry from the containers, so the drop below does not free a copy
        // that the boolean still needs.
        cuts.append(containers.takeAt(smallest));
    }
    drop(containers);
    if (cuts.isEmpty()) return;

    eraser.SetLayer(cuts.first().shape->GetLayer());
    ShapeBoolean boolean;
    for (const Entry& e : cuts)
        boolean.subjectList.append(e.copy);
    boolean.clip = &eraser;
    boolean.fitArcs = true;
    QList<PathShape*> pieces;
    if (boolean.MakeShapesFromPaths(0, false, true)) {
        Shape* result = boolean.result;
        // The result is taken over here; cleared, the boolean no longer refers to shapes that are
        // deleted or passed on below.
        boolean.result = nullptr;
        if (result && result->GetType() == ShapeType::Group) {
            auto* group = static_cast<GroupShape*>(result);
            // Children are taken out one by one before the group is deleted, so that the pieces
            // outlive it.
            while (group->Children.head) {
                Shape* child = static_cast<Shape*>(group->Children.head);
                group->RemoveChild(child, false);
                if (child->GetType() == ShapeType::Path)
                    pieces.append(static_cast<PathShape*>(child));
                else
                    delete child;
            }
            delete group;
        } else if (result && result->GetType() == ShapeType::Path) {
            pieces.append(static_cast<PathShape*>(result));
        } else {
            // A successful boolean without a result leaves the piece list empty.
            delete result;
        }
    } else {
        // The boolean failed: keep every shape as it was.
        drop(cuts);
        return;
    }
    QList<QList<PathShape*>> perCut(cuts.size());
    // Fallback owner for a piece that has no interior point or lies in none of the copies, so that
    // no piece is lost.
    int largest = 0;
    for (int i = 1; i < cuts.size(); ++i)
        if (cuts[i].area > cuts[largest].area) largest = i;
    for (PathShape* piece : pieces) {
        piece->Parent = nullptr;
        int owner = -1;
        Point2 inside;
        // A piece belongs to the smallest cut shape that contains a point inside it. With boxes of
        // 10000 and 1600, a piece within both goes to the 1600 one, and a piece only in the outer
        // box goes to the outer.
        if (FindInteriorPoint(piece, inside)) {
            for (int i = 0; i < cuts.size(); ++i) {
                if (cuts[i].copy->ContainsPoint(inside) && (owner < 0 || cuts[i].area < cuts[owner].area))
                    owner = i;
            }
        }
        perCut[owner < 0 ? largest : owner].append(piece);
    }
    // A shape whose pieces come out empty is recorded as deleted. The copies are freed only after
    // this, since the search for owners tests against them.
    for (int i = 0; i < cuts.size(); ++i)
        RecordErasedShape(cuts[i].shape, NestPieces(perCut[i]), work);
    drop(cuts);
}

} // namespace

bool EraserTool::Erase(const QPainterPath& area)
{
    Project* project = theApp.project;
    ProjectPage* page = project ? project->CurrentPage() : nullptr;
    if (!page || project->CountPageShapes() == 0) return false;
    std::unique_ptr<PathShape> eraser(PathShapeFromPainterPath(area));
    if (eraser->prims().isEmpty()) return false;
    const Rect2 eraserBounds = eraser->GetBounds();

    QList<Shape*> candidates;
    CollectCandidates(page->shapes, eraserBounds, candidates);
    Work work;
    QList<FillGroup> groups;
    QList<UndoPatchBitmap*> patches;
    for (Shape* shape : std::as_const(candidates)) {
        if (shape->GetType() == ShapeType::Bitmap) {
            auto* bitmap = static_cast<BitmapShape*>(shape);
            QImage pixels;
            QRect changed;
            if (!EraseBitmapArea(bitmap, area, pixels, changed)) continue;
            // Keeps the old pixels for the undo step; QImage shares its data, so this costs little
            // until one side is written to.
            const QImage before = bitmap->SourceImage;
            auto* step = new UndoPatchBitmap(
                bitmap, before, pixels, changed, QCoreApplication::translate("EraserTool", "Erase"));
            if (step->IsEmpty()) {
                // An empty step is undone before it is dropped, so the bitmap does not keep a
                // change that has no entry in the undo history.
                step->Undo();
                delete step;
            } else {
                patches.append(step);
            }
            continue;
        }
        // Open paths, and closed ones without a fill operation, get an empty list and fall through
        // to ErasePath.
        const QList<CutSetting*> fills
            = shape->IsClosed() ? CollectFillOperations(shape) : QList<CutSetting*> {};
        if (!fills.isEmpty()) {
            // The lists must match element by element and in order; shapes with operations A, B
            // and shapes with B, A form two groups.
            auto group = std::find_if(
                groups.begin(), groups.end(), [&](const FillGroup& g) { return g.operations == fills; });
            if (group == groups.end())
                groups.append(FillGroup { fills, { shape } });
            else
                group->shapes.append(shape);
            continue;
        }
        ErasePath(shape, *eraser, work);
    }
    // The closed shapes have to wait until all candidates are sorted, because the odd or even
    // count needs the complete group.
    for (const FillGroup& group : std::as_const(groups))
        EraseClosedShapes(group.shapes, *eraser, work);
    eraser.reset();

    if (work.records.isEmpty() && work.deleted.isEmpty() && patches.isEmpty()) return false;
    // A group of its own, so that the step keeps its name even when only one
    // kind of change was made.
    auto* group = new UndoGroup(QCoreApplication::translate("EraserTool", "Erase"));
    auto add = [group](UndoNode* step) { group->children.InsertAfter(nullptr, step); };
    if (!work.records.isEmpty()) add(new UndoEraseShapes(work.records));
    if (!work.deleted.isEmpty()) add(new UndoDeleteListOfShapes(work.deleted, true));
    for (UndoPatchBitmap* step : std::as_const(patches))
        add(step);
    UndoManager::Instance().Push(group);
    return true;
}
