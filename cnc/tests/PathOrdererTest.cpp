/*
 * Checks how PathOrderer rearranges a list of paths: by weighted travel from a running point, with
 * inner paths ahead of those around them, and with open paths turned round when that shortens the
 * approach. The fixture owns the paths and, for a run, rebuilds the containment tree, the
 * dependency graph and the orderer's inputs; the ordering then happens in place, so tests read the
 * result from the same path list, sort keys and current point. A run leaves the current point
 * where the last path ended, and tests that run twice empty the tree in between. The last test
 * watches the log through a global message handler.
 */
#include "cnc/builder/PathOrderer.h"
#include "app/DebugLog.h"
#include "cnc/builder/PathDependencyGraph.h"
#include "geometry/PathTree.h"
#include "shapes/PathShape.h"

#include "GeneratorTestPaths.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<PathShape> Polyline(std::initializer_list<Point2> pts, bool closed)
{
    return std::unique_ptr<PathShape>(MakePolyline(pts, closed));
}

// Vertices run from corner (x, y) to (x + size, y), then up and back, so on Square(0, 0, 10) a
// StartV of 1 means (10, 0) and 2 means (10, 10).
std::unique_ptr<PathShape> Square(float x, float y, float size)
{
    return Polyline({ { x, y }, { x + size, y }, { x + size, y + size }, { x, y + size } }, true);
}

// Where the path is entered once it has been ordered; p0 is an index into the vertices. The path
// must have a primitive, so this can't be asked of the empty PathShape some tests add.
Point2 Entry(const PathShape& p)
{
    return p.verts()[p.prims().first().p0].pos;
}

// Fills the record the way the generators do: tree, graph with optional
// containment edges, current point and the score pass.
class OrdererTest : public ::testing::Test
{
protected:
    // Declared first and so destroyed last: the members below keep raw pointers to these paths.
    std::vector<std::unique_ptr<PathShape>> owned;
    PathTree tree;
    PathDependencyGraph graph;
    PathOrderer orderer;

    PathShape* Add(std::unique_ptr<PathShape> p)
    {
        owned.push_back(std::move(p));
        return owned.back().get();
    }

    // The start point is not set here: a run begins wherever the test put orderer.current or the
    // previous run left it. Paths in skipNodes stay in the list to be ordered but get no graph
    // node.
    void Order(int options, bool containmentEdges, const QList<PathShape*>& skipNodes = {})
    {
        QList<Shape*> shapes;
        for (auto& p : owned)
            shapes.append(p.get());
        tree.includeOpen = true;
        tree.Build(shapes, false, nullptr, 0, 0);
        graph.Clear();
        for (auto& p : owned)
            if (!skipNodes.contains(p.get())) graph.AddNode(p.get(), 0);
        // The parent is named first because it is the one that waits: a square around another may
        // go only after the inner one.
        if (containmentEdges)
            for (PathTree::Node* n : std::as_const(tree.nodes))
                if (n->parent) graph.AddDependency(n->parent->shape, 0, n->shape, 0);
        // Comes after the last node and edge, so that the ready set is taken from the finished
        // graph.
        graph.CollectReady();
        // The previous run left its own order here; refilling from owned restores the list order
        // that settles ties.
        orderer.paths.clear();
        for (auto& p : owned)
            orderer.paths.append(p.get());
        orderer.containment = &tree;
        orderer.dependencies = &graph;
        orderer.options = options;
        orderer.passes = { PathOrderer::ByScore };
        orderer.OrderShapes();
    }
};

// Order() leaves weights, grid and sweep direction alone, so these defaults are what the distances
// in the tests below are worked out with.
TEST(PathOrdererRecord, StartsWithEmptyListsModeZeroAndTheScoreWeights)
{
    const PathOrderer o;
    EXPECT_TRUE(o.paths.isEmpty());
    EXPECT_TRUE(o.passes.isEmpty());
    EXPECT_EQ(o.options, 0);
    EXPECT_EQ(o.sweepDirection, Point2(1, 0));
    EXPECT_FLOAT_EQ(o.grid, 25.0f);
    EXPECT_FLOAT_EQ(o.weightX, 1.0f);
    EXPECT_FLOAT_EQ(o.weightY, 1.5f);
    EXPECT_EQ(o.current, Point2());
    EXPECT_EQ(o.currentDirection, Point2());
    EXPECT_EQ(o.dependencies, nullptr);
    EXPECT_EQ(o.containment, nullptr);
    EXPECT_EQ(o.progress, nullptr);
}

TEST_F(OrdererTest, EmptyListStaysEmpty)
{
    Order(0x109, true);
    EXPECT_TRUE(orderer.paths.isEmpty());
    EXPECT_EQ(orderer.current, Point2(0, 0));
}

TEST_F(OrdererTest, NearestByWeightedTravelWithTiesToEarlierPath)
{
    struct Case
    {
        Point2 firstStart, secondStart;
        bool secondWins;
    };
    const Case cases[] = {
        { { 0, 7 }, { 10, 0 }, true }, // 7 * 1.5 = 10.5 > 10
        { { 10, 0 }, { 0, 7 }, false },
        { { 5, 0 }, { -5, 0 }, false }, // tie: list order holds
        { { 0, -4 }, { 0, 4 }, false },
        { { 0, 6 }, { 8.9f, 0 }, true },
    };
    for (const Case& c : cases) {
        // Each case starts afresh: the old paths go, the tree is emptied, and the point returns to
        // the origin from the end of the last case's path.
        owned.clear();
        tree.Reset();
        PathShape* a = Add(Polyline({ c.firstStart, c.firstStart + Point2(0.5f, 0) }, false));
        // Both paths run 0.5 to the right, so in the (5, 0) and (-5, 0) case the second one's end
        // is only 4.5 away. It still counts as a tie, since without the 0x100 option only starts
        // are measured.
        PathShape* b = Add(Polyline({ c.secondStart, c.secondStart + Point2(0.5f, 0) }, false));
        orderer.current = { 0, 0 };
        Order(0x008, false);
        ASSERT_EQ(orderer.paths.size(), 2);
        EXPECT_EQ(orderer.paths[0], c.secondWins ? b : a) << c.firstStart.x << "," << c.firstStart.y;
    }
}

// The outer square starts at distance 0 but waits for the inner one. From (40, 40) its corner at
// (0, 0) is then far nearer than (300, 0), which leaves the separate square for last.
TEST_F(OrdererTest, InnerPathFirstEvenWhenOuterIsNearer)
{
    PathShape* outer = Add(Square(0, 0, 100));
    PathShape* inner = Add(Square(40, 40, 10));
    PathShape* far = Add(Square(300, 0, 10));
    Order(0x109, true);
    ASSERT_EQ(orderer.paths, (QList<PathShape*> { inner, outer, far }));
    EXPECT_EQ(orderer.sortKeys(), (QList<int> { 0, 1, 2 }));
    EXPECT_EQ(orderer.current, Point2(300, 0)); // end of the last closed path
    EXPECT_EQ(graph.NodeCount(), 0);
    EXPECT_TRUE(tree.byShape.isEmpty());
}

TEST_F(OrdererTest, ContainmentOptionAloneHoldsTheOuterPathBack)
{
    // Without graph edges only the tree keeps the outer path waiting.
    PathShape* outer = Add(Square(0, 0, 100));
    PathShape* inner = Add(Square(40, 40, 10));
    Order(0x009, false);
    EXPECT_EQ(orderer.paths, (QList<PathShape*> { inner, outer }));
    owned.clear();
    tree.Reset();
    outer = Add(Square(0, 0, 100));
    inner = Add(Square(40, 40, 10));
    // The first run ended elsewhere; from the origin the outer square is at distance 0 and wins as
    // soon as the 0x001 bit is gone.
    orderer.current = { 0, 0 };
    Order(0x008, false);
    EXPECT_EQ(orderer.paths, (QList<PathShape*> { outer, inner }));
}

TEST_F(OrdererTest, OpenPathReversedWhenItsEndIsNearer)
{
    struct Case
    {
        Point2 start, end;
        int options;
        bool reversed;
    };
    const Case cases[] = {
        { { 20, 0 }, { 5, 0 }, 0x108, true }, { { 20, 0 }, { 5, 0 }, 0x008, false }, // no reversal option
        { { 5, 0 }, { -5, 0 }, 0x108, false }, // equal distances
    };
    for (const Case& c : cases) {
        owned.clear();
        tree.Reset();
        PathShape* p = Add(Polyline({ c.start, c.end }, false));
        orderer.current = { 0, 0 };
        Order(c.options, false);
        EXPECT_EQ(Entry(*p), c.reversed ? c.end : c.start) << c.options;
        EXPECT_EQ(orderer.current, c.reversed ? c.start : c.end);
        // The direction is that of the path as cut: entered at (5, 0) and left at (20, 0), the
        // first case gives (1, 0), while the unreversed second gives (-1, 0).
        EXPECT_EQ(orderer.currentDirection, (c.reversed ? c.start - c.end : c.end - c.start).Normalized());
    }
}

TEST_F(OrdererTest, StartVertexRotatesAndDirectionReverses)
{
    struct Case
    {
        int direction;
        Point2 second; // vertex reached by the first primitive
    };
    for (const Case& c : { Case { 0, { 10, 10 } }, Case { 1, { 0, 0 } } }) {
        owned.clear();
        tree.Reset();
        PathShape* p = Add(Square(0, 0, 10));
        p->StartV = 1;
        p->Direction = c.direction;
        Order(0x109, true);
        ASSERT_EQ(p->prims().size(), 4);
        EXPECT_EQ(Entry(*p), Point2(10, 0));
        EXPECT_EQ(p->verts()[p->prims().first().p1].pos, c.second);
        EXPECT_EQ(orderer.current, Point2(10, 0)); // closed: back at the entry
        // Still one closed chain.
        for (qsizetype i = 0; i < 4; ++i)
            EXPECT_EQ(p->prims()[i].p1, p->prims()[(i + 1) % 4].p0);
    }
}

// StartV names the last vertex of an open path, which can only be entered there by running it
// backwards. That holds without the 0x100 option and although the other end lies at the start
// point.
TEST_F(OrdererTest, OpenPathStartingAtItsEndRunsBackwards)
{
    PathShape* p = Add(Polyline({ { 0, 0 }, { 5, 0 }, { 9, 3 } }, false));
    p->StartV = 2;
    Order(0x009, false);
    EXPECT_EQ(Entry(*p), Point2(9, 3));
    EXPECT_EQ(orderer.current, Point2(0, 0));
}

// The empty path overtakes one that precedes it in the list, and since it has no position the
// point goes straight on to the other path, from (1, 0) to (2, 0).
TEST_F(OrdererTest, PathWithoutPrimitivesIsPlacedFirstWithoutMoving)
{
    PathShape* near = Add(Polyline({ { 1, 0 }, { 2, 0 } }, false));
    PathShape* empty = Add(std::make_unique<PathShape>());
    orderer.current = { 0, 0 };
    Order(0x108, false);
    EXPECT_EQ(orderer.paths, (QList<PathShape*> { empty, near }));
    EXPECT_EQ(orderer.current, Point2(2, 0));
}

// The nearer square stays behind the far one, yet the run still walks the list: the point finishes
// at the last square's entry.
TEST_F(OrdererTest, WithoutOptionsListOrderStandsButStartVerticesApply)
{
    PathShape* empty = Add(std::make_unique<PathShape>());
    PathShape* far = Add(Square(100, 0, 10));
    PathShape* near = Add(Square(1, 0, 10));
    far->StartV = 2;
    Order(0, false);
    EXPECT_EQ(orderer.paths, (QList<PathShape*> { empty, far, near }));
    EXPECT_EQ(Entry(*far), Point2(110, 10));
    EXPECT_EQ(orderer.current, Point2(1, 0));
}

TEST_F(OrdererTest, PathWithoutNodeStopsThePassAndKeepsItsKey)
{
    // By distance the orphan would be first, at 1 against 10 and 50, so only its lack of a node
    // keeps it from being chosen.
    PathShape* a = Add(Polyline({ { 50, 0 }, { 51, 0 } }, false));
    PathShape* orphan = Add(Polyline({ { 1, 0 }, { 2, 0 } }, false));
    PathShape* c = Add(Polyline({ { 10, 0 }, { 11, 0 } }, false));
    Order(0x008, false, { orphan });
    // c gets key 0 and a key 1; the orphan keeps 0 and stays ahead of c,
    // as it was in the list.
    EXPECT_EQ(orderer.paths, (QList<PathShape*> { orphan, c, a }));
    EXPECT_EQ(orderer.sortKeys(), (QList<int> { 0, 0, 1 }));
}

TEST_F(OrdererTest, CutOrderPassGroupsBeforeScoring)
{
    PathShape* late = Add(Polyline({ { 1, 0 }, { 2, 0 } }, false));
    PathShape* early = Add(Polyline({ { 90, 0 }, { 91, 0 } }, false));
    PathShape* earlyFar = Add(Polyline({ { 95, 0 }, { 96, 0 } }, false));
    late->CutOrder = 5;
    early->CutOrder = 1;
    earlyFar->CutOrder = 1;
    QList<Shape*> shapes { late, early, earlyFar };
    graph.Clear();
    for (Shape* s : shapes)
        graph.AddNode(s, 0);
    graph.CollectReady();
    // Set up by hand because Order() runs the score pass alone. The list puts 95 ahead of 90 so
    // that scoring within cut order 1 has something to swap.
    orderer.paths = { late, earlyFar, early };
    orderer.dependencies = &graph;
    orderer.options = 0x008;
    orderer.passes = { PathOrderer::ByCutOrder, PathOrderer::ByScore };
    orderer.OrderShapes();
    EXPECT_EQ(orderer.paths, (QList<PathShape*> { early, earlyFar, late }));
    // Keys run on across the groups, so late gets 2 and not a fresh 0, in spite of starting only 1
    // away.
    EXPECT_EQ(orderer.sortKeys(), (QList<int> { 0, 1, 2 }));
}

// A Qt message handler is a plain function and can carry no state, so the target list has to be
// global.
QStringList* capturedLines = nullptr;

void CaptureLine(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLines) capturedLines->append(message);
}

TEST_F(OrdererTest, ScorePassLogsItsTimeOnlyWhileTheDebugLogIsOn)
{
    Add(Square(0, 0, 10));
    Add(Square(20, 0, 10));
    QStringList lines;
    capturedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(CaptureLine);
    const bool wasOn = DebugLogEnabled;
    DebugLogEnabled = false;
    Order(0x008, false);
    const qsizetype quiet = lines.size();
    DebugLogEnabled = true;
    tree.Reset();
    Order(0x008, false);
    // Flag, handler and pointer are put back before the first assertion: a failing ASSERT leaves
    // the function, and capturedLines would then point to a dead local list.
    DebugLogEnabled = wasOn;
    qInstallMessageHandler(previous);
    capturedLines = nullptr;

    EXPECT_EQ(quiet, 0);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Optimize by score: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" ms")));
}

} // namespace
