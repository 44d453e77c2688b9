// Scaling, flattening, turning, mirroring, moving and counting contours.

#include "nesting/ContourHelpers.h"

#include <gtest/gtest.h>

#include <random>

using namespace FullNest;

TEST(ContourHelpers, ScalePointRoundsHalvesAwayFromZero)
{
    struct Case
    {
        double x, y, scale;
        Point64 expected;
    } cases[] = {
        { 1.25, -2.5, 10, { 13, -25 } },
        { -1.25, 0, 10, { -13, 0 } },
        { 0.00004, -0.00005, 10000, { 0, -1 } },
        { 123.45678, 0.1, 10000, { 1234568, 1000 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScalePoint(c.x, c.y, c.scale), c.expected) << c.x << "," << c.y;
}

TEST(ContourHelpers, TurnsCounterClockwiseAndMirrorsBeforeTurning)
{
    // A turn of 90 takes (x, y) to (-y, x), so (20, 5) lands on (-5, 20). The vertices keep their
    // order when nothing is mirrored.
    const Contours ring { { { { 10, 0 }, { 20, 0 }, { 20, 5 } }, {} } };
    EXPECT_EQ(RotateContours(ring, 90, false)[0].outer, (Path64 { { 0, 10 }, { 0, 20 }, { -5, 20 } }));
    EXPECT_EQ(RotateContours(ring, 180, false)[0].outer, (Path64 { { -10, 0 }, { -20, 0 }, { -20, -5 } }));
    // mirrored without turning: x flips and the order reverses, so the ring keeps
    // its orientation
    const Contours mirrored = RotateContours({ { { { 10, 5 }, { 20, 5 }, { 20, 9 } }, {} } }, 0, true);
    EXPECT_EQ(mirrored[0].outer, (Path64 { { -20, 9 }, { -20, 5 }, { -10, 5 } }));
    // mirrored, then turned by 90: (10, 5) -> (-10, 5) -> (-5, -10)
    EXPECT_EQ(RotateContours({ { { { 10, 5 } }, {} } }, 90, true)[0].outer, (Path64 { { -5, -10 } }));
    // the ring version: (2,0) (0,1) (-1,0) mirrored is (-2,0) (0,1) (1,0), reversed
    EXPECT_EQ(TransformPath({ { 2, 0 }, { 0, 1 }, { -1, 0 } }, 1, 0, -1),
        (Path64 { { 1, 0 }, { 0, 1 }, { -2, 0 } }));
}

TEST(ContourHelpers, MirroringKeepsOuterRingsAndHolesOriented)
{
    const Contours holed { { { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } },
        { { { 20, 20 }, { 20, 40 }, { 40, 40 }, { 40, 20 } } } } };
    // Mirroring changes the sign of every ring's area and reversing the order changes it back, for
    // holes as for outer rings. The odd angles check that this survives rounding to whole
    // coordinates.
    for (const double angle : { 0.0, 37.0, 211.5 }) {
        const Contours turned = RotateContours(holed, angle, true);
        ASSERT_EQ(turned.size(), 1u);
        EXPECT_GT(ClipperLib::Area(turned[0].outer), 0) << angle;
        ASSERT_EQ(turned[0].holes.size(), 1u);
        EXPECT_LT(ClipperLib::Area(turned[0].holes[0]), 0) << angle;
    }
}

TEST(ContourHelpers, FullTurnGivesTheInputBackExactly)
{
    std::mt19937 rng(3);
    // Large coordinates make rounding errors show. In doubles the sine of a full turn is off by
    // about 2.4e-16, which moves a coordinate of 2e9 by some 5e-7, far less than the half unit
    // that would change the rounded result.
    std::uniform_int_distribution<std::int64_t> coord(-2'000'000'000, 2'000'000'000);
    Contours contours(1);
    for (int i = 0; i < 500; ++i)
        contours[0].outer.emplace_back(coord(rng), coord(rng));
    contours[0].holes.push_back({ { 1, 2 }, { 3, 4 }, { -5, 6 } });
    EXPECT_EQ(RotateContours(contours, 360, false), contours);
    EXPECT_EQ(RotateContours(contours, 0, false), contours);
    // Mirroring twice flips x twice and reverses each ring twice, so even the starting vertices
    // are back in place.
    EXPECT_EQ(RotateContours(RotateContours(contours, 0, true), 0, true), contours);
}

TEST(ContourHelpers, FlattenMoveNegateAndCount)
{
    const Contours contours {
        { { { 0, 0 }, { 10, 0 }, { 10, 10 } },
            { { { 1, 1 }, { 2, 1 }, { 2, 2 } }, { { 5, 5 }, { 6, 5 }, { 6, 6 }, { 5, 6 } } } },
        { { { 20, 0 }, { 30, 0 }, { 30, 10 }, { 20, 10 } }, {} }
    };
    const Paths64 rings = ContoursToPaths(contours);
    // Each outer ring is followed directly by its own holes, before the next contour begins.
    ASSERT_EQ(rings.size(), 4u);
    EXPECT_EQ(rings[0], contours[0].outer);
    EXPECT_EQ(rings[1], contours[0].holes[0]);
    EXPECT_EQ(rings[2], contours[0].holes[1]);
    EXPECT_EQ(rings[3], contours[1].outer);
    EXPECT_EQ(ContoursToPaths(
                  { { { { 0, 0 }, { 1, 0 }, { 0, 1 } }, {} }, { { { 5, 5 }, { 6, 5 }, { 5, 6 } }, {} } })
                  .size(),
        2u);
    EXPECT_TRUE(ContoursToPaths({}).empty());

    // Hole vertices count too: 3 for the first outer ring, 3 and 4 for its holes, 4 for the second
    // outer ring.
    EXPECT_EQ(CountVertices(contours), 3 + 3 + 4 + 4);
    EXPECT_EQ(CountVertices({}), 0);

    const Contours moved = TranslateContours(contours, 7, -3);
    // Holes move along with their outer ring: (6, 6) plus (7, -3) is (13, 3).
    EXPECT_EQ(moved[0].holes[1][2], (Point64 { 13, 3 }));
    EXPECT_EQ(moved[1].outer[0], (Point64 { 27, -3 }));

    const Contours negated = NegateContours(contours);
    EXPECT_EQ(negated[0].outer[1], (Point64 { -10, 0 }));
    // a half turn keeps every ring's orientation
    EXPECT_EQ(ClipperLib::Area(negated[0].outer), ClipperLib::Area(contours[0].outer));
    EXPECT_EQ(ClipperLib::Area(negated[0].holes[1]), ClipperLib::Area(contours[0].holes[1]));
}
