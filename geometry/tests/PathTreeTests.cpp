#include "geometry/PathTree.h"

#include "GeometryTestPaths.h"
#include "shapes/GroupShape.h"

#include <gtest/gtest.h>

using geotest::PathSet;

namespace {

constexpr uint8_t Odd = PathShape::TreeOddDepth;
constexpr uint8_t Hole = PathShape::TreeInside;

} // namespace

TEST(PathTree, NestedSquaresGetDepthsAndParity)
{
    // Inner first, outer in the middle: order must not matter, nor direction.
    PathSet s;
    PathShape* inner = s.Square(4, 4, 2);
    PathShape* outer = s.Square(0, 0, 10, true);
    PathShape* middle = s.Square(2, 2, 6);
    for (bool quick : { false, true }) {
        PathTree tree;
        tree.writePathFlags = true;
        tree.quickTest = quick;
        tree.Build(s.list, false, nullptr, 0, 0);
        ASSERT_EQ(tree.nodes.size(), 3);
        EXPECT_EQ(tree.nodes[0]->depth, 2);
        EXPECT_EQ(tree.nodes[1]->depth, 0);
        EXPECT_EQ(tree.nodes[2]->depth, 1);
        EXPECT_EQ(tree.nodes[0]->parent, tree.nodes[2]);
        EXPECT_EQ(tree.nodes[2]->parent, tree.nodes[1]);
        EXPECT_EQ(tree.nodes[1]->children, QList<PathTree::Node*>({ tree.nodes[2] }));
        EXPECT_EQ(middle->TreeFlags & (Odd | Hole), Odd | Hole);
        EXPECT_EQ(inner->TreeFlags & (Odd | Hole), 0);
        EXPECT_EQ(outer->TreeFlags & (Odd | Hole), 0);
        EXPECT_EQ(inner->TreeIndex, 0);
        EXPECT_EQ(middle->TreeIndex, 2);
        EXPECT_EQ(tree.byShape.value(outer), tree.nodes[1]);
    }
}

TEST(PathTree, OpenPathsAsChildrenAndAsContainers)
{
    PathSet s;
    PathShape* outline = s.Square(0, 0, 10);
    PathShape* open = s.Polyline({ Point2(2, 2), Point2(8, 2), Point2(8, 8) }, false);
    {
        PathTree tree;
        tree.writePathFlags = true;
        tree.Build(s.list, false, nullptr, 0, 0);
        EXPECT_EQ(tree.nodes[1]->parent, tree.nodes[0]);
        EXPECT_FALSE(tree.nodes[1]->flags & PathTree::Node::Closed);
    }
    PathSet u;
    u.Polyline({ Point2(-10, -10), Point2(30, -10), Point2(30, 30), Point2(-10, 30), Point2(-10, -9) }, false);
    PathShape* inside = u.Square(0, 0, 10);
    PathTree without;
    without.writePathFlags = true;
    without.Build(u.list, false, nullptr, 0, 0);
    EXPECT_EQ(without.nodes[1]->parent, nullptr);
    PathTree with;
    with.writePathFlags = true;
    with.includeOpen = true;
    with.Build(u.list, false, nullptr, 0, 0);
    EXPECT_EQ(with.nodes[1]->parent, with.nodes[0]);
    EXPECT_EQ(with.nodes[1]->depth, 1);
    EXPECT_EQ(inside->TreeFlags & (Odd | Hole), Odd) << "an open container does not make a hole";
    (void)outline;
    (void)open;
}

TEST(PathTree, EqualAreasAndMarkedContainersNeverNest)
{
    PathSet s;
    s.Square(0, 0, 10);
    s.Square(0, 0, 10, true);
    PathTree tree;
    tree.Build(s.list, false, nullptr, 0, 0);
    EXPECT_EQ(tree.nodes[0]->parent, nullptr);
    EXPECT_EQ(tree.nodes[1]->parent, nullptr);

    PathSet m;
    PathShape* marked = m.Square(0, 0, 10);
    m.Square(2, 2, 2);
    marked->TreeFlags = PathShape::TreeMarker;
    PathTree skip;
    skip.Build(m.list, true, nullptr, 0, 0);
    EXPECT_EQ(skip.nodes[1]->parent, nullptr);
    PathTree keep;
    keep.Build(m.list, false, nullptr, 0, 0);
    EXPECT_EQ(keep.nodes[1]->parent, keep.nodes[0]);
}

TEST(PathTree, NodesOnlyAndSingleShape)
{
    PathSet s;
    s.Square(0, 0, 10);
    s.Square(2, 2, 2);
    PathTree tree;
    tree.nodesOnly = true;
    tree.Build(s.list, false, nullptr, 0, 0);
    ASSERT_EQ(tree.nodes.size(), 2);
    EXPECT_EQ(tree.nodes[1]->parent, nullptr);
    EXPECT_NEAR(tree.nodes[0]->area, 100.0f, 1e-3f);

    PathSet one;
    one.Square(0, 0, 10);
    PathTree single;
    single.Build(one.list, false, nullptr, 0, 0);
    ASSERT_EQ(single.nodes.size(), 1);
    EXPECT_EQ(single.nodes[0]->depth, 0);
}

TEST(PathTree, GroupShapesGetEmptyNodes)
{
    PathSet s;
    s.Square(2, 2, 2);
    GroupShape group;
    QList<Shape*> list = s.list;
    list.prepend(&group);
    PathTree tree;
    tree.Build(list, false, nullptr, 0, 0);
    ASSERT_EQ(tree.nodes.size(), 2);
    EXPECT_EQ(tree.nodes[0]->shape, nullptr);
    EXPECT_EQ(tree.nodes[0]->index, 0);
    EXPECT_EQ(tree.nodes[1]->parent, nullptr);
    EXPECT_FALSE(tree.byShape.contains(&group));
}

TEST(PathTree, RemovalsRelinkChildren)
{
    PathSet s;
    s.Square(0, 0, 10);
    PathShape* middle = s.Square(2, 2, 6);
    s.Square(4, 4, 2);
    PathTree tree;
    tree.Build(s.list, false, nullptr, 0, 0);
    PathTree::Node* outer = tree.nodes[0];
    PathTree::Node* inner = tree.nodes[2];
    EXPECT_TRUE(tree.RemoveShape(middle));
    EXPECT_EQ(inner->parent, outer);
    EXPECT_EQ(inner->depth, 2) << "depths are not recomputed";
    EXPECT_EQ(outer->children, QList<PathTree::Node*>({ inner }));
    EXPECT_EQ(tree.nodes.size(), 2);
    EXPECT_FALSE(tree.byShape.contains(middle));
    EXPECT_FALSE(tree.RemoveShape(middle));
    PathTree::Node stranger;
    EXPECT_FALSE(tree.RemoveNode(&stranger));
    EXPECT_TRUE(tree.RemoveNode(outer));
    EXPECT_EQ(inner->parent, nullptr);
    tree.Reset();
    EXPECT_TRUE(tree.nodes.isEmpty());
}

TEST(PathTree, CancelledBuildLeavesDepthZero)
{
    PathSet s;
    for (int i = 0; i < 300; ++i) s.Square(-float(i), -float(i), 2.0f + 2 * float(i));
    geotest::CountingProgress counter;
    counter.cancelAfter = 0; // cancels at the first update
    PathTree full;
    full.writePathFlags = true;
    full.Build(s.list, false, &counter, 0, 1000);
    // The first update only comes after 250 ms; a fast build may never see one.
    if (counter.updates > 0) {
        for (auto* n : full.nodes) EXPECT_EQ(n->depth, 0);
        EXPECT_GE(counter.last, 0);
        EXPECT_LE(counter.last, 1000);
    } else {
        EXPECT_EQ(full.nodes[0]->depth, 299);
    }
}

TEST(PathTree, ContainsLinePathQuickAndFull)
{
    PathSet s;
    PathShape* outer = s.Square(0, 0, 10);
    PathShape* notched = s.Polyline({ Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(6, 10), Point2(6, 4),
                                         Point2(4, 4), Point2(4, 10), Point2(0, 10) },
        true);
    // Every vertex lies in one of the arms, but the edges cross the notch.
    PathShape* bridge = s.Polyline({ Point2(1, 6), Point2(1, 8), Point2(9, 8), Point2(9, 6) }, true);
    EXPECT_TRUE(ContainsLinePath(*notched, *bridge, true));
    EXPECT_FALSE(ContainsLinePath(*notched, *bridge, false));
    PathShape* arm = s.Square(1, 6, 2);
    EXPECT_TRUE(ContainsLinePath(*notched, *arm, false));
    PathShape* cross = s.Polyline({ Point2(1, 1), Point2(9, 1), Point2(9, 9), Point2(5, 9), Point2(5, 20) }, true);
    EXPECT_FALSE(ContainsLinePath(*outer, *cross, true)) << "bounds reach outside";
    PathShape* onEdge = s.Square(0, 0, 5);
    EXPECT_TRUE(ContainsLinePath(*outer, *onEdge, true)) << "vertices on the outline count as inside";
}

// Loops that touch without crossing, as a union leaves a hole against its outline,
// nest; touching must not let a path that leaves through a notch pass.
TEST(PathTree, ContainsLinePathWhereThePathsTouch)
{
    struct Case
    {
        const char* label;
        std::initializer_list<Point2> inner;
        bool contained;
    };
    const Case cases[] = {
        { "shares a corner of the outline", { Point2(0, 0), Point2(5, 2), Point2(2, 5) }, true },
        { "vertex on an edge of the outline", { Point2(5, 0), Point2(7, 3), Point2(3, 3) }, true },
        { "edge through a corner of the notch", { Point2(2, 2), Point2(6, 2), Point2(6, 3), Point2(2, 5) }, true },
        { "touches both sides of the notch and bridges it",
            { Point2(1, 2), Point2(9, 2), Point2(6, 9), Point2(4, 9) }, false },
        { "leaves through a corner of the notch", { Point2(3, 1), Point2(6, 10), Point2(8, 2) }, false },
    };
    for (const Case& c : cases) {
        PathSet s;
        PathShape* notched = s.Polyline({ Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(6, 10), Point2(6, 4),
                                             Point2(4, 4), Point2(4, 10), Point2(0, 10) },
            true);
        PathShape* inner = s.Polyline(c.inner, true);
        EXPECT_EQ(ContainsLinePath(*notched, *inner, false), c.contained) << c.label;
        PathTree tree;
        tree.Build(s.list, false, nullptr, 0, 0);
        EXPECT_EQ(tree.nodes[1]->parent == tree.nodes[0], c.contained) << c.label;
    }
}

TEST(PathTree, CollectShapesDeepListsGroupsBeforeMembers)
{
    auto* a = new PathShape;
    auto* b = new PathShape;
    auto* inner = new GroupShape;
    auto* c = new PathShape;
    inner->AddChild(c, false);
    GroupShape top;
    top.AddChild(a, false);
    top.AddChild(inner, false);
    top.AddChild(b, false);
    QList<Shape*> out;
    CollectShapesDeep(top.Children.head, out);
    EXPECT_EQ(out, QList<Shape*>({ a, inner, c, b }));
}
