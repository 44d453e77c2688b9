/*
 * Checks the order in which pocket regions, their depth levels and the rings within a region are
 * cut. Hand-made regions go through OrderRunsByNearest, which reorders the tree in place and moves
 * a running point. Copies of regions, one set per depth, go through OrderLevelGroups, which lists
 * them area by area or depth by depth. Nested rings go through ChainRings, which empties a path
 * tree into groups that can be cut without leaving the region. Who frees the shapes differs
 * between the tests, so look at the end of each before adding shapes.
 */
#include "PocketTestSupport.h"

#include "cnc/builder/DepthLevels.h"
#include "cnc/builder/OrderRunsByNearest.h"
#include "geometry/PathTree.h"

#include <algorithm>
#include <vector>

namespace {

// Regions made by hand: one outline each, placed by its bounds centre.
class HandRegions : public ::testing::Test
{
protected:
    ~HandRegions() override { qDeleteAll(shapes); }

    // Builds a square of side 2 * half around the centre. The islands value decides the run:
    // neighbours in the tree with the same nestedIslandCount are sorted among themselves. The
    // fixture deletes the outline, while the region is left to the tree.
    ShapePathTree::Region* Add(float cx, float cy, int islands = 0, float half = 1.0f)
    {
        PathShape* outline = MakeRectangle(cx - half, cy - half, cx + half, cy + half);
        shapes.append(outline);
        auto* region = new ShapePathTree::Region;
        region->shapes = { outline };
        region->bounds = outline->GetBounds();
        region->nestedIslandCount = islands;
        tree.regions.append(region);
        return region;
    }

    QList<Shape*> shapes;
    ShapePathTree tree;
};

// Turns the regions back into the centres given to Add, in their present order; x and y of the
// bounds are its low corner.
QList<Point2> Centres(const ShapePathTree& tree)
{
    QList<Point2> out;
    for (const ShapePathTree::Region* r : tree.regions)
        out.append(Point2(r->bounds.x + r->bounds.width / 2, r->bounds.y + r->bounds.height / 2));
    return out;
}

} // namespace

TEST_F(HandRegions, OrderRunsByNearestWeighsVerticalTravelMore)
{
    Add(0, 10);
    Add(11.1f, 0);
    Point2 p(0, 0);
    OrderRunsByNearest(tree, p);
    // 1.25 * 10^2 = 125 against 11.1^2 = 123.2.
    EXPECT_EQ(Centres(tree), (QList<Point2> { { 11.1f, 0 }, { 0, 10 } }));
    // The point moved with the swap to (11.1, 0). The region left over was already in its place,
    // so the point does not go on to (0, 10).
    EXPECT_EQ(p, Point2(11.1f, 0));
}

TEST_F(HandRegions, OrderRunsByNearestKeepsTiesAndTheRunningPointWhenNothingMoves)
{
    Add(10, 0);
    Add(-10, 0);
    Add(0, 30);
    Point2 p(0, 0);
    OrderRunsByNearest(tree, p);
    // The two at 10 tie: the first stays first and the point stays put; the
    // next search still measures from the origin.
    EXPECT_EQ(Centres(tree), (QList<Point2> { { 10, 0 }, { -10, 0 }, { 0, 30 } }));
    EXPECT_EQ(p, Point2(0, 0));
}

// Within the first run 40 is swapped ahead of 50 and the point moves to 40. From there 30 is
// nearer than 1, so the second run is swapped too and the point ends at 30. By distance alone the
// region at 1 would have come first of all four.
TEST_F(HandRegions, OrderRunsByNearestNeverMovesRegionsBetweenRuns)
{
    Add(50, 0, 0);
    Add(40, 0, 0);
    Add(1, 0, 1);
    Add(30, 0, 1);
    Point2 p(0, 0);
    OrderRunsByNearest(tree, p);
    EXPECT_EQ(Centres(tree), (QList<Point2> { { 40, 0 }, { 50, 0 }, { 30, 0 }, { 1, 0 } }));
    EXPECT_EQ(p, Point2(30, 0));
}

// The first level holds one region without shapes. Area by area takes its regions from that level
// and so finds nothing, while depth by depth goes on to the second level and lists both copies.
TEST_F(HandRegions, LevelsWithoutShapesAddNothingToTheOrder)
{
    ShapePathTree::Region* a = Add(0, 0);
    ShapePathTree::Region* b = Add(20, 0);
    DepthLevels levels;
    auto empty = std::make_unique<ShapePathTree>();
    empty->regions.append(new ShapePathTree::Region);
    levels.AddTree(std::move(empty), 0.0f);
    levels.AddCopies({ a, b }, -1.0f);
    CutBuilder builder;
    for (bool depthByDepth : { false, true }) {
        QList<const ShapePathTree::Region*> order;
        builder.OrderLevelGroups(levels, depthByDepth, Point2(0, 0), order);
        EXPECT_EQ(order.size(), depthByDepth ? 2 : 0) << "area by area starts from the first level's regions";
    }
    DepthLevels two;
    two.AddCopies({ a, b }, -1.0f);
    two.AddCopies({ a, b }, -2.0f);
    QList<const ShapePathTree::Region*> order;
    // From (30, 0) region b is 10 away and a is 30, so b's two levels come before a's.
    builder.OrderLevelGroups(two, false, Point2(30, 0), order);
    ASSERT_EQ(order.size(), 4);
    // The order points to the copies made by AddCopies, not to a and b themselves, so it is the
    // outline lists that are compared.
    EXPECT_EQ(order[0]->shapes, b->shapes) << "the nearer region first, all its levels";
    EXPECT_EQ(order[1]->shapes, b->shapes);
    EXPECT_EQ(order[2]->shapes, a->shapes);
}

TEST(LevelOrder, ARegionInsideAnotherOnesHoleFollowsItsOwnLevels)
{
    // A pocket around an island that holds a pocket of its own.
    const QList<Shape*> shapes { MakeRectangle(0, 0, 60, 40), MakeRectangle(10, 10, 50, 30),
        MakeRectangle(20, 15, 40, 25) };
    ShapePathTree tree;
    tree.build(shapes, nullptr);
    // The middle rectangle is the hole of the outer region, and the innermost one starts a region
    // of its own.
    ASSERT_EQ(tree.regions.size(), 2);
    DepthLevels levels;
    for (int k = 1; k <= 3; ++k)
        levels.AddCopies(tree.regions, -float(k));
    CutBuilder builder;
    QList<const ShapePathTree::Region*> order;
    builder.OrderLevelGroups(levels, false, Point2(30, 20), order);
    ASSERT_EQ(order.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // i / 3 * 3 is the first index of a block of three: 0 for i up to 2, then 3.
        EXPECT_EQ(order[i]->shapes.first(), order[i / 3 * 3]->shapes.first()) << "three levels of one region";
        // IndexOf counts levels from the top, so 0, 1, 2 within a block means that each region is
        // cut downwards.
        EXPECT_EQ(levels.IndexOf(order[i]), i % 3);
    }
    EXPECT_EQ(order[0]->shapes.first(), shapes[2]) << "the inner pocket is the nearer";
    qDeleteAll(shapes);
}

TEST(LevelOrder, ARegionWithinAnotherOnesBoundsIsNotTakenForItsChild)
{
    // An L-shaped pocket whose bounds hold a separate pocket in its corner.
    const QList<Shape*> shapes {
        MakePolyline({ { 0, 0 }, { 60, 0 }, { 60, 10 }, { 10, 10 }, { 10, 40 }, { 0, 40 } }, true),
        MakeRectangle(30, 20, 50, 35)
    };
    ShapePathTree tree;
    tree.build(shapes, nullptr);
    ASSERT_EQ(tree.regions.size(), 2);
    DepthLevels levels;
    for (int k = 1; k <= 3; ++k)
        levels.AddCopies(tree.regions, -float(k));
    CutBuilder builder;
    QList<const ShapePathTree::Region*> order;
    builder.OrderLevelGroups(levels, false, Point2(0, 0), order);
    ASSERT_EQ(order.size(), 6);
    QList<Shape*> outlines;
    for (const ShapePathTree::Region* g : std::as_const(order))
        outlines.append(g->shapes.first());
    EXPECT_EQ(outlines, (QList<Shape*> { shapes[0], shapes[0], shapes[0], shapes[1], shapes[1], shapes[1] }));

    // The list still holds the six groups of the first call; six expected again means the call
    // starts it over.
    builder.OrderLevelGroups(levels, true, Point2(0, 0), order);
    outlines.clear();
    for (const ShapePathTree::Region* g : std::as_const(order))
        outlines.append(g->shapes.first());
    // The centres are (30, 20) and (40, 27.5). From the origin the L is nearer, then the
    // rectangle; the next level begins with the rectangle, where the point already is, and the
    // third with the L for the same reason.
    EXPECT_EQ(outlines, (QList<Shape*> { shapes[0], shapes[1], shapes[1], shapes[0], shapes[0], shapes[1] }))
        << "depth by depth: level after level, each from the last centre";
    qDeleteAll(shapes);
}

TEST(RingChains, ChainsClimbFromTheDeepestRingWhileNothingElseIsInside)
{
    // Rings of a pocket with an island on its right: two rings round the
    // whole, two round the island, and two on the wide left side.
    PathShape* O0 = MakeRectangle(0, 0, 100, 40);
    PathShape* O1 = MakeRectangle(2, 2, 98, 38);
    PathShape* W2 = MakeRectangle(4, 4, 60, 36);
    PathShape* W3 = MakeRectangle(6, 6, 58, 34);
    PathShape* I1 = MakeRectangle(66, 11, 84, 29);
    PathShape* I0 = MakeRectangle(68, 13, 82, 27);
    // Listed out of order on purpose of nesting: the tree finds O0 around O1, and inside O1 two
    // branches, W2 with W3 and I1 with I0. At O1 only one chain can go on outwards.
    const QList<Shape*> rings { O0, I0, W2, O1, W3, I1 };
    PathTree tree;
    tree.includeOpen = true;
    tree.Build(rings, false, nullptr, 0, 0);

    std::unique_ptr<PathShape> outline(MakeRectangle(0, 0, 100, 40));
    std::unique_ptr<PathShape> island(MakeRectangle(68, 13, 82, 27));
    ShapePathTree::Region region;
    region.shapes = { outline.get(), island.get() };

    CutBuilder builder;
    builder.currentPoint = Point2(0, 0);
    std::vector<PassGroup> groups;
    builder.ChainRings(tree, groups, 6.0, region, true);
    EXPECT_TRUE(tree.nodes.isEmpty()) << "the tree is consumed";
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].paths, (QList<PathShape*> { W3, W2 }))
        << "the wide side first, then up to where the island is";
    EXPECT_EQ(groups[1].paths, (QList<PathShape*> { I0, I1, O1, O0 }));
    EXPECT_EQ(W3->ScratchFlag, PassFirstLoop);
    EXPECT_EQ(I0->ScratchFlag, PassFirstLoop);
    EXPECT_EQ(O0->ScratchFlag, PassOutermost);
    EXPECT_EQ(O1->ScratchFlag, 0);
    // Each ring after the first starts at its corner nearest where the last one ended.
    const Point2 w3End = W3->verts()[W3->prims().last().p1].pos;
    const Point2 w2Start = W2->verts()[W2->prims().first().p0].pos;
    // The corners (6, 6) and (4, 4) are 2.83 apart and any other pairing is at least 30, so the
    // limit of 3 accepts matching corners only.
    EXPECT_LT((w2Start - w3End).Length(), 3.0f);

    std::vector<PassGroup> outsideIn;
    // A second tree is needed because the first run emptied its own; the ring shapes are used
    // again.
    PathTree again;
    again.Build(rings, false, nullptr, 0, 0);
    for (PassGroup& g : groups)
        g.paths.clear(); // the rings are owned by `rings` here
    builder.ChainRings(again, outsideIn, 6.0, region, false);
    ASSERT_EQ(outsideIn.size(), 2);
    EXPECT_EQ(outsideIn[0].paths, (QList<PathShape*> { O0, O1, I1, I0 })) << "surfacing: from the outside in";
    EXPECT_EQ(outsideIn[1].paths, (QList<PathShape*> { W2, W3 }));
    // Emptied before the groups go out of scope, so that the rings are freed once, by the call
    // below.
    for (PassGroup& g : outsideIn)
        g.paths.clear();
    qDeleteAll(rings);
}

TEST(RingChains, RingsSplitWhereTheLinkLeavesTheRegionHoweverCloseTheyAre)
{
    struct Case
    {
        float gap;
        bool regionHoldsRings;
        size_t groups;
    };
    // The outer ring lies on the region's boundary, as a pocket's first ring
    // does. A link into a region the rings do not lie in leaves it, even one
    // shorter than the tool diameter: cut at depth it would gouge the wall.
    for (const Case& c : { Case { 0.3f, true, 1 }, Case { 8.0f, true, 1 }, Case { 0.3f, false, 2 },
             Case { 8.0f, false, 2 } }) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << " inside " << c.regionHoldsRings);
        PathShape* outer = MakeRectangle(0, 0, 40, 40);
        // The gap is the inset on every side: 8 gives a ring from 8 to 32, farther from the outer
        // one than the 6.0 passed below, and still one group if the region holds both.
        PathShape* inner = MakeRectangle(c.gap, c.gap, 40 - c.gap, 40 - c.gap);
        PathTree tree;
        tree.Build({ outer, inner }, false, nullptr, 0, 0);
        // The second choice lies well away from both rings, so a link between them is outside the
        // region at any length.
        std::unique_ptr<PathShape> area(
            c.regionHoldsRings ? MakeRectangle(0, 0, 40, 40) : MakeRectangle(100, 100, 110, 110));
        ShapePathTree::Region region;
        region.shapes = { area.get() };
        CutBuilder builder;
        std::vector<PassGroup> groups;
        builder.ChainRings(tree, groups, 6.0, region, true);
        EXPECT_EQ(groups.size(), c.groups);
    }
}
