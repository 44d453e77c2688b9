// Point location through the edge grid, against exact point-in-polygon.

#include "nesting/EdgeGrid.h"

#include "nesting/ContourHelpers.h"
#include "nesting/tests/NestingTestRings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

using namespace FullNest;
using testrings::Rect;
using testrings::Reversed;

namespace {

// Even-odd over all rings, on any ring -1: what the grid must answer.
int Expected(const Paths64& rings, const Point64& p)
{
    bool inside = false;
    for (const Path64& ring : rings) {
        const ClipperLib::PointInPolygonResult r = ClipperLib::PointInPolygon(p, ring);
        if (r == ClipperLib::PointInPolygonResult::IsOn) return -1;
        if (r == ClipperLib::PointInPolygonResult::IsInside) inside = !inside;
    }
    return inside ? 1 : 0;
}

} // namespace

TEST(EdgeGrid, LocatesEdgesVerticesHolesAndOutside)
{
    const Contours holed { { Rect(0, 0, 100, 60), { Reversed(Rect(20, 20, 50, 40)) } },
        { Rect(200, 0, 210, 10), {} } };
    const EdgeGrid grid(holed);
    struct Case
    {
        Point64 p;
        int expected;
    } cases[] = {
        { { 10, 10 }, 1 },
        { { 30, 30 }, 0 },
        { { 20, 30 }, -1 },
        { { 50, 40 }, -1 },
        { { 0, 0 }, -1 },
        { { 100, 30 }, -1 },
        { { 60, 30 }, 1 },
        { { 150, 5 }, 0 },
        { { 205, 5 }, 1 },
        { { 210, 10 }, -1 },
        { { -1, 5 }, 0 },
        { { 100, 61 }, 0 },
        { { 210, 0 }, -1 },
        { { 209, 9 }, 1 },
        { { 99, 59 }, 1 },
        { { 21, 21 }, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.Locate(c.p), c.expected) << c.p.x << "," << c.p.y;
}

TEST(EdgeGrid, GridSizeFollowsTheEdgeCountWithinLimits)
{
    // about two edges a cell: a square's four edges get 2 by 2, a segment's two one
    const EdgeGrid square(Contours { { Rect(0, 0, 10, 10), {} } });
    EXPECT_EQ(square.Columns(), 2);
    EXPECT_EQ(square.Rows(), 2);
    const EdgeGrid segment(Contours { { { { 0, 0 }, { 10, 10 } }, {} } });
    EXPECT_EQ(segment.Columns(), 1);
    EXPECT_EQ(segment.Rows(), 1);
    EXPECT_EQ(segment.Locate({ 4, 4 }), -1);
    EXPECT_EQ(segment.Locate({ 4, 5 }), 0);
    // a ring of thousands of edges is still at most 64 by 64
    std::mt19937 rng(1);
    const Contours star { { testrings::RandomStar(rng, 20000, 1e5, 1e6), {} } };
    const EdgeGrid big(star);
    EXPECT_EQ(big.Columns(), 64);
    EXPECT_EQ(big.Rows(), 64);
    // a polygon of zero width still gets a grid, and answers
    const Contours flat { { { { 5, 0 }, { 5, 100 }, { 5, 50 } }, {} } };
    const EdgeGrid line(flat);
    EXPECT_GE(line.Columns(), 1);
    EXPECT_LE(line.Rows(), 64);
    EXPECT_EQ(line.Locate({ 5, 70 }), -1);
    EXPECT_EQ(line.Locate({ 6, 70 }), 0);
}

TEST(EdgeGrid, PointsOnTheRightAndBottomBorderFallInTheLastCell)
{
    // a wide ring with many edges along its right side, so there are many columns
    Path64 ring { { 0, 0 } };
    for (int y = 0; y <= 1000; y += 10)
        ring.emplace_back(1000 + (y / 10 % 2), y);
    ring.emplace_back(0, 1000);
    const Contours contours { { ring, {} } };
    const Paths64 rings = ContoursToPaths(contours);
    const EdgeGrid grid(contours);
    ASSERT_GT(grid.Columns(), 1);
    ASSERT_GT(grid.Rows(), 1);
    for (int y = 0; y <= 1000; y += 7) {
        const Point64 right(1001, y);
        EXPECT_EQ(grid.Locate(right), Expected(rings, right)) << y;
    }
    for (int x = 0; x <= 1001; x += 7) {
        const Point64 bottom(x, 1000);
        EXPECT_EQ(grid.Locate(bottom), Expected(rings, bottom)) << x;
    }
}

TEST(EdgeGrid, AgreesWithPointInPolygonOnRandomPoints)
{
    std::mt19937 rng(99);
    // holed random outlines: a star with two star holes, plus a second star
    const Path64 outer = testrings::RandomStar(rng, 300, 4000, 10000);
    const Contours contours {
        { outer,
            { Reversed(testrings::Moved(testrings::RandomStar(rng, 40, 500, 1500), 1500, 0)),
                Reversed(testrings::Moved(testrings::RandomStar(rng, 25, 300, 900), -1800, -300)) } },
        { testrings::Moved(testrings::RandomStar(rng, 60, 1000, 2000), 15000, 3000), {} }
    };
    const EdgeGrid grid(contours);
    const Paths64 rings = ContoursToPaths(contours);
    const Box box = ContoursBox(contours);
    std::uniform_int_distribution<std::int64_t> x(box.left - 50, box.right + 50),
        y(box.top - 50, box.bottom + 50);
    int mismatches = 0, inside = 0;
    for (int i = 0; i < 100000; ++i) {
        const Point64 p(x(rng), y(rng));
        const int expected = Expected(rings, p);
        if (grid.Locate(p) != expected) ++mismatches;
        inside += expected == 1;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(inside, 10000);
    // and on every vertex and the middle of every edge
    for (const Path64& ring : rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            EXPECT_EQ(grid.Locate(ring[i]), -1);
            const Point64& a = ring[i];
            const Point64& b = ring[(i + 1) % ring.size()];
            if ((a.x + b.x) % 2 == 0 && (a.y + b.y) % 2 == 0) {
                EXPECT_EQ(grid.Locate(Point64((a.x + b.x) / 2, (a.y + b.y) / 2)), -1);
            }
        }
    }
}

// The nearest boundary point against every edge, with and without a limit:
// below the limit the same squared distance, beyond it a lower bound of at
// least the limit's square.
TEST(EdgeGrid, NearestPointIsExactBelowItsLimitAndABoundBeyond)
{
    std::mt19937 rng(7);
    const Contours contours { { testrings::RandomStar(rng, 300, 4000, 10000), {} } };
    const EdgeGrid grid(contours);
    const Box box = ContoursBox(contours);
    std::uniform_int_distribution<std::int64_t> x(box.left - 2000, box.right + 2000),
        y(box.top - 2000, box.bottom + 2000);
    int bounded = 0;
    for (int i = 0; i < 2000; ++i) {
        const Point64 p(x(rng), y(rng));
        const double a = static_cast<double>(p.x), b = static_cast<double>(p.y);
        double exact = std::numeric_limits<double>::max();
        for (const EdgeGrid::Edge& e : grid.Edges()) {
            const double ex = static_cast<double>(e.x2 - e.x1), ey = static_cast<double>(e.y2 - e.y1);
            const double len2 = ex * ex + ey * ey;
            const double t
                = len2 > 0 ? std::clamp(((a - e.x1) * ex + (b - e.y1) * ey) / len2, 0.0, 1.0) : 0.0;
            const double dx = a - (e.x1 + t * ex), dy = b - (e.y1 + t * ey);
            exact = std::min(exact, dx * dx + dy * dy);
        }
        double nx = 0, ny = 0;
        EXPECT_NEAR(grid.NearestPoint(a, b, nx, ny), exact, 1e-6 * exact + 1e-6);
        for (const double within : { 0.0, 300.0, 2500.0 }) {
            const double got = grid.NearestPoint(a, b, nx, ny, within);
            if (exact < within * within) {
                EXPECT_NEAR(got, exact, 1e-6 * exact + 1e-6) << p.x << "," << p.y << " within " << within;
            } else {
                EXPECT_GE(got, within * within) << p.x << "," << p.y << " within " << within;
                EXPECT_LE(got, exact * (1 + 1e-12)) << p.x << "," << p.y << " within " << within;
                bounded += got < exact * (1 - 1e-9);
            }
        }
    }
    EXPECT_GT(bounded, 100); // the limit did cut searches short
}
