/*
 * Checks a bounding-box tree that is filled by inserting boxes with ids and queried by rectangle.
 * One test looks at the node layout after a split, the others compare the ids found with those
 * expected, in the large case against a plain scan of the same boxes.
 */
#include "geometry/PathRTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QList<int> Query(const PathRTree& tree, float x0, float y0, float x1, float y1)
{
    QList<int> out;
    tree.Query(Rect2::FromCoords(x0, y0, x1, y1), out);
    return out;
}

} // namespace

TEST(PathRTree, EmptyTreeFindsNothing)
{
    PathRTree tree(8);
    EXPECT_TRUE(Query(tree, -1e6f, -1e6f, 1e6f, 1e6f).isEmpty());
}

TEST(PathRTree, NineInsertsSplitByInsertionOrder)
{
    PathRTree tree(8);
    for (int i = 0; i < 9; ++i)
        tree.Insert(Point2(float(i), 0), Point2(float(i) + 0.5f, 1), i + 1);
    // The ninth insert overflows a leaf of capacity 8, leaving a root over two leaves with 4 and 5
    // entries.
    ASSERT_FALSE(tree.root->leaf);
    ASSERT_EQ(tree.root->children.size(), 2);
    const auto& a = *tree.root->children[0];
    const auto& b = *tree.root->children[1];
    ASSERT_TRUE(a.leaf && b.leaf);
    ASSERT_EQ(a.entries.size(), 4);
    ASSERT_EQ(b.entries.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.entries[i].id, i + 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b.entries[i].id, i + 5);
    // The second leaf holds the boxes starting at x = 4 to 8, each 0.5 wide, so its cover runs
    // from 4 to 8.5.
    EXPECT_FLOAT_EQ(tree.root->entries[1].box.x, 4.0f);
    EXPECT_FLOAT_EQ(tree.root->entries[1].box.Right(), 8.5f);
}

TEST(PathRTree, TouchingAndPointBoxesCount)
{
    PathRTree tree(8);
    tree.Insert(Point2(10, 10), Point2(0, 0), 1); // corners in either order
    tree.Insert(Point2(20, 20), Point2(20, 20), 2); // a point
    EXPECT_EQ(Query(tree, 10, 10, 15, 15), QList<int>({ 1 })); // corner touch
    EXPECT_EQ(Query(tree, 10, 3, 12, 4), QList<int>({ 1 })); // edge touch
    EXPECT_EQ(Query(tree, 20, 20, 25, 25), QList<int>({ 2 }));
    EXPECT_EQ(Query(tree, 19, 19, 21, 21), QList<int>({ 2 }));
    EXPECT_TRUE(Query(tree, 10.01f, 10.01f, 19.9f, 19.9f).isEmpty());
}

TEST(PathRTree, ManyBoxesMatchLinearScan)
{
    PathRTree tree(8);
    QList<Rect2> boxes;
    unsigned seed = 12345;
    // The fixed seed and wrapping unsigned arithmetic give the same values from 0 to 999.9 on each
    // run.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) % 10000) / 10.0f;
    };
    for (int i = 0; i < 3000; ++i) {
        const Point2 a(next(), next());
        const Point2 b = a + Point2(next() / 50.0f, next() / 50.0f);
        tree.Insert(a, b, i);
        boxes.append(Rect2::FromPoints(a, b));
    }
    for (int twice = 0; twice < 2; ++twice) { // a repeated id comes twice
        tree.Insert(Point2(1, 1), Point2(2, 2), 9999);
        boxes.append(Rect2::FromCoords(1, 1, 2, 2));
    }
    for (int q = 0; q < 50; ++q) {
        const Point2 a(next(), next());
        const Rect2 r = Rect2::FromPoints(a, a + Point2(next() / 10.0f, next() / 10.0f));
        QList<int> got;
        tree.Query(r, got);
        QList<int> want;
        // The two boxes after the first 3000 share the id 9999, which no loop index reaches.
        for (int i = 0; i < boxes.size(); ++i)
            if (boxes[i].Intersects(r)) want.append(i < 3000 ? i : 9999);
        // The tree may find boxes in another order than they were inserted, so both lists are
        // sorted before comparing.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        ASSERT_EQ(got, want) << "query " << q;
    }
    // A query adds to the list it is given and must keep what is already there.
    QList<int> appended { -5 };
    tree.Query(Rect2::FromCoords(1, 1, 2, 2), appended);
    EXPECT_EQ(appended.first(), -5);
    EXPECT_EQ(std::count(appended.begin(), appended.end(), 9999), 2);
}
