/*
 * Checks the hull as a closed, counter-clockwise ring whose first point is repeated at the end.
 * Points and an optional transform are set on the object, and each computation replaces the
 * previous hull. Small sets are compared point by point, a random one by its geometry.
 */
#include "geometry/ConvexHull.h"

#include <gtest/gtest.h>

#include <random>

TEST(ConvexHull, SquareWithCentre)
{
    ConvexHull h;
    h.ComputeConvexHull();
    EXPECT_TRUE(h.hull.isEmpty());
    h.points = { { 0, 0 }, { 10, 0 }, { 5, 5 }, { 10, 10 }, { 0, 10 } };
    h.ComputeConvexHull();
    const QList<Point2> want { { 10, 10 }, { 0, 10 }, { 0, 0 }, { 10, 0 }, { 10, 10 } };
    EXPECT_EQ(want, h.hull);
}

TEST(ConvexHull, DegenerateSets)
{
    struct Case
    {
        QList<Point2> in;
        QList<Point2> want;
    };
    // Even a single point yields a closed ring of two equal entries, and points on one line yield
    // a ring that goes there and back.
    const Case cases[] = {
        { { { 3, 4 } }, { { 3, 4 }, { 3, 4 } } },
        { { { 2, 1 }, { 2, 7 }, { 2, 3 } }, { { 2, 7 }, { 2, 1 }, { 2, 7 } } },
        // collinear points on the edges are left out
        { { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 5 }, { 10, 10 }, { 5, 10 }, { 0, 10 }, { 0, 5 } },
            { { 10, 10 }, { 0, 10 }, { 0, 0 }, { 10, 0 }, { 10, 10 } } },
    };
    for (const Case& k : cases) {
        ConvexHull h;
        h.points = k.in;
        h.ComputeConvexHull();
        EXPECT_EQ(k.want, h.hull);
    }
}

TEST(ConvexHull, RandomPointsLieInsideAndTransformApplies)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> c(-100, 100);
    ConvexHull h;
    for (int i = 0; i < 200; ++i)
        h.points.append(Point2(float(c(rng)), float(c(rng))));
    h.ComputeConvexHull();
    ASSERT_GE(h.hull.size(), 4);
    EXPECT_EQ(h.hull.first(), h.hull.last());
    // A cross product of zero or more puts the point on or to the left of the edge. The
    // coordinates are small whole numbers, which float holds exactly, so no tolerance is needed.
    for (qsizetype e = 0; e + 1 < h.hull.size(); ++e) {
        const Point2 a = h.hull[e], b = h.hull[e + 1];
        for (const Point2& p : h.points)
            EXPECT_GE((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y), 0);
    }
    const QList<Point2> plain = h.hull;
    // A pure shift by (5, -2), applied to the result.
    h.transform = Matrix2(1, 0, 0, 1, 5, -2);
    h.ComputeConvexHull();
    ASSERT_EQ(plain.size(), h.hull.size());
    EXPECT_EQ(Point2(plain[0].x + 5, plain[0].y - 2), h.hull[0]);
}
