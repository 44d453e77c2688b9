/*
 * Slides the selection along one axis by comparing leading edges of the moving shapes with the
 * facing edges of what stands ahead. DockShapes puts a wall and the obstacles' edges into a search
 * tree, measures the nearest gap of each moving shape, then alternates between docking shapes
 * whose gap is used up and moving the rest by the smallest distance left. Groups are taken apart
 * into leaves and arrays into temporary copies before edges are made. Moves take effect during the
 * run and reach the undo history as one group at its end.
 */
#include "mainwindow/commands/DockShapes.h"

#include "geometry/DockSegment.h"
#include "geometry/ProgressSource.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeIterator.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/UndoMoveShapes.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>
#include <QSet>

#include <cfloat>
#include <unordered_map>

namespace {

// The search tree measures along its own travel codes (0 towards -x,
// 1 towards +x, 2 towards -y, 3 towards +y); this is the one place that
// turns a dock direction into one.
int32_t TreeTravel(int direction)
{
    return int32_t(direction ^ 1);
}

// Walks nested groups depth first, so a group itself never lands in the list and an empty one adds
// nothing. A virtual array counts as a leaf here; callers that need its copies expand it
// themselves.
void AppendLeaves(Shape* shape, QList<Shape*>& out)
{
    if (shape->GetType() != ShapeType::Group) {
        out.append(shape);
        return;
    }
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        AppendLeaves(static_cast<Shape*>(n), out);
}

QList<Shape*> Leaves(Shape* shape)
{
    QList<Shape*> out;
    AppendLeaves(shape, out);
    return out;
}

// The array's copies (every cell but the sources' own), owned by the caller.
std::vector<std::unique_ptr<Shape>> ArrayCopies(ArrayShape* array)
{
    std::vector<std::unique_ptr<Shape>> copies;
    array->Rebuild(true);
    array->Params.Materialize();
    for (Shape* c : std::as_const(array->Params.MaterializedCopies))
        copies.emplace_back(c);
    // The returned vector now owns the copies, so the array must not keep pointers to them.
    array->Params.MaterializedCopies.clear();
    return copies;
}

// Adds the shape, the array it is a source of, and for a group its leaves with their arrays in
// turn. The contains check also ends the recursion when a shape is reached a second time.
void AddToDockExclusion(QSet<Shape*>& exclusion, Shape* shape)
{
    if (!shape || exclusion.contains(shape)) return;
    exclusion.insert(shape);
    if (shape->OwnerArray) AddToDockExclusion(exclusion, shape->OwnerArray);
    if (shape->GetType() == ShapeType::Group)
        for (Shape* leaf : Leaves(shape))
            AddToDockExclusion(exclusion, leaf);
}

void AddArrayCopyObstacles(QList<Shape*>& obstacles, ArrayShape* array, const QSet<Shape*>& exclusion,
    std::vector<std::unique_ptr<Shape>>& temporaries)
{
    for (auto& copy : ArrayCopies(array)) {
        Shape* c = copy.get();
        // Moving the owner leaves the shape where it is, so c stays valid. The obstacle list holds
        // plain pointers, into group copies too, and these live only as long as temporaries does.
        temporaries.push_back(std::move(copy));
        if (exclusion.contains(c)) continue;
        if (c->GetType() == ShapeType::Group)
            obstacles.append(Leaves(c));
        else if (c->GetType() == ShapeType::VirtualArray)
            AddArrayCopyObstacles(obstacles, static_cast<ArrayShape*>(c), exclusion, temporaries);
        else
            obstacles.append(c);
    }
}

// Takes the straight line between the two end points of each facing segment of the flattened
// outline. A shape without an outline adds no edges. Facing picks the side of the shape, while
// travel is only passed on to the edge for the tree's measuring.
void AppendOutlineEdges(Shape* shape, int facing, int travel, float tolerance, DockEdgeList& out)
{
    std::unique_ptr<PathShape> path(shape->ToWorldOutline(tolerance));
    if (!path) return;
    const QList<Prim>& prims = path->prims();
    const QList<Vert>& verts = path->verts();
    for (int i = 0; i < prims.size(); ++i) {
        bool faces = false;
        switch (facing) {
        case 0:
            faces = SegmentFacesPosX(*path, i);
            break;
        case 1:
            faces = SegmentFacesNegX(*path, i);
            break;
        case 2:
            faces = SegmentFacesPosY(*path, i);
            break;
        default:
            faces = SegmentFacesNegY(*path, i);
            break;
        }
        if (faces) out.push_back(MakeDockEdge(verts[prims[i].p0].pos, verts[prims[i].p1].pos, travel));
    }
}

void AppendEdges(Shape* shape, int facing, int travel, float tolerance, DockEdgeList& out)
{
    if (shape->GetType() == ShapeType::Group) {
        for (Shape* leaf : Leaves(shape))
            AppendEdges(leaf, facing, travel, tolerance, out);
        return;
    }
    if (shape->GetType() == ShapeType::VirtualArray) {
        // Only the copies count here, not the sources. They are destroyed after the loop, which is
        // fine because the edges are built from points alone.
        for (auto& copy : ArrayCopies(static_cast<ArrayShape*>(shape)))
            AppendEdges(copy.get(), facing, travel, tolerance, out);
        return;
    }
    AppendOutlineEdges(shape, facing, travel, tolerance, out);
}

// The edges go to the tree, which owns them from now on.
DockSegment* InsertEdges(DockSegment* root, DockEdgeList edges)
{
    for (auto& e : edges)
        root = DockSegment::Insert(root, e.release());
    return root;
}

// A moving shape meets the side of an obstacle that looks back at it: for direction 0, towards +x,
// these are the edges facing -x. They still carry the run's own travel, since gaps are measured
// along it.
DockSegment* InsertDockEdges(DockSegment* root, Shape* shape, int direction, float tolerance)
{
    return InsertEdges(root, CollectDockEdges(shape, OppositeDockDirection(direction), direction, tolerance));
}

// The smallest gap ahead of any of the edges.
bool NearestHit(DockSegment* root, const DockEdgeList& edges, float& gap)
{
    // Without a hit the gap stays FLT_MAX and the result is false, so callers must look at the
    // result before using the gap.
    gap = FLT_MAX;
    bool any = false;
    for (const auto& e : edges) {
        float g = FLT_MAX;
        if (DockSegment::GapTo(root, *e, g)) {
            any = true;
            gap = std::min(gap, g);
        }
    }
    return any;
}

// Turns a distance of zero or more into a signed offset on the travel axis: direction 1 with s = 5
// gives (-5, 0).
Point2 MoveVector(int direction, float s)
{
    switch (direction) {
    case 0:
        return Point2(s, 0.0f);
    case 1:
        return Point2(-s, 0.0f);
    case 2:
        return Point2(0.0f, s);
    default:
        return Point2(0.0f, -s);
    }
}

// A progress task, or nothing to report to.
struct Task
{
    std::unique_ptr<ProgressTask> task;
    void begin(ProgressSource* source, const QString& label, int maximum)
    {
        // The previous task ends before another begins. Without a source no task is left, which
        // makes value do nothing and cancelled return false.
        task.reset();
        if (source) task = source->Begin(label, maximum, 200, true);
    }
    void value(int v)
    {
        if (task) task->SetValue(v);
    }
    bool cancelled() { return task && task->WasCanceled(); }
};

} // namespace

int OppositeDockDirection(int direction)
{
    // Flipping the lowest bit swaps 0 with 1 and 2 with 3, so the numbering must keep opposite
    // directions in such pairs.
    return direction ^ 1;
}

std::unique_ptr<DockSegment> MakeDockEdge(const Point2& a, const Point2& b, int travel, bool wall)
{
    return std::make_unique<DockSegment>(a, b, TreeTravel(travel), wall);
}

void DeleteDockTree(DockSegment* root)
{
    DockSegment::DeleteTree(root, true);
}

bool SegmentFacesPosX(PathShape& path, int i)
{
    // Facing +x: the inside lies on the -x side.
    return path.InsideTowardNegX(i);
}

bool SegmentFacesNegX(PathShape& path, int i)
{
    return path.InsideTowardPosX(i);
}

bool SegmentFacesPosY(PathShape& path, int i)
{
    return path.InsideTowardNegY(i);
}

bool SegmentFacesNegY(PathShape& path, int i)
{
    return path.InsideTowardPosY(i);
}

QHash<Shape*, QList<Shape*>> MapContainedShapes(const QList<Shape*>& shapes, float tolerance)
{
    QHash<Shape*, QList<Shape*>> map;
    // Each outline is made once here, because the loops below compare every pair of shapes.
    std::unordered_map<Shape*, std::unique_ptr<PathShape>> outlines;
    for (Shape* s : shapes)
        if (s->GetType() != ShapeType::Group) outlines[s].reset(s->ToWorldOutline(tolerance));
    for (Shape* outer : shapes) {
        // Creating the entry before the checks gives groups and shapes without an outline an empty
        // list as well. The reference stays good because the map gets no other entry until the
        // next outer shape.
        QList<Shape*>& inside = map[outer];
        if (outer->GetType() == ShapeType::Group) continue;
        PathShape* o = outlines[outer].get();
        if (!o) continue;
        for (Shape* inner : shapes) {
            if (inner == outer || inner->GetType() == ShapeType::Group) continue;
            PathShape* i = outlines[inner].get();
            if (i && o->ContainsShape(*i)) inside.append(inner);
        }
    }
    return map;
}

QList<Shape*> CollectDockObstacles(
    const QList<Shape*>& selection, Shape* firstOfPage, std::vector<std::unique_ptr<Shape>>& temporaries)
{
    QSet<Shape*> exclusion;
    for (Shape* s : selection) {
        // A selected source docks together with its whole array, so the array's copies must not
        // stand in its way.
        if (s->OwnerArray) AddToDockExclusion(exclusion, s->OwnerArray);
        if (s->GetType() == ShapeType::Group)
            for (Shape* leaf : Leaves(s))
                AddToDockExclusion(exclusion, leaf);
        exclusion.insert(s);
    }
    QList<Shape*> obstacles;
    // Without a page there are no obstacles, and a run then has just the wall and its own docked
    // shapes to stop at.
    if (!firstOfPage) return obstacles;
    ShapeIterator it(firstOfPage);
    for (bool more = true; more; more = it.Next(true)) {
        Shape* s = it.Current();
        // Groups are no obstacles themselves. The leaves of a selected group were put into the
        // exclusion one by one above, so they are passed over as well.
        if (!s || exclusion.contains(s) || s->GetType() == ShapeType::Group) continue;
        if (s->GetType() == ShapeType::VirtualArray)
            AddArrayCopyObstacles(obstacles, static_cast<ArrayShape*>(s), exclusion, temporaries);
        else
            obstacles.append(s);
    }
    return obstacles;
}

bool IsDockObstacleInPath(Shape* obstacle, const QList<Shape*>& selection, int direction)
{
    const Rect2 o = obstacle->GetBounds();
    for (Shape* s : selection) {
        const Rect2 b = s->GetBounds();
        // The comparisons are strict, so boxes that only share a border do not overlap: a selected
        // box with y from 0 to 10 passes an obstacle with y from 10 to 20.
        const bool acrossY = o.y < b.Bottom() && b.y < o.Bottom();
        const bool acrossX = o.x < b.Right() && b.x < o.Right();
        switch (direction) {
        case 0:
            // The obstacle's far side is compared with the rear of the selected box, so an
            // obstacle that already overlaps the box or lies partly behind its front still counts.
            // With b.x = 10, one ending at x = 15 is kept and one ending at 10 is dropped.
            if (b.x < o.Right() && acrossY) return true;
            break;
        case 1:
            if (o.x < b.Right() && acrossY) return true;
            break;
        case 2:
            if (b.y < o.Bottom() && acrossX) return true;
            break;
        default:
            if (o.y < b.Bottom() && acrossX) return true;
            break;
        }
    }
    return false;
}

DockEdgeList CollectDockEdges(Shape* shape, int facing, int travel, float tolerance)
{
    DockEdgeList edges;
    // Whichever source is passed in, the edges are those of the entire array, so the sources of
    // one array all get the same result.
    if (auto* array = static_cast<ArrayShape*>(shape->OwnerArray)) {
        // A source docks with the whole array: its sources, then every copy.
        for (Shape* source : std::as_const(array->Sources))
            AppendEdges(source, facing, travel, tolerance, edges);
        for (auto& copy : ArrayCopies(array))
            AppendEdges(copy.get(), facing, travel, tolerance, edges);
        return edges;
    }
    AppendEdges(shape, facing, travel, tolerance, edges);
    return edges;
}

void DockShapes(const QList<Shape*>& selection, int direction, const DockSettings& settings,
    const DockReporting& reporting)
{
    if (selection.isEmpty() || direction < 0 || direction > 3) return;
    auto post = [&](const QString& text) {
        if (reporting.post) reporting.post(text);
    };
    UndoShapeHost* host = UndoShapeHost::Current();
    // Must outlive obstacles, which points at shapes owned here.
    std::vector<std::unique_ptr<Shape>> temporaries;
    const QList<Shape*> obstacles
        = CollectDockObstacles(selection, host ? host->FirstShapeOfCurrentPage() : nullptr, temporaries);

    Task analysing;
    analysing.begin(reporting.progress, QCoreApplication::translate("MainWindow", "Analyzing objects..."),
        int(selection.size() + obstacles.size()));

    QList<Shape*> shapes = selection;
    QHash<Shape*, QList<Shape*>> contained;
    if (settings.lockInner) {
        contained = MapContainedShapes(selection, settings.tolerance);
        // Shapes inside another selected one leave the list of movers and are moved with their
        // container later. With C inside B and B inside A, only A remains, and its own list holds
        // both B and C.
        QSet<Shape*> inner;
        for (const QList<Shape*>& list : std::as_const(contained))
            for (Shape* s : list)
                inner.insert(s);
        shapes.removeIf([&](Shape* s) { return inner.contains(s); });
    }

    // The wall stands inside the stock edge, short by the padding every
    // move keeps from what it meets.
    const float m = settings.edgeBuffer - settings.padding;
    // With edgeBuffer 10, padding 2 and stockWidth 100, m is 8 and the wall for direction 0 stands
    // at x = 92. A shape stops 2 before it, at x = 90, which leaves the 10 to the stock edge.
    const float W = settings.stockWidth, H = settings.stockHeight;
    Point2 wa, wb;
    switch (direction) {
    case 0:
        wa = Point2(W - m, 0);
        wb = Point2(W - m, H);
        break;
    case 1:
        wa = Point2(m, 0);
        wb = Point2(m, H);
        break;
    case 2:
        wa = Point2(0, H - m);
        wb = Point2(W, H - m);
        break;
    default:
        wa = Point2(0, m);
        wb = Point2(W, m);
        break;
    }
    DockSegment* tree = MakeDockEdge(wa, wb, direction, true).release();
    // Holds a reference to the tree variable, not a copy of the pointer, because each insertion
    // may return a new root. The tree is thus deleted from its final root on every way out, the
    // cancelled returns included.
    struct TreeGuard
    {
        DockSegment*& root;
        ~TreeGuard() { DeleteDockTree(root); }
    } guard { tree };

    for (qsizetype i = 0; i < obstacles.size(); ++i) {
        analysing.value(int(i + 1));
        // Nothing has moved at this stage, so a cancel can simply return without an undo step.
        if (analysing.cancelled()) return;
        if (IsDockObstacleInPath(obstacles[i], selection, direction))
            tree = InsertDockEdges(tree, obstacles[i], direction, settings.tolerance);
    }
    // Each moving shape with its leading edges and the nearest gap ahead of
    // them. Shapes travel together and obstacles never move, so after a move
    // by s every gap is s shorter; only the edges of a shape that docks are
    // measured anew, against the shapes still moving.
    struct Mover
    {
        DockEdgeList edges;
        bool hit = false;
        float gap = FLT_MAX;
    };
    QList<Shape*> moving;
    std::unordered_map<Shape*, Mover> movers;
    for (qsizetype j = 0; j < shapes.size(); ++j) {
        analysing.value(int(obstacles.size() + j + 1));
        if (analysing.cancelled()) return;
        Shape* s = shapes[j];
        DockEdgeList edges = CollectDockEdges(s, direction, direction, settings.tolerance);
        // A shape with no edge facing the travel has nothing to measure a gap from. It stays where
        // it is, serves as an obstacle for the others and is not counted in n.
        if (edges.empty()) {
            tree = InsertDockEdges(tree, s, direction, settings.tolerance);
        } else {
            moving.append(s);
            movers[s].edges = std::move(edges);
        }
    }
    // Measured only after the loop above is through, since a later shape without leading edges may
    // still have added its edges to the tree.
    for (auto& [shape, mover] : movers)
        mover.hit = NearestHit(tree, mover.edges, mover.gap);
    // A shape that stops becomes an obstacle for those still moving.
    auto dock = [&](Shape* s) {
        // Removed first, so that the shape is not measured against its own edges below. The caller
        // takes it out of the moving list.
        movers.erase(s);
        DockEdgeList edges
            = CollectDockEdges(s, OppositeDockDirection(direction), direction, settings.tolerance);
        if (edges.empty()) return;
        DockSegment* added = nullptr;
        // A tree owns the edges put into it, so the small tree gets duplicates and the originals
        // go to the main one. Measuring against the new edges alone is enough, as they can only
        // shorten a known gap: a mover with gap 12 that finds this shape 7 ahead gets 7.
        for (const auto& e : edges)
            added = DockSegment::Insert(added, new DockSegment(e->p0, e->p1, e->direction, e->inclusive));
        for (auto& [shape, mover] : movers) {
            float g = FLT_MAX;
            if (NearestHit(added, mover.edges, g) && (!mover.hit || g < mover.gap)) {
                mover.hit = true;
                mover.gap = g;
            }
        }
        DeleteDockTree(added);
        tree = InsertEdges(tree, std::move(edges));
    };

    const int n = int(moving.size());
    analysing.task.reset();
    post(QCoreApplication::translate("MainWindow", "Docking %1 objects").arg(n));

    Task docking;
    docking.begin(reporting.progress, QCoreApplication::translate("MainWindow", "Docking objects..."), n);
    // The run's moves, applied as they are made, become one step at the end:
    // kept as a group even when the run moved once, so that it never merges
    // with an earlier move of the same shapes.
    auto* run = new UndoGroup(
        QCoreApplication::translate("MainWindow", "Dock Shapes", "undo name for docking shapes"));
    // Owns the group until it is pushed; a run that moved nothing lets it go without leaving a
    // step.
    std::unique_ptr<UndoGroup> runOwner(run);
    auto record = [&](UndoNode* step) { run->children.InsertAfter(nullptr, step); };
    bool cancelled = false;
    // Each pass either docks shapes or moves them, never both kinds of step by gap. With padding 2
    // and gaps of 12 and 7, all shapes move by 5, the second one docks, and the first goes on with
    // gap 7 or less if the docked shape now stands in its way.
    while (!moving.isEmpty()) {
        docking.value(n - int(moving.size()));
        // A cancel is noted here, but the pass is still completed, so shapes, edges and recorded
        // steps agree when the loop ends.
        cancelled = docking.cancelled();
        QList<Shape*> next;
        Shape* best = nullptr;
        float bestDistance = FLT_MAX;
        bool dockedOne = false;
        for (Shape* s : std::as_const(moving)) {
            const Mover& mover = movers[s];
            // With nothing ahead a shape sets no distance of its own; it just travels along while
            // others still have a gap to close.
            if (!mover.hit) {
                next.append(s);
            } else if (mover.gap <= settings.padding) {
                // This erases the entry that mover refers to, so mover must not be used
                // afterwards. It may also shorten the gaps of shapes later in this same pass,
                // which can then dock at once.
                dock(s);
                dockedOne = true;
            } else {
                next.append(s);
                if (mover.gap - settings.padding < bestDistance) {
                    bestDistance = mover.gap - settings.padding;
                    best = s;
                }
            }
        }
        // After a docking no move follows in this pass: shapes looked at earlier may have a
        // shorter gap by now, and bestDistance could carry them too far. The next pass chooses
        // again.
        if (!dockedOne) {
            // No remaining shape has anything ahead, so there is no distance to move by and the
            // run ends.
            if (!best) break;
            const Point2 by = MoveVector(direction, bestDistance);
            // The list still includes best, which has to make this move before it docks.
            record(new UndoMoveShapes(next, by));
            if (settings.lockInner)
                for (Shape* s : std::as_const(next))
                    if (const QList<Shape*> inner = contained.value(s); !inner.isEmpty())
                        record(new UndoMoveShapes(inner, by));
            next.removeOne(best);
            // The stored edges must follow the shapes before the docking below, which measures
            // them against the edges of best at its new place.
            for (auto& [shape, mover] : movers) {
                for (auto& e : mover.edges)
                    DockSegment::Translate(*e, by);
                if (mover.hit) mover.gap -= bestDistance;
            }
            // Docked directly, without waiting for the next pass, where rounding could leave its
            // gap slightly above the padding.
            dock(best);
        }
        moving = next;
        // As a block the selection gets a single pass: one move by the smallest distance, or none
        // when some shape is already within the padding.
        if (settings.moveAsGroup || cancelled) break;
    }
    // Read while the group is still held here, before the history takes it over.
    const bool moved = run->children.count > 0;
    UndoManager& history = UndoManager::Instance();
    if (moved) history.Push(runOwner.release());
    if (cancelled) {
        // Moves already made are taken back through the group just pushed. Without the check, a
        // run that moved nothing would undo an unrelated earlier step.
        if (moved) history.Undo();
        post(QCoreApplication::translate("MainWindow", "Docking operation cancelled"));
    } else {
        post(QCoreApplication::translate(
            "MainWindow", "%1 shapes docked", "Number of shapes that have been docked")
                 .arg(n));
    }
}
