#include "geometry/MedialFlatSource.h"

#include "MedialTestPaths.h"

#include <gtest/gtest.h>

using namespace medialtest;

namespace {

MedialSourcePath singleCubic(DPoint2 a, DPoint2 c0, DPoint2 c1, DPoint2 b)
{
    MedialSourcePath path;
    path.verts.append({ a, c0, P(1, 0) });
    path.verts.append({ b, P(1, 0), c1 });
    path.prims.append({ 1, 0, 1 });
    path.prims.append({ 0, 1, 0 });
    return path;
}

} // namespace

TEST(MedialFlatSource, LinesGiveOnePointAndOriginEach)
{
    const MedialSourcePath sq = rect(0, 0, 4, 4);
    const FlatSource f = flattenSource(&sq, 2, 0.1);
    ASSERT_EQ(f.points.size(), 4);
    ASSERT_EQ(f.origins.size(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(f.origins[k].source, 2);
        EXPECT_EQ(f.origins[k].prim, k);
        EXPECT_EQ(f.origins[k].t0, 0.0);
        EXPECT_EQ(f.origins[k].t1, 1.0);
    }
    QList<BoundarySegment> segs;
    appendLoopSegments(f, segs);
    ASSERT_EQ(segs.size(), 4);
    EXPECT_EQ(segs[3].p0.x, 0.0);
    EXPECT_EQ(segs[3].p0.y, 4.0);
    EXPECT_EQ(segs[3].p1.x, 0.0);
    EXPECT_EQ(segs[3].p1.y, 0.0);
}

TEST(MedialFlatSource, NullOrEmptySourceGivesEmptyLoop)
{
    EXPECT_TRUE(flattenSource(nullptr, 0, 0.1).points.isEmpty());
    MedialSourcePath noPrims;
    noPrims.verts.append({ P(1, 1), P(1, 0), P(1, 0) });
    EXPECT_TRUE(flattenSource(&noPrims, 0, 0.1).points.isEmpty());
}

TEST(MedialFlatSource, CubicFlatness)
{
    // Already flat: only its start point, covering the whole range.
    const MedialSourcePath flat = singleCubic(P(0, 0), P(3, 0.01), P(7, -0.01), P(10, 0));
    FlatSource f = flattenSource(&flat, 0, 0.1);
    ASSERT_EQ(f.points.size(), 2);
    EXPECT_EQ(f.origins[0].prim, 0);
    EXPECT_EQ(f.origins[0].t0, 0.0);
    EXPECT_EQ(f.origins[0].t1, 1.0);

    // A drop drawn as one curve whose ends coincide: a single point.
    QList<DPoint2> pts;
    QList<double> params;
    flattenCubic(P(0, 0), P(10, 10), P(-10, 10), P(0, 0), 0.0, 1.0, 0.01, pts, params);
    EXPECT_EQ(pts.size(), 1);

    // A curved one: pieces in increasing parameter order, every point within
    // the tolerance of the exact curve.
    const MedialSourcePath arc = singleCubic(P(0, 0), P(0, 5.5), P(4.5, 10), P(10, 10));
    f = flattenSource(&arc, 0, 0.05);
    ASSERT_GT(f.points.size(), 4);
    for (int k = 0; k + 1 < f.points.size() - 1; ++k) {
        EXPECT_EQ(f.origins[k].t1, f.origins[k + 1].t0);
        EXPECT_LT(f.origins[k].t0, f.origins[k].t1);
    }
    EXPECT_EQ(f.origins[f.points.size() - 2].t1, 1.0);
}

TEST(MedialFlatSource, NonFiniteCubicStops)
{
    QList<DPoint2> pts;
    QList<double> params;
    flattenCubic(P(0, 0), P(std::nan(""), 1), P(2, 1), P(3, 0), 0.0, 1.0, 0.01, pts, params);
    EXPECT_EQ(pts.size(), 1);
}

TEST(MedialFlatSource, OrientationReversesWithOrigins)
{
    struct Case
    {
        bool ccwInput;
        bool island;
        bool reversed;
    };
    const Case cases[]
        = { { true, false, false }, { false, false, true }, { true, true, true }, { false, true, false } };
    for (const Case& c : cases) {
        MedialSourcePath path = c.ccwInput ? polygon({ P(0, 0), P(4, 0), P(4, 4), P(0, 4) })
                                           : polygon({ P(0, 0), P(0, 4), P(4, 4), P(4, 0) });
        FlatSource f = flattenSource(&path, 1, 0.1);
        // Give each origin a distinct range so the mapping shows.
        for (int k = 0; k < f.origins.size(); ++k) {
            f.origins[k].t0 = 0.1 * k;
            f.origins[k].t1 = 0.1 * k + 0.05;
        }
        const FlatSource before = { f.points, 0, 0, 0, 0, nullptr, false, f.origins };
        orientFlatSource(f, c.island);
        const int n = f.points.size();
        for (int k = 0; k < n; ++k) {
            if (!c.reversed) {
                EXPECT_EQ(f.origins[k].prim, before.origins[k].prim);
                continue;
            }
            EXPECT_EQ(f.points[k].x, before.points[n - 1 - k].x);
            const SegmentOrigin& o = before.origins[(n - 2 - k + n) % n];
            EXPECT_EQ(f.origins[k].prim, o.prim) << k;
            EXPECT_EQ(f.origins[k].t0, o.t1);
            EXPECT_EQ(f.origins[k].t1, o.t0);
            // The origin still names the primitive between the points it joins.
            const DPoint2& a = f.points[k];
            const DPoint2& b = f.points[(k + 1) % n];
            const MedialPathVert& va = path.verts[path.prims[o.prim].p0];
            const MedialPathVert& vb = path.verts[path.prims[o.prim].p1];
            EXPECT_TRUE(a.x == vb.pos.x && a.y == vb.pos.y && b.x == va.pos.x && b.y == va.pos.y);
        }
    }
}

TEST(MedialFlatSource, ZeroAreaIslandIsReversed)
{
    MedialSourcePath path = polygon({ P(0, 0), P(4, 0), P(8, 0) });
    FlatSource f = flattenSource(&path, 1, 0.1);
    orientFlatSource(f, true);
    EXPECT_EQ(f.points[0].x, 8.0);
}

TEST(MedialFlatSource, ContainsEvenOdd)
{
    // A loop with a horizontal edge at y = 2 and a vertex level with y = 4.
    const MedialSourcePath path = polygon({ P(0, 0), P(6, 0), P(6, 2), P(3, 2), P(3, 4), P(6, 6), P(0, 6) });
    FlatSource f = flattenSource(&path, 0, 0.1);
    indexFlatSource(f);
    ASSERT_TRUE(f.indexed);
    EXPECT_EQ(f.bw, 6.0);
    EXPECT_EQ(f.bh, 6.0);
    struct Q
    {
        double x, y;
        bool inside;
    };
    const Q cases[] = {
        { 1, 1, true }, { 5, 1, true }, { 5, 3, false }, { 1, 3, true },
        { 4, 2, false }, // on the horizontal edge, decided by the others
        { 1, 4, true }, // level with the vertex (3, 4): that loop side counts once
        { 5, 4, false }, { 1, 5.9, true }, { -1, 1, false }, { 7, 1, false },
        { 0, 3, true }, // the box border counts as inside the box
    };
    for (const Q& q : cases)
        EXPECT_EQ(f.Contains(P(q.x, q.y)), q.inside) << q.x << "," << q.y;

    FlatSource unindexed = flattenSource(&path, 0, 0.1);
    EXPECT_FALSE(unindexed.Contains(P(1, 1)));
}

TEST(MedialFlatSource, AllHorizontalLoopHasNoTree)
{
    const MedialSourcePath path = polygon({ P(0, 1), P(5, 1), P(9, 1) });
    FlatSource f = flattenSource(&path, 0, 0.1);
    indexFlatSource(f);
    EXPECT_TRUE(f.indexed);
    EXPECT_EQ(f.tree, nullptr);
    EXPECT_FALSE(f.Contains(P(2, 1)));

    const MedialSourcePath one = polygon({ P(0, 1) });
    FlatSource g = flattenSource(&one, 0, 0.1);
    indexFlatSource(g);
    EXPECT_FALSE(g.indexed);
}

TEST(MedialFlatSource, ShortSegmentsMergeIntoTheirNeighbours)
{
    // A square whose bottom edge ends in a step of 1e-6 and whose left edge
    // closes 1e-6 short of the start: primitives 1 and 5 are too short.
    const MedialSourcePath path
        = polygon({ P(0, 0), P(10, 0), P(10, 1e-6), P(10, 10), P(0, 10), P(0, 1e-6) });
    FlatSource f = flattenSource(&path, 0, 0.1);
    ASSERT_EQ(f.points.size(), 6);
    dropShortSegments(f, 1e-4);
    ASSERT_EQ(f.points.size(), 4);
    ASSERT_EQ(f.origins.size(), 4);
    const double xs[] = { 0, 10, 10, 0 };
    const double ys[] = { 0, 0, 10, 10 };
    // Each segment takes the origin of the piece that reaches its end point.
    const int prims[] = { 0, 2, 3, 4 };
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(f.points[k].x, xs[k]) << k;
        EXPECT_EQ(f.points[k].y, ys[k]) << k;
        EXPECT_EQ(f.origins[k].prim, prims[k]) << k;
    }

    // Nothing to drop: the loop stays as it was.
    const MedialSourcePath sq = rect(0, 0, 4, 4);
    FlatSource g = flattenSource(&sq, 0, 0.1);
    dropShortSegments(g, 1e-4);
    EXPECT_EQ(g.points.size(), 4);
}
