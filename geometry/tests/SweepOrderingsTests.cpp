#include "geometry/SweepOrderings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(SweepOrderings, HalfEdgesByLeavingAngle)
{
    const std::vector<double> angle { 0.5, -3.0, 2.0, -0.1, 3.1 };
    std::vector<std::int32_t> h { 0, 1, 2, 3, 4 };
    std::sort(h.begin(), h.end(), HalfEdgeAngleLess(angle));
    EXPECT_EQ((std::vector<std::int32_t> { 1, 3, 0, 2, 4 }), h);
    // the key list is read in place and never reordered
    EXPECT_EQ(0.5, angle[0]);
}

TEST(SweepOrderings, SelfCrossingsBySegmentThenParameter)
{
    std::vector<SelfCrossing> c { { 4, 9, 0.1, 0.5, 1, 1 }, { 3, 7, 0.9, 0.2, 2, 2 },
        { 3, 12, 0.25, 0.0, 3, 3 }, { 0, 5, 0.75, 0.1, 4, 4 } };
    std::sort(c.begin(), c.end(), SelfCrossingLess());
    ASSERT_EQ(4u, c.size());
    EXPECT_EQ(0, c[0].firstSegment);
    EXPECT_EQ(3, c[1].firstSegment);
    EXPECT_DOUBLE_EQ(0.25, c[1].firstParam);
    EXPECT_DOUBLE_EQ(0.9, c[2].firstParam);
    // segment 3 at 0.9 comes before segment 4 at 0.1
    EXPECT_EQ(4, c[3].firstSegment);
    // second index, second parameter and point take no part
    const SelfCrossingLess less;
    EXPECT_FALSE(less(SelfCrossing { 2, 5, 0.5, 0.1, 0, 0 }, SelfCrossing { 2, 9, 0.5, 0.9, 7, 7 }));
    EXPECT_FALSE(less(SelfCrossing { 2, 9, 0.5, 0.9, 7, 7 }, SelfCrossing { 2, 5, 0.5, 0.1, 0, 0 }));
}

TEST(SweepOrderings, SegmentsBySmallerX)
{
    const std::vector<std::pair<double, double>> pts { { 5, 0 }, { 1, 1 }, { 8, 0 }, { 9, 2 }, { -2, 3 },
        { 4, 4 } };
    std::vector<std::int32_t> seg { 0, 1, 2, 3, 4 };
    const SegmentMinXLess less(pts);
    std::sort(seg.begin(), seg.end(), less);
    // smaller x: seg0 1, seg1 1, seg2 8, seg3 -2, seg4 -2
    EXPECT_EQ(-2, less.MinX(seg[0]));
    EXPECT_EQ(-2, less.MinX(seg[1]));
    EXPECT_EQ(1, less.MinX(seg[2]));
    EXPECT_EQ(1, less.MinX(seg[3]));
    EXPECT_EQ(2, seg[4]);
    EXPECT_FALSE(less(0, 1));
    EXPECT_FALSE(less(1, 0));
}

TEST(SweepOrderings, ContinuationPairsAndEdgeKeys)
{
    std::vector<ContinuationPair> p { { 0.2, 1, 2 }, { 0.01, 3, 4 }, { 0.2, 5, 6 }, { 0.1, 7, 8 } };
    std::sort(p.begin(), p.end(), ContinuationPairLess());
    EXPECT_EQ(3, p[0].firstHalfEdge);
    EXPECT_EQ(7, p[1].firstHalfEdge);
    EXPECT_DOUBLE_EQ(0.2, p[2].deviation);
    EXPECT_DOUBLE_EQ(0.2, p[3].deviation);

    struct Entry
    {
        double lowY;
        int edge;
        float other;
    };
    std::vector<Entry> e { { 3.5, 0, 0 }, { -1, 1, 9 }, { 3.5, 2, 1 }, { 0, 3, 2 } };
    std::sort(e.begin(), e.end(), EdgeKeyLess());
    EXPECT_EQ(1, e[0].edge);
    EXPECT_EQ(3, e[1].edge);
    EXPECT_DOUBLE_EQ(3.5, e[3].lowY);
}

TEST(SweepOrderings, EmptyAndSingleListsAreLeftAlone)
{
    std::vector<SelfCrossing> none;
    std::sort(none.begin(), none.end(), SelfCrossingLess());
    EXPECT_TRUE(none.empty());
    std::vector<ContinuationPair> one { { 1.5, 2, 3 } };
    std::sort(one.begin(), one.end(), ContinuationPairLess());
    EXPECT_EQ(2, one[0].firstHalfEdge);
}
