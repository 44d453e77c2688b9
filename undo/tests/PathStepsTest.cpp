// Node edits and topology changes of paths: every undo gives back the arrays
// exactly as they were.
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"
#include "undo/path/UndoAddLinePoint.h"
#include "undo/path/UndoBreakPath.h"
#include "undo/path/UndoClosePath.h"
#include "undo/path/UndoDeletePrim.h"
#include "undo/path/UndoDeleteVertex.h"
#include "undo/path/UndoEditPrims.h"
#include "undo/path/UndoEditVerts.h"
#include "undo/path/UndoGenerateTangentCircle.h"
#include "undo/path/UndoReversePath.h"
#include "undo/path/UndoSplitPrimitive.h"
#include "undo/tests/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Prims = QList<Prim>;
using Verts = QList<Vert>;

// Adds the lines in path order, line i from vertex i to i + 1. When closed, a last line runs from
// vertex n - 1 back to 0.
std::unique_ptr<PathShape> polyline(std::initializer_list<Point2> points, bool closed)
{
    auto p = std::make_unique<PathShape>();
    for (const Point2& q : points)
        p->AddVert(Vert(q));
    const int n = int(points.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed) p->AddPrim(Prim::Line, n - 1, 0);
    return p;
}

std::unique_ptr<PathShape> square(bool closed = true)
{
    return polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, closed);
}

// Both arrays bit for bit, StartV and Direction.
struct Snapshot
{
    // Copies the lists, so later edits of the path do not reach the snapshot and it can serve as
    // the expected value after an undo.
    explicit Snapshot(const PathShape& p)
        : prims(p.Prims.list)
        , verts(p.Verts.list)
        , startV(p.StartV)
        , direction(p.Direction)
    {
    }
    bool operator==(const Snapshot& o) const
    {
        return prims == o.prims && verts == o.verts && startV == o.startV && direction == o.direction;
    }
    Prims prims;
    Verts verts;
    int startV;
    int direction;
};

// googletest finds this function by its name and argument type and calls it when a comparison
// fails. Control points and flags are not printed, so two snapshots can look alike in the message
// and still differ.
void PrintTo(const Snapshot& s, std::ostream* os)
{
    *os << "{";
    for (const Prim& p : s.prims)
        *os << " " << p.type << ":" << p.p0 << "-" << p.p1;
    *os << " |";
    for (const Vert& v : s.verts)
        *os << " (" << v.pos.x << "," << v.pos.y << ")";
    *os << " start " << s.startV << " dir " << s.direction << " }";
}

// Builds lines only. Since whole primitives are compared, a test that has curves in its path must
// level the types before comparing with a chain.
Prims chain(std::initializer_list<std::pair<int, int>> ends)
{
    Prims out;
    for (const auto& [a, b] : ends)
        out.append(Prim { Prim::Line, a, b });
    return out;
}

// Many tests build their step on the stack and call Undo and Redo on it directly, because the
// constructor already carries out the edit. The history is used where pushing, merging or
// discarding matters.
class PathStepsTest : public ::testing::Test
{
protected:
    EventRecorder events;
    UndoManager history;
};

} // namespace

TEST_F(PathStepsTest, BreakingALoopStartsAChainAtTheVertexAndUndoRestoresIt)
{
    auto path = square();
    const Snapshot before(*path);
    UndoBreakPath step(path.get(), 2);
    ASSERT_EQ(path->Verts.list.size(), 5);
    const Verts& V = path->Verts.list;
    EXPECT_EQ(V[0], before.verts[2]);
    EXPECT_EQ(V[1], before.verts[3]);
    EXPECT_EQ(V[2], before.verts[0]);
    EXPECT_EQ(V[3], before.verts[1]);
    EXPECT_EQ(V[4], before.verts[2]) << "a copy of the break vertex ends the chain";
    EXPECT_EQ(path->Prims.list, chain({ { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 } }));
    EXPECT_FALSE(path->IsClosed());
    step.Undo();
    EXPECT_EQ(Snapshot(*path), before);
    step.Redo();
    EXPECT_EQ(path->Verts.list.size(), 5);
}

TEST_F(PathStepsTest, BreakingAChainCopiesTheVertexAndRenumbersInOrderOfUse)
{
    auto path = polyline({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, false);
    path->Verts.list.append(Vert(Point2(9, 9))); // used by no primitive
    const Snapshot before(*path);
    // The chain 0-1-2-3 is cut at vertex 2. The first run keeps it as vertex 2, the second starts
    // at its copy, vertex 3, and the old vertex 3 becomes 4.
    UndoBreakPath step(path.get(), 2);
    EXPECT_EQ(path->Prims.list, chain({ { 0, 1 }, { 1, 2 }, { 3, 4 } })) << "two runs";
    // The size is 5 both before and after, since one unused vertex goes and one copy comes. The
    // two checks below show that the cut really doubled vertex 2.
    ASSERT_EQ(path->Verts.list.size(), 5) << "the unused vertex goes";
    EXPECT_EQ(path->Verts.list[2], before.verts[2]);
    EXPECT_EQ(path->Verts.list[3], before.verts[2]);
    step.Undo();
    EXPECT_EQ(Snapshot(*path), before);
}

TEST_F(PathStepsTest, SplittingACubicAndUndoingRestoresBothNeighbours)
{
    PathShape path;
    // The curve leaves vertex 0 by its c0, (0, 10), and enters vertex 1 by its c1, (10, 10). The
    // other two controls, both (1, 0), belong to sides without a neighbour and must survive the
    // undo as well.
    path.AddVert(Vert(Point2(0, 0), Point2(0, 10), Point2(1, 0)));
    path.AddVert(Vert(Point2(10, 0), Point2(1, 0), Point2(10, 10), 1));
    path.AddPrim(Prim::Bezier, 0, 1);
    const Snapshot before(path);
    UndoSplitPrimitive step(&path, 0, 0.5f);
    ASSERT_EQ(path.Verts.list.size(), 3);
    ASSERT_EQ(path.Prims.list.size(), 2);
    const Vert& mid = path.Verts.list[1];
    // At t = 0.5 a cubic weighs its four points 1, 3, 3, 1 over 8. That gives x = (0 + 0 + 30 +
    // 10) / 8 = 5 and y = (0 + 30 + 30 + 0) / 8 = 7.5.
    EXPECT_FLOAT_EQ(mid.pos.x, 5.0f);
    EXPECT_FLOAT_EQ(mid.pos.y, 7.5f);
    EXPECT_EQ(mid.flags, 1);
    // The first half's outgoing control is the midpoint of (0, 0) and (0, 10), so the split
    // changes the c0 of an existing vertex and not just the lists' lengths. Undo has to bring the
    // 10 back.
    EXPECT_FLOAT_EQ(path.Verts.list[0].c0.y, 5.0f) << "first half's control";
    EXPECT_EQ(path.Prims.list[0], (Prim { Prim::Bezier, 0, 1 }));
    EXPECT_EQ(path.Prims.list[1], (Prim { Prim::Bezier, 1, 2 }));
    step.Undo();
    EXPECT_EQ(Snapshot(path), before);
}

TEST_F(PathStepsTest, SplittingTheClosingLineOfALoop)
{
    auto path = square();
    const Snapshot before(*path);
    UndoSplitPrimitive step(path.get(), 3, 0.25f);
    ASSERT_EQ(path->Verts.list.size(), 5);
    EXPECT_FLOAT_EQ(path->Verts.list[0].pos.y, 7.5f) << "inserted where the closing line ends";
    EXPECT_TRUE(path->IsClosed());
    step.Undo();
    EXPECT_EQ(Snapshot(*path), before);
}

// Each case gives the primitives, the number of vertices and the first vertex expected after the
// deletion, which together fix both the new order and the renumbering.
TEST_F(PathStepsTest, DeletingAPrimitive)
{
    struct Case
    {
        const char* label;
        bool closed;
        int primitive;
        Prims after;
        int vertsAfter;
        Point2 firstVertex;
    };
    // A vertex goes only when its last primitive goes: deleting 0-1 of the chain drops vertex 0
    // and (10, 0) becomes the first. Deleting 1-2 of the chain leaves all four in use, so their
    // numbers stay and only the list order changes. Deleting 1-2 of the loop rotates the vertices
    // to 2, 3, 0, 1, which puts (10, 10) first.
    const Case cases[] = {
        { "first of an open chain drops vertex 0", false, 0, chain({ { 0, 1 }, { 1, 2 } }), 3, { 10, 0 } },
        { "middle of a chain leaves two runs, the later first", false, 1, chain({ { 2, 3 }, { 0, 1 } }), 4,
            { 0, 0 } },
        { "last of a chain drops its end", false, 2, chain({ { 0, 1 }, { 1, 2 } }), 3, { 0, 0 } },
        { "side of a loop leaves a chain from its end", true, 1, chain({ { 0, 1 }, { 1, 2 }, { 2, 3 } }), 4,
            { 10, 10 } },
        { "closing side of a loop", true, 3, chain({ { 0, 1 }, { 1, 2 }, { 2, 3 } }), 4, { 0, 0 } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        auto path = square(k.closed);
        // A value other than -1, so that the reset by the deletion and the return by the undo can
        // both be seen.
        path->StartV = 2;
        const Snapshot before(*path);
        UndoDeletePrim step(path.get(), k.primitive, path->StartV);
        EXPECT_EQ(path->Prims.list, k.after);
        EXPECT_EQ(path->Verts.list.size(), k.vertsAfter);
        EXPECT_EQ(path->Verts.list[0].pos, k.firstVertex);
        EXPECT_EQ(path->StartV, -1);
        step.Undo();
        EXPECT_EQ(Snapshot(*path), before);
        // The second round checks that a redo leaves the step able to undo again, not just that
        // the first undo works.
        step.Redo();
        EXPECT_EQ(path->Prims.list, k.after);
        step.Undo();
        EXPECT_EQ(Snapshot(*path), before);
    }
}

TEST_F(PathStepsTest, DeletingAPrimitiveOfAnUnorderedPathUsesSnapshots)
{
    auto path = square();
    // The list now reads 2-3, 1-2, 0-1, 3-0, so a primitive no longer ends where the next one
    // begins. The step then reports simple as false, and undo must still return this odd order.
    std::swap(path->Prims.list[0], path->Prims.list[2]);
    const Snapshot before(*path);
    UndoDeletePrim step(path.get(), 1, -1);
    EXPECT_FALSE(step.simple);
    EXPECT_EQ(path->Prims.list.size(), 3);
    step.Undo();
    EXPECT_EQ(Snapshot(*path), before);
}

TEST_F(PathStepsTest, DeletingAVertexJoinsItsPrimitivesAndUndoRestoresThem)
{
    struct Case
    {
        const char* label;
        bool closed;
        int vertex;
        Prims after;
    };
    // Removing corner 1 joins 0-1 and 1-2 into one line from 0 to the old vertex 2, now numbered
    // 1. At the end of a chain there is nothing to join, so the single primitive there goes with
    // its vertex.
    const Case cases[] = {
        { "corner of a loop", true, 1, chain({ { 0, 1 }, { 1, 2 }, { 2, 0 } }) },
        { "start of a chain", false, 0, chain({ { 0, 1 }, { 1, 2 } }) },
        { "end of a chain", false, 3, chain({ { 0, 1 }, { 1, 2 } }) },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        auto path = square(k.closed);
        path->Prims.list[0].type = Prim::Bezier; // a joined pair of mixed kinds becomes a line
        path->StartV = k.vertex;
        const Snapshot before(*path);
        UndoDeleteVertex step(path.get(), k.vertex, path->StartV);
        EXPECT_EQ(path->Verts.list.size(), 3);
        EXPECT_EQ(path->StartV, -1);
        Prims got = path->Prims.list;
        // Works on a copy so that the path itself is untouched. When the end of the chain is
        // deleted, the Bezier at the front survives, and the expected chains hold lines only.
        for (Prim& p : got)
            p.type = Prim::Line;
        EXPECT_EQ(got, k.after);
        step.Undo();
        EXPECT_EQ(Snapshot(*path), before);
        step.Redo();
        step.Undo();
        EXPECT_EQ(Snapshot(*path), before);
    }
}

TEST_F(PathStepsTest, AddedPointsUndoOneVertexAndOneSegment)
{
    auto path = polyline({ { 0, 0 }, { 5, 0 } }, false);
    const Snapshot before(*path);
    const Vert added(Point2(5, 5), Point2(1, 0), Point2(1, 0));
    // The last argument is the existing vertex that the new segment starts from. The new vertex
    // gets index 2, so the segment is a Bezier from 1 to 2.
    history.Push(new UndoAddLinePoint(path.get(), added, 1));
    ASSERT_EQ(path->Verts.list.size(), 3);
    EXPECT_EQ(path->Prims.list.last(), (Prim { Prim::Bezier, 1, 2 }));
    const Snapshot after(*path);
    history.Undo();
    EXPECT_EQ(Snapshot(*path), before);
    history.Redo();
    EXPECT_EQ(Snapshot(*path), after);
}

// Two edits merge only if they touch the same node and lie close in time. The cases put the limit
// somewhere between 250 and 350 ms, and show that another node does not merge even after 100 ms.
TEST_F(PathStepsTest, VertexEditsOfOneDragMerge)
{
    struct Case
    {
        const char* label;
        int secondIndex;
        qint32 gap;
        bool merges;
    };
    const Case cases[] = {
        { "same node 250 ms apart", 1, 250, true },
        { "same node 350 ms apart", 1, 350, false },
        { "other node 100 ms apart", 2, 100, false },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // The previous case's path is gone by now, but its undone steps are still in the history
        // and point to it. They have to be dropped before new steps are pushed.
        history.Clear();
        auto path = square();
        const Snapshot before(*path);
        auto* first = new UndoEditVerts({ { Vert(Point2(11, 1)), 1, path.get() } });
        // Set by hand and before the push, so the result depends on the gap in the table and not
        // on how fast the test runs.
        first->stamp = 1000;
        history.Push(first);
        auto* second = new UndoEditVerts({ { Vert(Point2(12, 2)), k.secondIndex, path.get() } });
        second->stamp = 1000 + k.gap;
        history.Push(second);
        EXPECT_EQ(history.undoList.count, k.merges ? 1 : 2);
        // A merged step needs one undo and separate steps need two. Either way the original square
        // must return, so merging has to keep the first edit's old value and not the intermediate
        // (11, 1).
        while (history.CanUndo())
            history.Undo();
        EXPECT_EQ(Snapshot(*path), before);
    }
}

TEST_F(PathStepsTest, VertexAndPrimitiveEditsSwapTheirValues)
{
    auto path = square();
    const Snapshot before(*path);
    // Both steps take effect on construction. Each holds the value that is currently not in the
    // path and exchanges it on every undo or redo.
    UndoEditVerts verts({ { Vert(Point2(3, 3)), 0, path.get() } });
    UndoEditPrims prims({ { Prim { Prim::Bezier, 0, 1 }, 0, path.get() } });
    EXPECT_EQ(path->Verts.list[0].pos, Point2(3, 3));
    EXPECT_EQ(path->Prims.list[0].type, Prim::Bezier);
    EXPECT_TRUE(verts.KeepsToolState());
    EXPECT_FALSE(prims.KeepsToolState());
    // The steps are undone in the reverse of the order in which they were built, as the history
    // would do it.
    prims.Undo();
    verts.Undo();
    EXPECT_EQ(Snapshot(*path), before);
    verts.Redo();
    EXPECT_EQ(path->Verts.list[0].pos, Point2(3, 3));
}

TEST_F(PathStepsTest, ClosingPaths)
{
    struct Case
    {
        const char* label;
        QList<QList<Point2>> runs;
        float tolerance;
        bool merged;
        int lines;
    };
    // With a tolerance of 0.5, a gap of 0.0005 merges the two ends, a gap of 0.3 gets a line and a
    // gap of 2 stays open. In the last case the facing ends, 0.2 apart, get a line, while the
    // remaining ends (0, 0) and (0, 10) are too far apart to close.
    const Case cases[] = {
        { "ends 0.0005 apart merge", { { { 0, 0 }, { 10, 0 }, { 5, 8 }, { 0.0005f, 0 } } }, 0.5f, true, 0 },
        { "ends 0.3 apart get a line", { { { 0, 0 }, { 10, 0 }, { 5, 8 }, { 0.3f, 0 } } }, 0.5f, false, 1 },
        { "ends too far apart stay", { { { 0, 0 }, { 10, 0 }, { 5, 8 }, { 2, 0 } } }, 0.5f, false, 0 },
        { "two runs joined at their facing ends first",
            { { { 0, 0 }, { 10, 0 } }, { { 10.2f, 0 }, { 10.2f, 10 }, { 0, 10 } } }, 0.5f, false, 1 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        PathShape path;
        for (const auto& run : k.runs) {
            // Numbers the lines from where this run's vertices begin. The second run of the last
            // case starts at 2 and gets 2-3 and 3-4, so no line links the runs before the step
            // does.
            const int first = int(path.Verts.list.size());
            for (const Point2& q : run)
                path.AddVert(Vert(q));
            for (int i = first; i + 1 < int(path.Verts.list.size()); ++i)
                path.AddPrim(Prim::Line, i, i + 1);
        }
        // Marks the incoming control of the last vertex. A merge removes that vertex, so its
        // control must turn up on vertex 0 or the shape of the closing segment would be lost.
        path.Verts.list.last().c1 = Point2(7, 7);
        const Snapshot before(path);
        UndoClosePath step(&path, k.tolerance);
        EXPECT_EQ(step.merged, k.merged);
        EXPECT_EQ(step.lines.size(), k.lines);
        EXPECT_EQ(step.ChangedPath(), k.merged || k.lines > 0);
        if (k.merged) {
            // A merge removes the last vertex and points the last primitive at vertex 0 instead.
            EXPECT_EQ(path.Verts.list.size(), before.verts.size() - 1);
            EXPECT_EQ(path.Prims.list.last().p1, 0);
            EXPECT_EQ(path.Verts.list[0].c1, Point2(7, 7)) << "the kept vertex takes the incoming control";
        }
        // Taken in every case, including the one without a change, where undo and redo must both
        // leave the path as it was.
        const Snapshot after(path);
        step.Undo();
        EXPECT_EQ(Snapshot(path), before);
        step.Redo();
        EXPECT_EQ(Snapshot(path), after);
    }
}

TEST_F(PathStepsTest, ClosingInsertsALineThenMergesAndUndoTakesBothBack)
{
    // Run one ends 0.2 from run two, whose end meets run one's start.
    PathShape path;
    // Vertices 1 and 2 are 0.2 apart and get a line; vertices 4 and 0 are 0.0002 apart and merge.
    // One step therefore makes both kinds of change, and undo has to take back both.
    for (const Point2& q :
        { Point2(0, 0), Point2(10, 0), Point2(10.2f, 0), Point2(10.2f, 10), Point2(0, 0.0002f) })
        path.AddVert(Vert(q));
    path.AddPrim(Prim::Line, 0, 1);
    path.AddPrim(Prim::Line, 2, 3);
    path.AddPrim(Prim::Line, 3, 4);
    const Snapshot before(path);
    events.types.clear();
    UndoClosePath step(&path, 0.5f);
    EXPECT_EQ(step.lines.size(), 1);
    EXPECT_TRUE(step.merged);
    EXPECT_TRUE(path.IsClosed());
    // The line and the merge together send a single event.
    EXPECT_EQ(events.types, (std::vector<unsigned> { LE_PROJECT_MODIFIED_NOREDRAW }));
    const Snapshot after(path);
    step.Undo();
    EXPECT_EQ(Snapshot(path), before);
    step.Redo();
    EXPECT_EQ(Snapshot(path), after);
}

TEST_F(PathStepsTest, ClosingAPathOfOnePrimitiveChangesNothing)
{
    // The ends are 0.0001 apart, closer than the pair that merges in ClosingPaths, so it is the
    // single primitive that keeps the step from acting. It must then send no event either.
    auto path = polyline({ { 0, 0 }, { 0.0001f, 0 } }, false);
    const Snapshot before(*path);
    events.types.clear();
    UndoClosePath step(path.get(), 0.5f);
    EXPECT_FALSE(step.ChangedPath());
    EXPECT_EQ(Snapshot(*path), before);
    EXPECT_TRUE(events.types.empty());
}

TEST_F(PathStepsTest, ReversingTwiceGivesBackTheIdenticalPath)
{
    for (bool closed : { true, false }) {
        SCOPED_TRACE(closed ? "loop" : "chain");
        auto path = square(closed);
        // An uneven control makes the reversal visible in the vertex data as well. With the plain
        // square, mistakes in handling the controls could go unnoticed.
        path->Verts.list[1].c0 = Point2(4, 4);
        path->StartV = 1;
        path->Direction = 1;
        const Snapshot before(*path);
        UndoReversePath step(path.get());
        EXPECT_EQ(path->Direction, -1);
        // In the loop vertex 0 stays and vertex i becomes 4 - i, so 1 turns into 3. In the chain
        // vertex i becomes 3 - i, so 1 turns into 2.
        EXPECT_EQ(path->StartV, closed ? 3 : 2);
        if (closed) {
            EXPECT_EQ(path->Verts.list[0], before.verts[0]) << "a loop keeps vertex 0";
        }
        EXPECT_EQ(path->IsClosed(), closed);
        // The constructor has reversed the path once, and Redo reverses it again. Two reversals
        // must cancel out completely, including Direction and StartV.
        step.Redo();
        EXPECT_EQ(Snapshot(*path), before);
    }
}

TEST_F(PathStepsTest, TheTangentCircleMarkerSwitchesTheToolMode)
{
    struct Window : UndoSelectionHost
    {
        Window() { UndoSelectionHost::SetCurrent(this); }
        ShapeSelection& Selection() override { return selection; }
        void SetSelection(const QList<Shape*>&) override { }
        void SetToolMode(int m) override { mode = m; }
        ShapeSelection selection { 0 };
        // Starts at 0, which neither undo nor redo sets, so 1 and 27 below can only come from the
        // step.
        int mode = 0;
    } window;
    history.Push(new UndoGenerateTangentCircle);
    history.Undo();
    EXPECT_EQ(window.mode, 1);
    history.Redo();
    EXPECT_EQ(window.mode, 27);
    // The redo has put the marker back among the steps that can be undone. It is the only one, so
    // nothing is left to undo once it is discarded.
    EXPECT_TRUE(history.DiscardNewestOfType(UndoTypeId::GenerateTangentCircle));
    EXPECT_FALSE(history.CanUndo());
}
