/*
 * Pins down the polygon helpers: signed area and winding, clean-up under a fill rule, Minkowski
 * sweeps and the thinning of near-collinear vertices. The tests build small integer paths whose
 * results can be worked out by hand, then check them by area, bounds, Z values or exact vertices.
 * They share no state, only the two helpers below, which fold a set of paths into one total or one
 * box.
 */
#include "geometry/ClipperUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ClipperLib;

namespace {

// Areas are signed, so a path wound the opposite way, such as a hole, is subtracted from the
// total.
double TotalArea(const Paths& ps)
{
    double a = 0;
    for (const Path& p : ps)
        a += Area(p);
    return a;
}

IntRect BoundsOf(const Paths& ps)
{
    // Starts inside out so that the first point sets all four sides; without any points the
    // rectangle comes back inverted.
    IntRect r { INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN };
    for (const Path& p : ps)
        for (const IntPoint& q : p) {
            r.Left = std::min(r.Left, q.X);
            r.Top = std::min(r.Top, q.Y);
            r.Right = std::max(r.Right, q.X);
            r.Bottom = std::max(r.Bottom, q.Y);
        }
    return r;
}

} // namespace

TEST(ClipperUtils, AreaAndOrientation)
{
    Path square { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    EXPECT_DOUBLE_EQ(100, Area(square));
    EXPECT_TRUE(Orientation(square));
    // The last vertex is tagged to show that reversing carries Z along with X and Y: the tag must
    // turn up at the front.
    square.back().Z = 42;
    ReversePath(square);
    EXPECT_EQ(42, square.front().Z);
    EXPECT_DOUBLE_EQ(-100, Area(square));
    EXPECT_FALSE(Orientation(square));
    // Two points enclose nothing, and a zero area counts as positive orientation.
    EXPECT_TRUE(Orientation(Path { { 0, 0 }, { 5, 5 } }));
    EXPECT_DOUBLE_EQ(0, Area(Path { { 0, 0 }, { 5, 5 } }));
}

TEST(ClipperUtils, SimplifyBowTieGivesTwoTriangles)
{
    // The two diagonals cross at (5, 5), which leaves two triangles of base 10 and height 5, so 25
    // each.
    const Paths in { { { 0, 0 }, { 10, 10 }, { 10, 0 }, { 0, 10 } } };
    Paths out;
    SimplifyPolygons(in, out, NonZero);
    ASSERT_EQ(2u, out.size());
    for (const Path& p : out) {
        EXPECT_EQ(3u, p.size());
        EXPECT_DOUBLE_EQ(25, std::fabs(Area(p)));
    }
}

TEST(ClipperUtils, SimplifyUsesTheFillRule)
{
    // a square traced twice: NonZero keeps it, EvenOdd cancels it
    const Path sq { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    const Paths in { sq, sq, { { 20, 0 }, { 30, 0 }, { 30, 10 }, { 20, 10 } } };
    Paths out;
    SimplifyPolygons(in, out, NonZero);
    EXPECT_DOUBLE_EQ(200, TotalArea(out));
    // out still holds the first result; a total of 100 instead of 300 shows that the call replaces
    // it.
    SimplifyPolygons(in, out, EvenOdd);
    EXPECT_DOUBLE_EQ(100, TotalArea(out));
}

TEST(ClipperUtils, MinkowskiSumOfSquareAlongLine)
{
    const Path pattern { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    Paths out;
    // The 1 x 1 square slides from x = 0 to x = 10 and so covers 11 x 1.
    MinkowskiSum(pattern, Paths { { { 0, 0 }, { 10, 0 } } }, out, false);
    ASSERT_EQ(1u, out.size());
    EXPECT_DOUBLE_EQ(11, Area(out[0]));
    const IntRect r = BoundsOf(out);
    EXPECT_EQ(0, r.Left);
    EXPECT_EQ(0, r.Top);
    EXPECT_EQ(11, r.Right);
    EXPECT_EQ(1, r.Bottom);
    for (const IntPoint& p : out[0])
        EXPECT_EQ(-1, p.Z);
}

TEST(ClipperUtils, MinkowskiSumOfClosedPathFillsItsInside)
{
    // Centred on the origin, so the sweep reaches 1 to either side of the path: 20 + 2 = 22
    // across.
    const Path pattern { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
    const Paths path { { { 0, 0 }, { 20, 0 }, { 20, 20 }, { 0, 20 } } };
    Paths open, closed;
    // The full frame covers 484 - 324 = 160. Without the closing side, three strips of 22 x 2
    // overlap in two 2 x 2 corners and cover 132 - 8 = 124.
    MinkowskiSum(pattern, path, open, false);
    MinkowskiSum(pattern, path, closed, true);
    // closed: the square grown by 1 on every side
    ASSERT_EQ(1u, closed.size());
    EXPECT_DOUBLE_EQ(22.0 * 22.0, TotalArea(closed));
    // open: three sides of the frame, no inside
    EXPECT_LT(TotalArea(open), 22.0 * 22.0 - 18.0 * 18.0);
    // empty inputs sweep nothing
    Paths none;
    MinkowskiSum(Path {}, path, none, true);
    EXPECT_TRUE(none.empty());
    MinkowskiSum(pattern, Paths { Path {} }, none, false);
    EXPECT_TRUE(none.empty());
}

TEST(ClipperUtils, DropNearCollinearThinsOnlyWhatStaysWithinTolerance)
{
    struct Case
    {
        const char* what;
        Path in;
        double tolerance;
        Path want;
    };
    // A vertex is judged by its distance from the chord between its neighbours, taken as a
    // segment: the spike at (20, 0) lies on the line through (0, 0) and (10, 0) but 10 away from
    // the segment. A distance equal to the tolerance still counts as within it, as the bump of 1
    // shows.
    const Case cases[] = {
        { "exactly collinear points go, never two neighbours at once",
            { { 0, 0 }, { 10, 0 }, { 20, 0 }, { 30, 0 }, { 30, 10 }, { 0, 10 } }, 0.5,
            { { 0, 0 }, { 20, 0 }, { 30, 0 }, { 30, 10 }, { 0, 10 } } },
        { "a bump within tolerance goes", { { 0, 0 }, { 10, 1 }, { 20, 0 }, { 20, 20 }, { 0, 20 } }, 1.0,
            { { 0, 0 }, { 20, 0 }, { 20, 20 }, { 0, 20 } } },
        { "a bump beyond tolerance stays", { { 0, 0 }, { 10, 2 }, { 20, 0 }, { 20, 20 }, { 0, 20 } }, 1.0,
            { { 0, 0 }, { 10, 2 }, { 20, 0 }, { 20, 20 }, { 0, 20 } } },
        { "a spike back along the line is far from the chord and stays",
            { { 0, 0 }, { 20, 0 }, { 10, 0 }, { 10, 10 } }, 1.0,
            { { 0, 0 }, { 20, 0 }, { 10, 0 }, { 10, 10 } } },
        { "three points always stay", { { 0, 0 }, { 10, 0 }, { 20, 1 } }, 5.0,
            { { 0, 0 }, { 10, 0 }, { 20, 1 } } },
        { "a flat quadrilateral keeps three", { { 0, 0 }, { 10, 0 }, { 20, 0 }, { 10, 1 } }, 5.0,
            { { 0, 0 }, { 20, 0 }, { 10, 1 } } },
        { "no tolerance, no change", { { 0, 0 }, { 10, 0 }, { 20, 0 }, { 20, 20 } }, 0.0,
            { { 0, 0 }, { 10, 0 }, { 20, 0 }, { 20, 20 } } },
    };
    for (const Case& c : cases) {
        Path p = c.in;
        DropNearCollinear(p, c.tolerance);
        EXPECT_EQ(c.want, p) << c.what;
    }

    // A fine polygonal circle thins to about half; every dropped vertex lies within
    // the tolerance of the ring that is left.
    Path circle;
    // Neighbours are half a degree or about 873 apart. Dropping every second vertex leaves gaps of
    // 100000 * (1 - cos 0.5°), about 3.8, which is under the tolerance of 5.
    for (int i = 0; i < 720; ++i)
        circle.emplace_back(std::llround(100000 * std::cos(i * 3.14159265358979 / 360)),
            std::llround(100000 * std::sin(i * 3.14159265358979 / 360)));
    Path thin = circle;
    DropNearCollinear(thin, 5.0);
    EXPECT_EQ(360u, thin.size());
    // each dropped vertex cuts off at most tolerance times half its chord
    EXPECT_NEAR(Area(circle), Area(thin), 360 * 5.0 * 873);
}
