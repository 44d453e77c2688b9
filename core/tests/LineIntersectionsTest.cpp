/*
 * Checks intersections, gaps, projections and chord deviation with small tables whose results can
 * be worked out by hand. Output parameters start at values such as -7 or 1234, so a miss can be
 * shown to leave them alone. Several tables run twice, with the ends reversed, the axes exchanged
 * or the points widened to double, so the variants cannot drift apart.
 */
#include "core/LineIntersections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Rect2 R(float x, float y, float w, float h)
{
    Rect2 r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

} // namespace

TEST(LineIntersection, MeetingAndParallelLines)
{
    struct Case
    {
        const char* name;
        Point2 p1, p2, p3, p4;
        bool meet;
        Point2 at;
    };
    // Lines are unbounded: y = x and x + y = 5 meet at (2.5, 2.5), beyond the given points of
    // both. Two copies of the same line count as not meeting, although they share every point.
    const Case cases[] = {
        { "axis and vertical", { 0, 0 }, { 1, 0 }, { 2, -1 }, { 2, 1 }, true, { 2, 0 } },
        { "beyond both ends", { 0, 0 }, { 1, 1 }, { 5, 0 }, { 4, 1 }, true, { 2.5f, 2.5f } },
        { "parallel", { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, false, {} },
        { "same line", { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2 out(-7, -7);
        EXPECT_EQ(LineIntersection(c.p1, c.p2, c.p3, c.p4, out), c.meet);
        DPoint2 dout(-7, -7);
        EXPECT_EQ(LineIntersection(DPoint2(c.p1), DPoint2(c.p2), DPoint2(c.p3), DPoint2(c.p4), dout), c.meet);
        const Point2 expected = c.meet ? c.at : Point2(-7, -7);
        EXPECT_NEAR(out.x, expected.x, 1e-6f);
        EXPECT_NEAR(out.y, expected.y, 1e-6f);
        EXPECT_NEAR(dout.x, expected.x, 1e-12);
        EXPECT_NEAR(dout.y, expected.y, 1e-12);
    }
}

TEST(SegmentIntersection, ParametersAndWhatIsWritten)
{
    struct Case
    {
        const char* name;
        Point2 p1, p2, p3, p4;
        bool meet;
        float t, u; // -9 when not written
        Point2 at;
    };
    // The parameters are written in order, and the work stops at the first one outside 0 to 1.
    // With t = 2 the second stays unwritten; with t = 0.5 the second is written as -0.5 and then
    // refused. Both limits belong to the segment, so touching ends meet at t = 1 and u = 0.
    const Case cases[] = {
        { "crossing", { 0, 0 }, { 2, 0 }, { 1, -1 }, { 1, 1 }, true, 0.5f, 0.5f, { 1, 0 } },
        { "beyond the first", { 0, 0 }, { 1, 0 }, { 2, -1 }, { 2, 1 }, false, 2.0f, -9, {} },
        { "beyond the second", { 0, 0 }, { 2, 0 }, { 1, 1 }, { 1, 3 }, false, 0.5f, -0.5f, {} },
        { "touching ends", { 0, 0 }, { 1, 0 }, { 1, 0 }, { 1, 5 }, true, 1.0f, 0.0f, { 1, 0 } },
        { "collinear overlap", { 0, 0 }, { 2, 0 }, { 1, 0 }, { 3, 0 }, false, -9, -9, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2 out(-7, -7);
        float t = -9, u = -9;
        EXPECT_EQ(SegmentIntersection(c.p1, c.p2, c.p3, c.p4, out, t, u), c.meet);
        EXPECT_FLOAT_EQ(t, c.t);
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_EQ(out, c.meet ? c.at : Point2(-7, -7));
        Point2 plain(-7, -7);
        EXPECT_EQ(SegmentIntersection(c.p1, c.p2, c.p3, c.p4, plain), c.meet);
        EXPECT_EQ(plain, out);
    }
}

TEST(LineCircleIntersection, WholeLineCrossings)
{
    struct Case
    {
        const char* name;
        DPoint2 p1, p2;
        QList<DPoint2> expected;
    };
    // The crossing farther along the direction from p1 to p2 comes first, so reversing the line
    // swaps the two points. A tangent yields one point, not the same point twice.
    const Case cases[] = {
        { "through", { -5, 0 }, { 5, 0 }, { { 1, 0 }, { -1, 0 } } },
        { "reversed", { 5, 0 }, { -5, 0 }, { { -1, 0 }, { 1, 0 } } },
        { "touching", { -5, 1 }, { 5, 1 }, { { 0, 1 } } },
        { "missing", { -5, 2 }, { 5, 2 }, {} },
        { "segment inside, line crosses", { -0.1, 0 }, { 0.1, 0 }, { { 1, 0 }, { -1, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts with one entry to show that crossings are appended, so a caller who
        // reuses a list must clear it first.
        QList<DPoint2> pts = { DPoint2(9, 9) };
        EXPECT_EQ(LineCircleIntersection(c.p1, c.p2, DPoint2(0, 0), 1, pts), !c.expected.isEmpty());
        ASSERT_EQ(pts.size(), 1 + c.expected.size());
        EXPECT_EQ(pts[0], DPoint2(9, 9));
        for (qsizetype i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(pts[1 + i].x, c.expected[i].x, 1e-12);
            EXPECT_NEAR(pts[1 + i].y, c.expected[i].y, 1e-12);
        }
    }
}

TEST(SegmentIntersectsRect, Table)
{
    const Rect2 r = R(0, 0, 10, 5);
    struct Case
    {
        const char* name;
        Point2 p, q;
        bool hit;
    };
    // The border counts as part of the rectangle. "beyond the corner" has a bounding box that
    // overlaps the rectangle, yet at x = 0 the segment is already at y = 7.75, so comparing boxes
    // alone would be wrong. The last case lies inside but is too short to count.
    const Case cases[] = {
        { "inside", { 2, 2 }, { 8, 3 }, true },
        { "crossing", { -5, 2 }, { 15, 2 }, true },
        { "one end inside", { 5, 2 }, { 5, 20 }, true },
        { "touching the top", { -1, 5 }, { 11, 5 }, true },
        { "diagonal through a corner region", { -1, 4 }, { 2, 7 }, true },
        { "beside on the low-x side", { -3, 1 }, { -1, 4 }, false },
        { "above", { 0, 6 }, { 10, 8 }, false },
        { "below", { -2, -1 }, { 12, -3 }, false },
        { "beyond the corner", { -3, 4 }, { 1, 9 }, false },
        { "shorter than 1e-5", { 5, 2 }, { 5 + 5e-6f, 2 + 5e-6f }, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentIntersectsRect(c.p, c.q, r), c.hit) << c.name;
        EXPECT_EQ(SegmentIntersectsRect(c.q, c.p, r), c.hit) << c.name << " reversed";
    }
}

TEST(SegmentGap, AlongXTable)
{
    struct Case
    {
        const char* name;
        Point2 a, b, c, d;
        bool found;
        float gap;
    };
    // The gap is the x of the first segment minus the x of the second, taken at end heights both
    // share, and the smallest in size wins. In the slanted case the offsets are 0 - 6 = -6 and 4 -
    // 6 = -2, giving -2. A crossing between the ends goes unnoticed, so a non-zero gap does not
    // prove that the segments are apart.
    const Case cases[] = {
        { "vertical pair", { 5, 0 }, { 5, 10 }, { 2, 5 }, { 2, 20 }, true, 3 },
        { "ends given downwards", { 5, 10 }, { 5, 0 }, { 2, 20 }, { 2, 5 }, true, 3 },
        { "no common height", { 5, 0 }, { 5, 1 }, { 2, 5 }, { 2, 9 }, false, 0 },
        { "low-x side is negative", { 2, 5 }, { 2, 20 }, { 5, 0 }, { 5, 10 }, true, -3 },
        { "slanted: smallest end offset", { 0, 0 }, { 4, 4 }, { 6, 0 }, { 6, 4 }, true, -2 },
        { "crossing reports an end offset, not 0", { 0, 0 }, { 4, 4 }, { 4, 0 }, { 0, 4 }, true, -4 },
        { "touching within 1e-5 is 0", { 5, 0 }, { 5, 10 }, { 5.000005f, 0 }, { 5.000005f, 10 }, true, 0 },
        { "horizontal segments share no sample", { 0, 1 }, { 4, 1 }, { 0, 1 }, { 4, 1 }, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float gap = 1234;
        EXPECT_EQ(SegmentGapAlongX(c.a, c.b, c.c, c.d, gap), c.found);
        EXPECT_FLOAT_EQ(gap, c.found ? c.gap : 1234.0f);
        // The same figure with the axes exchanged.
        auto flip = [](Point2 p) { return Point2(p.y, p.x); };
        float gapY = 1234;
        EXPECT_EQ(SegmentGapAlongY(flip(c.a), flip(c.b), flip(c.c), flip(c.d), gapY), c.found);
        // Exchanging the axes must keep the sign as well as the size of the gap.
        EXPECT_FLOAT_EQ(gapY, gap);
    }
}

TEST(ProjectPointParam, FootPosition)
{
    EXPECT_DOUBLE_EQ(ProjectPointParam(DPoint2(0, 5), DPoint2(-1, 0), DPoint2(1, 0)), 0.5);
    // The result is not clamped to the segment: (4, 1) . (2, 0) / 4 = 2, twice the way from a to
    // b.
    EXPECT_DOUBLE_EQ(ProjectPointParam(DPoint2(3, 1), DPoint2(-1, 0), DPoint2(1, 0)), 2.0);
    EXPECT_DOUBLE_EQ(ProjectPointParam(DPoint2(-2, 0), DPoint2(0, 0), DPoint2(2, 0)), -1.0);
}

TEST(MaxChordDeviation, Table)
{
    struct Case
    {
        const char* name;
        QList<Point2> pts;
        float deviation;
    };
    // Points past an end of the chord are measured to that end: (-3, 4) gives 5, not its height of
    // 4. When the first and last points coincide there is no chord, and the result is 0 however
    // far the run strays.
    const Case cases[] = {
        { "bump", { { 0, 0 }, { 5, 2 }, { 10, 0 } }, 2 },
        { "before the start", { { 0, 0 }, { -3, 4 }, { 10, 0 } }, 5 },
        { "after the end", { { 0, 0 }, { 13, 4 }, { 10, 0 } }, 5 },
        { "largest of several", { { 0, 0 }, { 2, 1 }, { 5, -3 }, { 8, 0.5f }, { 10, 0 } }, 3 },
        { "two points", { { 0, 0 }, { 10, 10 } }, 0 },
        { "one point", { { 1, 1 } }, 0 },
        { "closed run", { { 0, 0 }, { 5, 5 }, { 0, 5 }, { 0, 0 } }, 0 },
        { "on the chord", { { 0, 0 }, { 1, 1 }, { 2, 2 } }, 0 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MaxChordDeviation(c.pts), c.deviation, 1e-5f) << c.name;
}

TEST(LineIntersections, EqualPointsGiveNoLine)
{
    QList<DPoint2> pts;
    // The point lies inside the circle, but two equal points give no direction, so no crossing is
    // reported.
    EXPECT_FALSE(LineCircleIntersection(DPoint2(0.5, 0), DPoint2(0.5, 0), DPoint2(0, 0), 1, pts));
    EXPECT_TRUE(pts.isEmpty());
    // A zero-length line answers 0, the position of its first point, instead of dividing by a
    // squared length of zero.
    EXPECT_EQ(ProjectPointParam(DPoint2(3, 3), DPoint2(1, 1), DPoint2(1, 1)), 0.0);
}
