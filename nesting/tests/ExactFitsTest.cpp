// No-fit polygons that keep the exact fits, judged by the reference clipper:
// a part in a pocket just as wide overlaps nothing, so its position must not
// lie inside; everywhere else the polygon means overlap as the plain one does.

#include "nesting/ExactFits.h"

#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/NoFitPolygon.h"
#include "nesting/PolygonKernels.h"
#include "nesting/tests/NestingOracle.h"
#include "nesting/tests/NestingTestRings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace FullNest;
using testrings::DistanceToBoundary;
using testrings::Locate;
using testrings::Rect;

namespace {

constexpr std::int64_t Tolerance = 2;

double OverlapArea(const Path64& a, const Path64& b, const Point64& at)
{
    return testoracle::ClipArea(0, testoracle::ToRings(Contours { { a, {} } }),
        testoracle::ToRings(TranslateContours({ { b, {} } }, at.x, at.y)));
}

std::vector<Path64> Pieces(const Path64& ring)
{
    std::vector<Path64> pieces;
    EXPECT_TRUE(ConvexSplit({ ring, {} }, pieces));
    return pieces;
}

// A U of the given outer size: walls of width w, the pocket open upwards.
Path64 U(std::int64_t width, std::int64_t height, std::int64_t w)
{
    return { { 0, 0 }, { width, 0 }, { width, height }, { width - w, height }, { width - w, w }, { w, w },
        { w, height }, { 0, height } };
}

} // namespace

// Parts that fit a pocket exactly: the position of the fit, and a small step
// from it into a wall, with the plain union closing the fit for comparison.
TEST(ExactFitNoFitPolygon, AFitJustAsWideAsThePocketStaysFree)
{
    const struct
    {
        const char* name;
        Path64 standing;
        Path64 moving;
        Point64 fit;
        Point64 intoWall;
    } cases[] = {
        { "block on the floor of a pocket", U(10000, 10000, 2000), Rect(0, 0, 6000, 5000), { 2000, 2000 },
            { 2010, 2000 } },
        { "block sliding up the pocket", U(10000, 10000, 2000), Rect(0, 0, 6000, 5000), { 2000, 4500 },
            { 1990, 4500 } },
        { "U in a U", U(10000, 10000, 2000), U(6000, 6000, 2000), { 2000, 2000 }, { 2000, 1990 } },
        { "bar in the slot of a U turned over",
            { { 0, 0 }, { 2000, 0 }, { 2000, 4000 }, { 4000, 4000 }, { 4000, 0 }, { 6000, 0 }, { 6000, 6000 },
                { 0, 6000 } },
            Rect(0, 0, 2000, 9000), { 2000, -5000 }, { 2000, -4990 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Contours plain = ConvexNoFitPolygon(Pieces(c.standing), Pieces(c.moving), 0, false);
        const Contours kept = ExactFitNoFitPolygon(Pieces(c.standing), Pieces(c.moving), 0, false, Tolerance);
        EXPECT_EQ(OverlapArea(c.standing, c.moving, c.fit), 0);
        EXPECT_EQ(Locate(plain, c.fit), 1); // what the fit used to cost
        EXPECT_NE(Locate(kept, c.fit), 1);
        EXPECT_GT(OverlapArea(c.standing, c.moving, c.intoWall), 0);
        EXPECT_EQ(Locate(kept, c.intoWall), 1);
        // Only the fit opened: the outline is the plain one, the area lost a slit.
        EXPECT_EQ(ContoursBox(kept), ContoursBox(plain));
        EXPECT_EQ(ContoursArea(OuterShells(kept)), ContoursArea(plain));
        EXPECT_LT(ContoursArea(plain) - ContoursArea(kept), 0.01 * ContoursArea(plain));
    }
}

// Without an exact fit, with one pair of convex pieces or with no tolerance,
// the polygon is the plain union: the tolerance lets no part closer than
// touching.
TEST(ExactFitNoFitPolygon, WithoutAFitItIsThePlainUnion)
{
    const struct
    {
        const char* name;
        Path64 standing;
        Path64 moving;
        std::int64_t tolerance;
    } cases[] = {
        { "pocket wider than the block", U(10000, 10000, 2000), Rect(0, 0, 5000, 5000), Tolerance },
        { "pocket narrower than the block", U(10000, 10000, 2000), Rect(0, 0, 6100, 5000), Tolerance },
        { "two squares", Rect(0, 0, 5000, 5000), Rect(0, 0, 3000, 3000), Tolerance },
        { "a fit without tolerance", U(10000, 10000, 2000), Rect(0, 0, 6000, 5000), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Contours plain = ConvexNoFitPolygon(Pieces(c.standing), Pieces(c.moving), 0, false);
        const Contours kept
            = ExactFitNoFitPolygon(Pieces(c.standing), Pieces(c.moving), 0, false, c.tolerance);
        EXPECT_EQ(testoracle::XorArea(kept, plain), 0);
    }
}

// Random concave parts, turned: away from the polygon's boundary a position is
// inside exactly when the parts overlap.
TEST(ExactFitNoFitPolygon, InsideMeansOverlapForRandomParts)
{
    std::mt19937 rng(23);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const Path64 a = testrings::RandomStar(rng, 9, 2000, 9000);
        const Path64 b = testrings::RandomStar(rng, 7, 1500, 6000);
        const double angle = 90.0 * (round % 4);
        const Contours kept = ExactFitNoFitPolygon(Pieces(a), Pieces(b), angle, false, Tolerance);
        const Path64 turned = RotateContours({ { b, {} } }, angle, false)[0].outer;
        const Box box = ContoursBox(kept);
        std::uniform_int_distribution<std::int64_t> x(box.left - 500, box.right + 500),
            y(box.top - 500, box.bottom + 500);
        int inside = 0;
        for (int i = 0; i < 300; ++i) {
            const Point64 t(x(rng), y(rng));
            // The union rounds its crossings to whole units: skip what lies
            // that close to the boundary.
            if (DistanceToBoundary(kept, t) < 3) continue;
            const int where = Locate(kept, t);
            const double overlap = OverlapArea(a, turned, t);
            inside += where == 1;
            EXPECT_EQ(where == 1, overlap > 0) << t.x << "," << t.y;
        }
        EXPECT_GT(inside, 20);
    }
}

TEST(ExactFitNoFitPolygon, InsetOfConvexRings)
{
    const struct
    {
        const char* name;
        Path64 ring;
        double by;
        double area; // of the inset, 0 when nothing is left
    } cases[] = {
        { "square", Rect(0, 0, 100, 100), 10, 80 * 80 },
        { "triangle", { { 0, 0 }, { 300, 0 }, { 0, 400 } }, 25, 0.75 * 0.75 * 300 * 400 / 2 }, // inradius 100
        { "bar thinner than twice the step", Rect(0, 0, 1000, 3), 2, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path64 inset = InsetConvex(c.ring, c.by);
        if (c.area == 0) {
            EXPECT_TRUE(inset.empty());
            continue;
        }
        ASSERT_GE(inset.size(), 3u);
        EXPECT_NEAR(ClipperLib::Area(inset), c.area, 0.01 * c.area);
        EXPECT_EQ(testoracle::ClipArea(
                      2, testoracle::ToRings(Paths64 { inset }), testoracle::ToRings(Paths64 { c.ring })),
            0);
    }
    EXPECT_EQ(ContourBox({ InsetConvex(Rect(0, 0, 100, 100), 10), {} }), (Box { 10, 10, 90, 90 }));
}
