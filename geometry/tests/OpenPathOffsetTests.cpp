/*
 * Checks the offsetting of a single open run of line segments and the search for crossings within
 * a polyline. The tests build source paths in a PathSet, pass them to OffsetOpenPath and look at
 * the vertices that come back, a null result being a refusal. The zigzag test feeds the offset's
 * vertices, widened to double, into FindPolylineSelfIntersections, so it also leans on the search
 * that the last test checks by itself.
 */
#include "geometry/OpenPathOffset.h"

#include "GeometryTestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using geotest::PathSet;

namespace {

DPoint2 D(double x, double y)
{
    DPoint2 p;
    p.x = x;
    p.y = y;
    return p;
}

std::unique_ptr<PathShape> Offset(
    const PathShape& p, double d, int join, double tol = 0.002, double miter = 2)
{
    return std::unique_ptr<PathShape>(OffsetOpenPath(p, d, join, tol, miter));
}

} // namespace

TEST(OpenPathOffset, StraightSegmentAndZeroDistance)
{
    PathSet s;
    PathShape* line = s.Polyline({ Point2(0, 0), Point2(10, 0) }, false);
    auto left = Offset(*line, 2, JoinRound);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->verts().size(), 2);
    EXPECT_EQ(left->verts()[0].pos, Point2(0, 2)) << "positive is to the left of travel";
    EXPECT_EQ(left->verts()[1].pos, Point2(10, 2));
    EXPECT_EQ(left->prims().size(), 1);
    // The value is the unit direction of travel, (10, 0) / 10, not a position near the vertex at
    // (0, 2).
    EXPECT_EQ(left->verts()[0].c0, Point2(1, 0));

    PathShape* dup = s.Polyline({ Point2(0, 0), Point2(0, 0), Point2(5, 0), Point2(5, 5) }, false);
    // The repeated first point makes a segment without length, which has no direction to offset
    // along. The tiny distance leaves the three distinct points practically in place.
    auto same = Offset(*dup, 1e-10, JoinRound);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->verts().size(), 3) << "coincident points merge";
    EXPECT_EQ(line->verts()[0].pos, Point2(0, 0)) << "the source is not changed";
}

TEST(OpenPathOffset, RefusesWhatIsNotOneOpenLineRun)
{
    PathSet s;
    PathShape* closed = s.Square(0, 0, 10);
    // The last point repeats the first, so this run is a loop by position although it is passed as
    // open.
    PathShape* loop = s.Polyline({ Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 0) }, false);
    PathShape* two = s.Polyline({ Point2(0, 0), Point2(10, 0) }, false);
    two->AddVert(Point2(0, 5));
    two->AddVert(Point2(10, 5));
    two->AddPrim(Prim::Line, 2, 3);
    PathShape empty;
    PathShape* curve = s.Polyline({ Point2(0, 0), Point2(10, 0) }, false);
    curve->AddVert(Point2(20, 0));
    curve->AddPrim(Prim::Bezier, 1, 2);
    // Once coincident points merge, no segment is left here.
    PathShape* point = s.Polyline({ Point2(3, 3), Point2(3, 3) }, false);
    for (const PathShape* p : { closed, loop, two, &empty, curve, point })
        EXPECT_EQ(OffsetOpenPath(*p, 1, JoinRound, 0.002, 2), nullptr);
}

TEST(OpenPathOffset, CornerJoins)
{
    PathSet s;
    // A left turn: the outer side is to the right (negative distance).
    PathShape* corner = s.Polyline({ Point2(0, 0), Point2(10, 0), Point2(10, 10) }, false);
    auto round = Offset(*corner, -1, JoinRound, 0.002);
    ASSERT_TRUE(round);
    // A chord over the angle step leaves a circle of radius 1 by 1 - cos(step / 2). Setting that
    // to 0.002 gives about 0.1265 radians, so a quarter circle takes 13 steps with 12 points
    // between its ends.
    const double step = std::max(0.001, 2 * std::acos(1 - 0.002 / 1.0));
    const double chordMax = 2 * std::sin(step / 2) + 1e-5;
    int onArc = 0;
    for (const Vert& v : round->verts()) {
        const double r = (v.pos - Point2(10, 0)).Length();
        // The arc's ends, (10, -1) and (11, 0), lie on the limits of this test and need not be
        // counted.
        if (v.pos.x > 10 && v.pos.y < 0) {
            EXPECT_NEAR(r, 1.0, 1e-5);
            ++onArc;
        }
    }
    EXPECT_GT(onArc, 10);
    // Runs from the second vertex to the last but one, which leaves out the two straight sides of
    // length 10.
    for (int i = 1; i + 2 < round->verts().size(); ++i)
        EXPECT_LE((round->verts()[i + 1].pos - round->verts()[i].pos).Length(), chordMax);

    auto miter = Offset(*corner, -1, JoinMiter);
    ASSERT_TRUE(miter);
    ASSERT_EQ(miter->verts().size(), 3);
    EXPECT_NEAR(miter->verts()[1].pos.x, 11.0f, 1e-5f);
    EXPECT_NEAR(miter->verts()[1].pos.y, -1.0f, 1e-5f);

    auto bevel = Offset(*corner, -1, JoinBevel);
    ASSERT_TRUE(bevel);
    EXPECT_EQ(bevel->verts().size(), 4);

    auto inner = Offset(*corner, 1, JoinRound);
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->verts().size(), 3) << "the inner side gets the meeting point";
    EXPECT_NEAR(inner->verts()[1].pos.x, 9.0f, 1e-5f);
    EXPECT_NEAR(inner->verts()[1].pos.y, 1.0f, 1e-5f);

    // Sharp enough that the miter point lies beyond twice the distance.
    PathShape* sharp = s.Polyline({ Point2(0, 0), Point2(10, 0), Point2(0, 1) }, false);
    // The path comes back at about 5.7 degrees to itself, which puts the miter point some 20
    // distances from the corner, well past the limit of 2.
    auto fallback = Offset(*sharp, -1, JoinMiter);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->verts().size(), 4) << "two bevel points";
}

TEST(OpenPathOffset, UTurnIsNeverMitred)
{
    PathSet s;
    PathShape* turn = s.Polyline({ Point2(0, 0), Point2(10, 0), Point2(5, 0) }, false);
    for (double d : { 1.0, -1.0 }) {
        // The two offset lines are parallel at a U-turn and never meet, so even a limit of 1000
        // must not yield a miter.
        auto miter = Offset(*turn, d, JoinMiter, 0.002, 1000);
        ASSERT_TRUE(miter);
        float maxX = 0;
        for (const Vert& v : miter->verts())
            maxX = std::max(maxX, v.pos.x);
        EXPECT_NEAR(maxX, 10.0f, 1e-4f) << "bevelled across the end";
        auto round = Offset(*turn, d, JoinRound);
        ASSERT_TRUE(round);
        maxX = 0;
        for (const Vert& v : round->verts())
            maxX = std::max(maxX, v.pos.x);
        // The points on the half circle around (10, 0) may straddle its tip, falling short of x =
        // 11 by up to the tolerance of 0.002.
        EXPECT_NEAR(maxX, 11.0f, 0.0025f) << "an arc around the end, within the arc tolerance";
    }
}

TEST(OpenPathOffset, ZigzagLoopsAreCutButSourceLoopsStay)
{
    PathSet s;
    // Teeth 1 wide offset by 1 on their inner side fold back on themselves.
    PathShape* zigzag = s.Polyline(
        { Point2(0, 0), Point2(1, 2), Point2(2, 0), Point2(3, 2), Point2(4, 0), Point2(5, 2), Point2(6, 0) },
        false);
    auto out = Offset(*zigzag, -1, JoinRound);
    ASSERT_TRUE(out);
    QList<DPoint2> pts;
    for (const Vert& v : out->verts())
        pts.append(D(v.pos.x, v.pos.y));
    QList<PolylineCrossing> left;
    FindPolylineSelfIntersections(pts, left);
    EXPECT_TRUE(left.isEmpty()) << "no loops remain";

    // A source that loops over itself keeps its loop in the offset.
    PathShape* curl
        = s.Polyline({ Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(5, 10), Point2(5, -5) }, false);
    // The last edge crosses the first at (5, 0). Moved left by 0.5 they run along x = 5.5 and y =
    // 0.5 and cross at (5.5, 0.5), so one crossing must survive.
    auto kept = Offset(*curl, 0.5, JoinMiter);
    ASSERT_TRUE(kept);
    pts.clear();
    for (const Vert& v : kept->verts())
        pts.append(D(v.pos.x, v.pos.y));
    QList<PolylineCrossing> crossings;
    FindPolylineSelfIntersections(pts, crossings);
    EXPECT_EQ(crossings.size(), 1);
}

TEST(OpenPathOffset, SelfIntersectionSearch)
{
    QList<PolylineCrossing> out;
    FindPolylineSelfIntersections({ D(0, 0), D(10, 10), D(10, 0) }, out);
    EXPECT_TRUE(out.isEmpty()) << "fewer than four points";
    FindPolylineSelfIntersections({ D(0, 0), D(10, 10), D(10, 0), D(0, 10) }, out);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].edgeA, 0);
    EXPECT_EQ(out[0].edgeB, 2);
    EXPECT_NEAR(out[0].tA, 0.5, 1e-12);
    EXPECT_NEAR(out[0].tB, 0.5, 1e-12);
    EXPECT_NEAR(out[0].point.x, 5.0, 1e-12);
    out.clear();
    // Touching at a vertex is found once, on the segment starting there.
    FindPolylineSelfIntersections({ D(0, 0), D(4, 0), D(4, 4), D(2, 4), D(2, 0), D(2, -3) }, out);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].edgeA, 0);
    // The point (2, 0) ends edge 3 and starts edge 4. It is reported on edge 4 at parameter 0, not
    // a second time on edge 3 at 1.
    EXPECT_EQ(out[0].edgeB, 4);
    EXPECT_EQ(out[0].tB, 0.0);
}
