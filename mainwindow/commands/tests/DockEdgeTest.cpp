// The dock edges, their search tree and the hull's point order.
#include "mainwindow/commands/DockShapes.h"

#include "geometry/ConvexHull.h"
#include "geometry/DockSegment.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A rectangle of a table: corner and size.
struct Area
{
    float x, y, width, height;
};

// The corner order matters to the tests below: it fixes the number of each side and makes (x, y)
// the first point a hull receives.
PathShape* Box(float x, float y, float w, float h)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, y });
    p->AddVert(Point2 { x + w, y });
    p->AddVert(Point2 { x + w, y + h });
    p->AddVert(Point2 { x, y + h });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

// For travel along x (directions 0 and 1) the end with the smaller y comes first, for travel along
// y (2 and 3) the one with the smaller x. The last row shows that only the crossing coordinate
// decides: (7, 0) goes before (2, 4) since 0 < 4, although its x is larger.
TEST(DockEdge, EndsAreOrderedAcrossTheTravel)
{
    struct Case
    {
        Point2 a, b;
        int direction;
        Point2 first, second;
    };
    const Case cases[] = {
        { { 5, 9 }, { 5, 1 }, 0, { 5, 1 }, { 5, 9 } },
        { { 5, 9 }, { 5, 1 }, 1, { 5, 1 }, { 5, 9 } },
        // Equal x: kept as given for travel along y.
        { { 5, 9 }, { 5, 1 }, 2, { 5, 9 }, { 5, 1 } },
        { { 7, 0 }, { 2, 0 }, 3, { 2, 0 }, { 7, 0 } },
        { { 7, 0 }, { 2, 0 }, 2, { 2, 0 }, { 7, 0 } },
        { { 2, 4 }, { 7, 0 }, 0, { 7, 0 }, { 2, 4 } },
    };
    for (const Case& c : cases) {
        const auto e = MakeDockEdge(c.a, c.b, c.direction);
        EXPECT_EQ(e->p0, c.first) << c.direction;
        EXPECT_EQ(e->p1, c.second) << c.direction;
        EXPECT_FALSE(e->inclusive);
        EXPECT_EQ(e->left, nullptr);
    }
    // The flag is off unless the fourth argument sets it.
    EXPECT_TRUE(MakeDockEdge({ 0, 0 }, { 0, 1 }, 0, true)->inclusive);
}

TEST(DockEdge, GapsAreMeasuredAlongTheDockDirection)
{
    // An obstacle's edge at x = 10 seen from an edge at x = 4: ahead for +x
    // (direction 0), behind for -x (direction 1).
    for (int direction : { 0, 1 }) {
        // The tree works on raw nodes, so the edge is released from its smart pointer and freed
        // with the tree at the end of the round. The moving edge never joins the tree and keeps
        // its owner.
        DockSegment* root = MakeDockEdge({ 10, 0 }, { 10, 10 }, direction).release();
        const auto moving = MakeDockEdge({ 4, 1 }, { 4, 9 }, direction);
        float gap = 0;
        EXPECT_EQ(DockSegment::GapTo(root, *moving, gap), direction == 0) << direction;
        // The distance is checked only on a hit; nothing is expected of it when no edge lies
        // ahead.
        if (direction == 0) {
            EXPECT_FLOAT_EQ(gap, 6.0f);
        }
        DeleteDockTree(root);
    }
    // The same along y: seen from y = 7, the edge at y = 2 is ahead only for direction 3, at a
    // distance of 7 - 2 = 5. The moving span 1 to 9 lies within 0 to 10, so the two do overlap
    // across the travel.
    for (int direction : { 2, 3 }) {
        DockSegment* root = MakeDockEdge({ 0, 2 }, { 10, 2 }, direction).release();
        const auto moving = MakeDockEdge({ 1, 7 }, { 9, 7 }, direction);
        float gap = 0;
        EXPECT_EQ(DockSegment::GapTo(root, *moving, gap), direction == 3) << direction;
        if (direction == 3) {
            EXPECT_FLOAT_EQ(gap, 5.0f);
        }
        DeleteDockTree(root);
    }
}

TEST(DockEdge, DeleteTreeFreesEveryNode)
{
    // Under the leak checker: every inserted node goes with the tree.
    DockSegment* root = nullptr;
    // Balancing can change the root, so the returned pointer has to replace the old one after each
    // insert.
    for (int i = 0; i < 50; ++i)
        root = DockSegment::Insert(root, MakeDockEdge({ 0, float(i) }, { 0, float(i + 1) }, 1).release());
    DeleteDockTree(root);
    DeleteDockTree(nullptr);

    // A node without children asked to keep itself stays.
    DockSegment single({ 0, 0 }, { 0, 1 }, 0);
    // The node lives on the stack, so it must not be freed here.
    DockSegment::DeleteTree(&single, false);
    EXPECT_EQ(single.left, nullptr);
}

// Works out the height from the links alone, 0 for an empty tree and 1 for a leaf, and compares it
// with the stored height at each node. The flag is only ever cleared, so the caller must start it
// at true, and one wrong node anywhere is enough to show.
int RecomputedHeight(const DockSegment* node, bool& consistent)
{
    if (!node) return 0;
    const int h
        = 1 + std::max(RecomputedHeight(node->left, consistent), RecomputedHeight(node->right, consistent));
    if (h != node->height) consistent = false;
    return h;
}

TEST(DockEdge, TreesKeepTheirHeightsAndStayBalanced)
{
    // Ascending, descending and interleaved keys, with repeats.
    const auto orders = { +[](int i) { return float(i); }, +[](int i) { return float(1000 - i); },
        +[](int i) { return float((i * 37) % 101); } };
    // The third order has only 101 different values, so over 1000 inserts each comes up nine or
    // ten times and equal keys have to be accepted.
    for (auto key : orders) {
        DockSegment* root = nullptr;
        for (int i = 0; i < 1000; ++i)
            root = DockSegment::Insert(root, MakeDockEdge({ 0, key(i) - 1 }, { 0, key(i) }, 1).release());
        bool consistent = true;
        const int h = RecomputedHeight(root, consistent);
        EXPECT_TRUE(consistent);
        EXPECT_EQ(DockSegment::Height(root), h);
        // Without rebalancing, steadily rising or falling keys would make a chain 1000 nodes high.
        EXPECT_LE(h, 15); // 1.44 log2(1000) + 2
        DeleteDockTree(root);
    }
}

// A side of a closed outline faces the way its inside does not lie. All 16 pairs of side and
// direction are checked, so a side that faces one way too many fails as well.
TEST(DockEdge, SegmentsFaceTheSideAwayFromTheInside)
{
    // Segments: 0 bottom (0,0)-(10,0), 1 right, 2 top, 3 left.
    std::unique_ptr<PathShape> box(Box(0, 0, 10, 5));
    struct Case
    {
        bool (*faces)(PathShape&, int);
        int facing;
    };
    const Case cases[] = { { SegmentFacesPosX, 1 }, { SegmentFacesNegX, 3 }, { SegmentFacesPosY, 2 },
        { SegmentFacesNegY, 0 } };
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.faces(*box, i), i == c.facing) << c.facing << " " << i;

    // Every segment of an open path faces every way.
    PathShape open;
    // A single line encloses nothing, so there is no inside to rule a direction out.
    open.AddVert(Point2 { 0, 0 });
    open.AddVert(Point2 { 10, 0 });
    open.AddPrim(Prim::Line, 0, 1);
    EXPECT_TRUE(SegmentFacesPosX(open, 0));
    EXPECT_TRUE(SegmentFacesNegX(open, 0));
    EXPECT_TRUE(SegmentFacesPosY(open, 0));
    EXPECT_TRUE(SegmentFacesNegY(open, 0));
}

TEST(DockEdge, OutlinesGiveTheirLeadingEdges)
{
    std::unique_ptr<PathShape> box(Box(2, 3, 10, 5));
    // Going towards +x, only the side at x = 2 + 10 = 12 leads, and it runs from the lower end y =
    // 3 to y = 8.
    const DockEdgeList right = CollectDockEdges(box.get(), 0, 0, 0.05f);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0]->p0, Point2(12, 3));
    EXPECT_EQ(right[0]->p1, Point2(12, 8));

    GroupShape group;
    group.AddChild(Box(0, 0, 1, 1), false);
    group.AddChild(Box(5, 0, 1, 1), false);
    // A group yields one edge per child, in child order, not one edge along its joint bounds.
    const DockEdgeList down = CollectDockEdges(&group, 3, 3, 0.05f);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0]->p0, Point2(0, 0));
    EXPECT_EQ(down[1]->p0, Point2(5, 0));
}

// The moving box covers 10 to 20 on both axes. An obstacle counts if it overlaps that range across
// the travel and does not lie wholly behind. Sharing just a border is no overlap: a box from y =
// 20 to 22 is passed by. One that already overlaps the moving box, such as x from 15 to 65, still
// counts.
TEST(DockObstacles, OnlyBoxesAcrossTheSweptBandCount)
{
    std::unique_ptr<PathShape> moving(Box(10, 10, 10, 10));
    const QList<Shape*> selection { moving.get() };
    struct Case
    {
        Area obstacle;
        int direction;
        bool inPath;
    };
    const Case cases[] = {
        { { 0, 12, 5, 2 }, 1, true }, // left, overlapping in y
        { { 0, 12, 5, 2 }, 0, false }, // behind a shape moving right
        { { 15, 12, 50, 2 }, 0, true }, // reaches past our left edge
        { { 0, 20, 5, 2 }, 1, false }, // touches the top edge only
        { { 0, 0, 5, 10 }, 1, false }, // touches the bottom edge only
        { { 12, 30, 2, 2 }, 2, true },
        { { 12, 30, 2, 2 }, 3, false }, // above: behind a shape moving down
        { { 20, 30, 2, 2 }, 2, false }, // beside the band
        { { 12, 0, 2, 2 }, 3, true },
    };
    for (const Case& c : cases) {
        std::unique_ptr<PathShape> o(Box(c.obstacle.x, c.obstacle.y, c.obstacle.width, c.obstacle.height));
        EXPECT_EQ(IsDockObstacleInPath(o.get(), selection, c.direction), c.inPath)
            << c.obstacle.x << "," << c.obstacle.y << " d" << c.direction;
    }
}

TEST(DockObstacles, ContainedShapesAreMappedToTheirContainer)
{
    std::unique_ptr<PathShape> outer(Box(0, 0, 10, 10));
    std::unique_ptr<PathShape> inner(Box(2, 2, 2, 2));
    std::unique_ptr<PathShape> apart(Box(20, 0, 2, 2));
    GroupShape group;
    group.AddChild(Box(3, 3, 1, 1), false);
    const QList<Shape*> list { outer.get(), inner.get(), apart.get(), &group };
    // Every listed shape gets an entry, even if it contains nothing, hence the size of 4. The
    // group's child also lies inside the outer box, yet the group is not mapped to it.
    const auto map = MapContainedShapes(list, 0.05f);
    EXPECT_EQ(map.size(), 4);
    EXPECT_EQ(map.value(outer.get()), QList<Shape*>({ inner.get() }));
    EXPECT_TRUE(map.value(inner.get()).isEmpty());
    EXPECT_TRUE(map.value(apart.get()).isEmpty());
    EXPECT_TRUE(map.value(&group).isEmpty());
}

// A negative result puts the first point in front, so larger x leads and, at equal x, larger y.
TEST(ConvexHullPoints, SortOrderIsXThenYDescending)
{
    QList<Point2> points { { 3, 1 }, { 3, 2 }, { 5, 0 } };
    std::sort(points.begin(), points.end(),
        [](const Point2& a, const Point2& b) { return CompareHullPoints(a, b) < 0; });
    EXPECT_EQ(points, QList<Point2>({ { 5, 0 }, { 3, 2 }, { 3, 1 } }));
    struct Case
    {
        Point2 a, b;
        int result;
    };
    // Unequal pairs appear both ways round to show that the sign flips. Equal points must give 0,
    // because std::sort needs a comparison that never puts a point before itself.
    const Case cases[] = { { { 1, 0 }, { 2, 0 }, 1 }, { { 2, 0 }, { 1, 0 }, -1 }, { { 1, 1 }, { 1, 2 }, 1 },
        { { 1, 2 }, { 1, 1 }, -1 }, { { 1, 1 }, { 1, 1 }, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(CompareHullPoints(c.a, c.b), c.result) << c.a.x << "," << c.a.y;
}

TEST(ConvexHullPoints, GroupsAddTheirChildrenInOrderAndClearEmptiesBoth)
{
    ConvexHull hull;
    EXPECT_TRUE(hull.transform.IsIdentity());
    EXPECT_TRUE(hull.points.isEmpty());

    GroupShape group;
    group.AddChild(Box(0, 0, 1, 1), false);
    group.AddChild(Box(5, 5, 1, 1), false);
    hull.addShape(&group, 0.05f);
    // Two boxes of four corners make 8 points, so index 4 is the first corner of the second box.
    ASSERT_EQ(hull.points.size(), 8);
    EXPECT_EQ(hull.points.first(), Point2(0, 0));
    EXPECT_EQ(hull.points[4], Point2(5, 5));

    hull.ComputeConvexHull();
    // Shows that the hull was filled, or finding it empty after the clear would prove nothing.
    EXPECT_FALSE(hull.hull.isEmpty());
    hull.clear();
    EXPECT_TRUE(hull.points.isEmpty());
    EXPECT_TRUE(hull.hull.isEmpty());
}

} // namespace
