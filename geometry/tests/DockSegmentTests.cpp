/*
 * Tests a balanced tree of segments that is also threaded in key order through prev and next, and
 * the gap queries that run over it. Tree owns the nodes and passes each to DockSegment::Insert,
 * which links them. The direction of travel decides which coordinate orders the segments and which
 * one measures the gap. The tests first check ordering and balance, then overlap across the
 * travel, and last the distance a moving segment can go before it meets a placed one.
 */
#include "geometry/DockSegment.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Owns the nodes; the tree only links them.
struct Tree
{
    explicit Tree(int32_t dir)
        : direction(dir)
    {
    }
    DockSegment* Add(Point2 a, Point2 b, bool inclusive = false)
    {
        // A deque keeps its elements in place when it grows at the end, so the links between nodes
        // stay valid; a vector could move them.
        nodes.emplace_back(a, b, direction, inclusive);
        // Insert may rebalance and hand back a different root, so its result has to replace the
        // old one.
        root = DockSegment::Insert(root, &nodes.back());
        return &nodes.back();
    }
    // For travel along X the key is the larger y, so AddKey(2) places a segment from y = 1 to y =
    // 2 with key 2.
    DockSegment* AddKey(float key) { return Add(Point2(0, key - 1), Point2(0, key)); }
    int32_t direction;
    std::deque<DockSegment> nodes;
    DockSegment* root = nullptr;
};

// Steps back through prev from the root to the first node, then collects keys along next, so it
// tests the thread and not the child links. A null root gives an empty list.
QList<float> ThreadKeys(DockSegment* root)
{
    DockSegment* first = root;
    while (first && first->prev)
        first = first->prev;
    QList<float> keys;
    for (DockSegment* n = first; n; n = n->next)
        keys.append(n->Key());
    return keys;
}

} // namespace

TEST(DockSegment, ConstructorOrdersAcrossTravel)
{
    // Travel along X sorts the ends by y, so (1, 2) becomes p0; travel along Y sorts them by x,
    // which makes 5 the key of the second segment.
    DockSegment h(Point2(0, 5), Point2(1, 2), DockSegment::TowardMinusX);
    EXPECT_EQ(h.p0, Point2(1, 2));
    DockSegment v(Point2(5, 0), Point2(2, 1), DockSegment::TowardPlusY);
    EXPECT_EQ(v.p0, Point2(2, 1));
    EXPECT_EQ(v.Key(), 5.0f);
}

TEST(DockSegment, ThreeInsertsInEitherOrderBalanceToTheMiddle)
{
    // Without rebalancing, the first two orders would form a straight chain and the last two a
    // bent one.
    for (const auto& order : { QList<float> { 1, 2, 3 }, QList<float> { 3, 2, 1 }, QList<float> { 1, 3, 2 },
             QList<float> { 3, 1, 2 } }) {
        Tree t(DockSegment::TowardMinusX);
        for (float k : order)
            t.AddKey(k);
        ASSERT_EQ(t.root->Key(), 2.0f);
        ASSERT_TRUE(t.root->left && t.root->right);
        EXPECT_EQ(t.root->left->Key(), 1.0f);
        EXPECT_EQ(t.root->right->Key(), 3.0f);
        EXPECT_EQ(ThreadKeys(t.root), QList<float>({ 1, 2, 3 }));
    }
}

TEST(DockSegment, ManyInsertsStayBalancedAndThreaded)
{
    Tree t(DockSegment::TowardMinusX);
    // 37 and 101 share no factor, so the first 101 inserts give the keys 0 to 100 once each, and
    // the other 99 repeat keys.
    for (int i = 0; i < 200; ++i)
        t.AddKey(float((i * 37) % 101)); // includes equal keys
    // If sibling subtrees differ by at most one level, 11 levels need at least 232 nodes, so 200
    // nodes fit in 10.
    EXPECT_LE(DockSegment::Height(t.root), 10);
    const QList<float> keys = ThreadKeys(t.root);
    ASSERT_EQ(keys.size(), 200);
    for (int i = 1; i < keys.size(); ++i)
        EXPECT_LE(keys[i - 1], keys[i]);
}

TEST(DockSegment, TouchingRangesCountOnlyForInclusiveSegments)
{
    DockSegment placed(Point2(0, 0), Point2(0, 10), DockSegment::TowardMinusX);
    DockSegment border(Point2(0, 0), Point2(0, 10), DockSegment::TowardMinusX, true);
    DockSegment touching(Point2(5, 10), Point2(5, 20), DockSegment::TowardMinusX);
    DockSegment inside(Point2(5, 3), Point2(5, 4), DockSegment::TowardMinusX);
    // The ranges 0..10 and 10..20 share just y = 10, which counts for border but not for placed.
    EXPECT_FALSE(DockSegment::OverlapsAcross(&placed, touching));
    EXPECT_TRUE(DockSegment::OverlapsAcross(&border, touching));
    EXPECT_TRUE(DockSegment::OverlapsAcross(&placed, inside));
}

TEST(DockSegment, GapTowardMinusX)
{
    Tree t(DockSegment::TowardMinusX);
    t.Add(Point2(0, 0), Point2(0, 10)); // 5 to the left
    t.Add(Point2(20, 0), Point2(20, 10)); // to the right: ignored
    t.Add(Point2(3, 20), Point2(3, 30)); // outside the range across
    t.Add(Point2(4, 10), Point2(4, 15)); // only touches the range
    float gap = 0;
    EXPECT_TRUE(DockSegment::GapTo(t.root, DockSegment(Point2(5, 2), Point2(5, 8), 0), gap));
    EXPECT_FLOAT_EQ(gap, 5.0f);

    // Already past an obstacle: a negative gap does not count.
    Tree crossing(DockSegment::TowardMinusX);
    // At y = 2 the moving segment is at x = 5, already left of the placed 6.4; at y = 8 it is at
    // 9, still right of 7.6.
    crossing.Add(Point2(6, 0), Point2(8, 10));
    EXPECT_FALSE(DockSegment::GapTo(crossing.root, DockSegment(Point2(5, 2), Point2(9, 8), 0), gap));
    // When nothing is found the gap is set to the largest float, not left at its former value.
    EXPECT_EQ(gap, 3.4028235e38f);
}

TEST(DockSegment, GapInEveryDirectionAndMinOverList)
{
    struct Case
    {
        int32_t dir;
        Point2 a, b; // placed
        Point2 c, d; // moving
        float gap;
    };
    // The gaps are 10 - 4 = 6, 7 - 0 = 7 and 20 - 7 = 13, positive whichever way the travel
    // points.
    const Case cases[] = {
        { DockSegment::TowardPlusX, Point2(10, 0), Point2(10, 10), Point2(4, 1), Point2(4, 9), 6 },
        { DockSegment::TowardMinusY, Point2(0, 0), Point2(10, 0), Point2(1, 7), Point2(9, 7), 7 },
        { DockSegment::TowardPlusY, Point2(0, 20), Point2(10, 20), Point2(1, 7), Point2(9, 7), 13 },
    };
    for (const Case& c : cases) {
        Tree t(c.dir);
        t.Add(c.a, c.b);
        float gap = 0;
        EXPECT_TRUE(DockSegment::GapTo(t.root, DockSegment(c.c, c.d, c.dir), gap)) << c.dir;
        EXPECT_FLOAT_EQ(gap, c.gap) << c.dir;
    }

    Tree t(DockSegment::TowardMinusX);
    t.Add(Point2(0, 0), Point2(0, 10));
    std::vector<std::unique_ptr<DockSegment>> moving;
    // These lie 9 and 4 from the obstacle; the third, at y 30 to 40, is outside its range, so 4 is
    // the minimum.
    moving.push_back(std::make_unique<DockSegment>(Point2(9, 1), Point2(9, 2), 0));
    moving.push_back(std::make_unique<DockSegment>(Point2(4, 3), Point2(4, 4), 0));
    moving.push_back(std::make_unique<DockSegment>(Point2(4, 30), Point2(4, 40), 0));
    float gap = 0;
    EXPECT_TRUE(DockSegment::MinGap(t.root, std::move(moving), gap));
    EXPECT_FLOAT_EQ(gap, 4.0f);
    EXPECT_FALSE(DockSegment::MinGap(t.root, {}, gap));
    EXPECT_EQ(gap, 3.4028235e38f);

    DockSegment s(Point2(1, 1), Point2(2, 2), 0);
    DockSegment::Translate(s, Point2(1, -1));
    EXPECT_EQ(s.p0, Point2(2, 0));
    EXPECT_EQ(s.p1, Point2(3, 1));
}
