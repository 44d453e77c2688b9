#include "geometry/ShapePathTree.h"

#include "GeometryTestPaths.h"
#include "geometry/PathTree.h"

#include <gtest/gtest.h>

using geotest::PathSet;

TEST(ShapePathTree, OneOutlineIsOneRegionWithoutIslands)
{
    PathSet paths;
    paths.Square(0, 0, 10);
    ShapePathTree tree;
    tree.build(paths.list, nullptr);
    ASSERT_EQ(tree.regions.size(), 1);
    EXPECT_EQ(tree.regions[0]->shapes, paths.list);
    EXPECT_EQ(tree.regions[0]->nestedIslandCount, 0);
    EXPECT_EQ(tree.regions[0]->enclosing, nullptr);
    EXPECT_EQ(tree.regions[0]->bounds.width, 10);
}

TEST(ShapePathTree, ARingIsOneRegionOfItsOutlineAndHole)
{
    PathSet paths;
    PathShape* hole = paths.Square(2, 2, 6, true);
    PathShape* outline = paths.Square(0, 0, 10);
    ShapePathTree tree;
    tree.build(paths.list, nullptr);
    ASSERT_EQ(tree.regions.size(), 1);
    EXPECT_EQ(tree.regions[0]->shapes, (QList<Shape*> { outline, hole }));
    EXPECT_EQ(tree.regions[0]->nestedIslandCount, 0);
}

TEST(ShapePathTree, AnIslandInAHoleComesFirstAndPointsToItsEnclosingRegion)
{
    PathSet paths;
    PathShape* outline = paths.Square(0, 0, 30);
    PathShape* hole = paths.Square(5, 5, 20, true);
    PathShape* island = paths.Square(10, 10, 10);
    PathTree containment;
    containment.Build(paths.list, false, nullptr, 0, 0);
    ShapePathTree tree;
    tree.build(paths.list, &containment);
    ASSERT_EQ(tree.regions.size(), 2);
    const ShapePathTree::Region* inner = tree.regions[0];
    const ShapePathTree::Region* outer = tree.regions[1];
    EXPECT_EQ(inner->shapes, (QList<Shape*> { island }));
    EXPECT_EQ(inner->nestedIslandCount, 0);
    EXPECT_EQ(inner->enclosing, outer);
    EXPECT_EQ(outer->shapes, (QList<Shape*> { outline, hole }));
    EXPECT_EQ(outer->nestedIslandCount, 1);
    EXPECT_EQ(outer->enclosing, nullptr);
    EXPECT_EQ(containment.nodes.size(), 3) << "the caller's tree is left to the caller";
}

TEST(ShapePathTree, SeparateOutlinesAreSeparateRegionsAndARebuildStartsOver)
{
    PathSet paths;
    paths.Square(0, 0, 10);
    paths.Square(20, 0, 10);
    ShapePathTree tree;
    tree.build(paths.list, nullptr);
    tree.build(paths.list, nullptr);
    ASSERT_EQ(tree.regions.size(), 2);
    for (const ShapePathTree::Region* r : tree.regions) {
        EXPECT_EQ(r->shapes.size(), 1);
        EXPECT_EQ(r->nestedIslandCount, 0);
        EXPECT_EQ(r->enclosing, nullptr);
    }
}
