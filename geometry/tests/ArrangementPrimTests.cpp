/*
 * Checks the way from an arrangement's edges to a path's vertices. appendArrangementPrim adds one
 * primitive to a PathShape, and arrangementPrimOf reads a half-edge as such a primitive. The
 * primitives here are given an end but no start, so a path needs its start vertex before anything
 * is appended.
 */
#include "geometry/arrangement/ArrangementPrim.h"
#include "geometry/tests/ArrangementTestUtil.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace arrtest;

TEST(ArrangementPrim, KindsAppendAfterTheLastVertex)
{
    struct Case
    {
        const char* name;
        ArrangementPrim prim;
        int verts; // after the start vertex
        QList<int> smooth; // vertices flagged smooth
    };
    ArrangementPrim line;
    line.end = Point2(10, 0);
    ArrangementPrim cubic;
    cubic.kind = ArrangementPrim::Cubic;
    cubic.c1 = Point2(3, 3);
    cubic.c2 = Point2(7, 3);
    cubic.end = Point2(10, 0);
    ArrangementPrim half; // a half circle from (0, 0) round (5, 0) to (10, 0)
    half.kind = ArrangementPrim::Arc;
    half.centre = Point2(5, 0);
    half.radius = 5;
    // Angle pi about (5, 0) with radius 5 is the start (0, 0); sweeping by minus pi ends at angle
    // 0, which is (10, 0).
    half.startAngle = float(M_PI);
    half.sweep = -float(M_PI);
    half.end = Point2(10, 0);
    ArrangementPrim none = half;
    none.sweep = 0;

    const Case cases[] = {
        { "line", line, 1, {} },
        { "cubic", cubic, 1, {} },
        { "half circle in two quarters", half, 2, { 1 } },
        { "empty arc falls back to a line", none, 1, {} },
    };
    for (const Case& c : cases) {
        PathShape path;
        path.AddVert(Point2(0, 0));
        appendArrangementPrim(c.prim, path);
        const QList<Vert>& v = path.verts();
        ASSERT_EQ(v.size(), 1 + c.verts) << c.name;
        ASSERT_EQ(path.prims().size(), c.verts) << c.name;
        EXPECT_EQ(v.last().pos, c.prim.end) << c.name;
        // Checked both ways: the listed vertices must carry flag 1 and the others must not.
        for (int i = 0; i < v.size(); ++i)
            EXPECT_EQ(v[i].flags == 1, c.smooth.contains(i)) << c.name << " " << i;
    }

    PathShape path;
    path.AddVert(Point2(0, 0));
    appendArrangementPrim(half, path);
    // The joint between the quarters lies on the circle, at the top or bottom.
    EXPECT_NEAR(std::fabs(path.verts()[1].pos.y), 5.0f, 1e-4f);
    // The joint is a quarter turn from (0, 0), so its x is the centre's.
    EXPECT_NEAR(path.verts()[1].pos.x, 5.0f, 1e-4f);
    EXPECT_EQ(path.prims()[0].type, Prim::Bezier);
}

TEST(ArrangementPrim, HalfEdgesTravelTheirOwnWay)
{
    QList<Seg> segs;
    AddPolyline(segs, { { 0, 0 }, { 10, 0 } }, 0, 0, false);
    segs.append(Cubic({ 10, 0 }, { 12, 4 }, { 16, 4 }, { 20, 0 }, 0, 1, false));
    const Arrangement a = Build(segs);
    ASSERT_EQ(a.edges.size(), 2);
    EXPECT_EQ(arrangementPrimOf(a, 0).kind, ArrangementPrim::Line);
    EXPECT_EQ(arrangementPrimOf(a, 1).end, Point2(0, 0));
    // Half-edges 2 and 3 are the two directions of edge 1. Half-edge 3 runs from (20, 0) back to
    // (10, 0), so the control points come out exchanged.
    const ArrangementPrim back = arrangementPrimOf(a, 3);
    EXPECT_EQ(back.kind, ArrangementPrim::Cubic);
    EXPECT_EQ(back.c1, Point2(16, 4));
    EXPECT_EQ(back.c2, Point2(12, 4));
    EXPECT_EQ(back.end, Point2(10, 0));
}
