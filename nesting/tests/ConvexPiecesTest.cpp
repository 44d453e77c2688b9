// Convex hulls, ear clipping, the merge into convex pieces and the convex split.

#include "nesting/ConvexPieces.h"

#include "nesting/tests/NestingTestRings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace FullNest;

TEST(ConvexHull, DropsInnerAndCollinearPointsAndIgnoresHoles)
{
    struct Case
    {
        const char* what;
        Contours input;
        Path64 expected;
    } cases[] = {
        { "square with a side midpoint",
            { { { { 0, 0 }, { 10, 0 }, { 10, 5 }, { 10, 10 }, { 0, 10 } }, {} } },
            { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
        { "points of two contours; holes do not count",
            { { { { 0, 0 }, { 4, 0 }, { 4, 4 } }, { { { -50, -50 }, { -60, -50 }, { -60, -60 } } } },
                { { { 10, 2 }, { 11, 9 }, { 3, 3 } }, {} } },
            { { 0, 0 }, { 4, 0 }, { 10, 2 }, { 11, 9 }, { 4, 4 } } },
        { "two identical points", { { { { 3, 4 }, { 3, 4 } }, {} } }, { { 3, 4 } } },
        { "collinear points", { { { { 0, 0 }, { 5, 5 }, { 2, 2 }, { 9, 9 } }, {} } },
            { { 0, 0 }, { 9, 9 } } },
        { "nothing", {}, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvexHull(c.input), c.expected) << c.what;
    // a clockwise ring gives the same counter-clockwise hull
    EXPECT_EQ(RingHull({ { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0 } }),
        (Path64 { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }));
}

TEST(TriangulateRing, CutsEarsInOrder)
{
    std::vector<Triangle> square;
    ASSERT_TRUE(TriangulateRing({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, square));
    EXPECT_EQ(square, (std::vector<Triangle> { { 3, 0, 1 }, { 1, 2, 3 } }));

    const Path64 l = testrings::LHexagon();
    std::vector<Triangle> triangles;
    ASSERT_TRUE(TriangulateRing(l, triangles));
    EXPECT_EQ(triangles, (std::vector<Triangle> { { 0, 1, 2 }, { 0, 2, 3 }, { 5, 0, 3 }, { 3, 4, 5 } }));

    std::vector<IndexCycle> pieces;
    MergeTriangles(l, triangles, pieces);
    EXPECT_EQ(pieces, (std::vector<IndexCycle> { { 0, 1, 2, 3 }, { 5, 0, 3, 4 } }));
    MergeTriangles({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, square, pieces);
    EXPECT_EQ(pieces, (std::vector<IndexCycle> { { 3, 0, 1, 2 } }));
}

TEST(TriangulateRing, CollinearVerticesAndDegenerateEnds)
{
    // (5, 0) sits on the bottom edge between its neighbours and goes before any
    // triangle is cut
    std::vector<Triangle> t;
    ASSERT_TRUE(TriangulateRing({ { 5, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } }, t));
    EXPECT_EQ(t, (std::vector<Triangle> { { 4, 1, 2 }, { 2, 3, 4 } }));

    // A square with a spike up its left side: once the square's two triangles are
    // cut, the spike's three vertices are left, collinear, and make no triangle.
    t.clear();
    ASSERT_TRUE(TriangulateRing({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 20 } }, t));
    EXPECT_EQ(t, (std::vector<Triangle> { { 0, 1, 2 }, { 0, 2, 3 } }));

    // a clockwise ring has no convex corner, so no ear
    t.clear();
    EXPECT_FALSE(TriangulateRing({ { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 } }, t));
}

TEST(SpliceCycles, JoinsTwoCyclesAcrossTheirDiagonal)
{
    EXPECT_EQ(SpliceCycles({ 0, 1, 2 }, { 2, 1, 3 }, 1, 2), (IndexCycle { 2, 0, 1, 3 }));
    EXPECT_EQ(SpliceCycles({ 5, 0, 3 }, { 3, 4, 5 }, 3, 5), (IndexCycle { 5, 0, 3, 4 }));
}

TEST(ConvexSplit, PiecesAreConvexAndCoverTheRing)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 30; ++round) {
        const Path64 star = testrings::RandomStar(rng, 5 + round % 20, 1000, 100000);
        std::vector<Path64> pieces;
        ASSERT_TRUE(ConvexSplit({ star, {} }, pieces)) << round;
        double sum = 0;
        for (const Path64& piece : pieces) {
            ASSERT_GE(piece.size(), 3u);
            for (std::size_t i = 0; i < piece.size(); ++i) {
                const Point64& a = piece[i];
                const Point64& b = piece[(i + 1) % piece.size()];
                const Point64& c = piece[(i + 2) % piece.size()];
                // strictly left turns: convex and no collinear points
                EXPECT_GT(static_cast<double>(b.x - a.x) * static_cast<double>(c.y - a.y)
                        - static_cast<double>(b.y - a.y) * static_cast<double>(c.x - a.x),
                    0);
            }
            sum += ClipperLib::Area(piece);
        }
        EXPECT_EQ(sum, ClipperLib::Area(star)) << round;
        if (star.size() >= 10) {
            EXPECT_GE(pieces.size(), 2u) << round;
        }

        // a clockwise copy splits into the same pieces
        Path64 clockwise(star.rbegin(), star.rend());
        std::vector<Path64> again;
        ASSERT_TRUE(ConvexSplit({ clockwise, {} }, again));
        double againSum = 0;
        for (const Path64& piece : again)
            againSum += ClipperLib::Area(piece);
        EXPECT_EQ(againSum, sum);
    }
}

TEST(ConvexSplit, FailsWhereTheTriangulationCannotCoverTheRing)
{
    std::vector<Path64> pieces { { { 1, 1 } } };
    // A ring that doubles back over itself: ears exist, but their triangles cover
    // more than the ring's (partly cancelling) area.
    const Path64 crossing { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 50, 100 }, { 50, -50 }, { 40, -50 },
        { 40, 100 }, { 0, 100 } };
    EXPECT_FALSE(ConvexSplit({ crossing, {} }, pieces));
    EXPECT_TRUE(pieces.empty());
    EXPECT_FALSE(ConvexSplit({ { { 0, 0 }, { 10, 0 } }, {} }, pieces));
    EXPECT_FALSE(ConvexSplit({ { { 0, 0 }, { 10, 10 }, { 10, 0 }, { 0, 10 } }, {} }, pieces));
}
