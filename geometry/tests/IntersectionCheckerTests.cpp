/*
 * Tests the grid that sorts path segments into cells and the checker that finds where segments
 * meet. The grid tests read blocks of neighbouring cells and check which edges are listed there.
 * The checker takes its paths through SetPaths, and Run then adds meeting points to selfPoints,
 * for one path with itself, or to crossPoints, for two different paths. Results must not depend on
 * the number of workers, and a brute-force search confirms the number of crossings.
 */
#include "geometry/IntersectionChecker.h"

#include "core/LineIntersections.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Joins each vertex to the next, and the modulo joins the last back to the first. Edge i therefore
// starts at vertex i, and in a triangle edge 2 is the closing one.
SegmentGridPath Closed(std::vector<Point2> pts)
{
    SegmentGridPath p;
    p.vertices = std::move(pts);
    const auto n = static_cast<std::int32_t>(p.vertices.size());
    for (std::int32_t i = 0; i < n; ++i)
        p.primitives.emplace_back(i, (i + 1) % n);
    return p;
}

} // namespace

TEST(SegmentGrid, BlocksCollectTheSegmentsPassingThrough)
{
    SegmentGrid grid(4);
    grid.Build({});
    EXPECT_EQ(0, grid.Columns());
    // extent 0..99 (plus 1): cells of 25
    grid.Build({ Closed({ { 0, 0 }, { 99, 0 }, { 99, 99 } }) });
    ASSERT_EQ(4, grid.Columns());
    ASSERT_EQ(4, grid.Rows());
    // the diagonal from (99,99) to (0,0) passes every diagonal cell
    for (int k = 0; k < 3; ++k) {
        // A block is 2 x 2 cells named by its lowest column and row, so in a grid of 4 the last
        // valid index is 2. The entry sought is path 0, edge 2.
        const auto e = grid.CollectBlock(k, k);
        EXPECT_NE(e.end(), std::find(e.begin(), e.end(), SegmentGrid::MakeEntry(0, 2))) << k;
    }
    // the top-left block holds no edge of the lower-right triangle but the diagonal
    const auto topLeft = grid.CollectBlock(0, 2);
    for (SegmentGrid::Entry e : topLeft)
        EXPECT_EQ(2u, SegmentGrid::PrimitiveOf(e));
    EXPECT_TRUE(grid.CollectBlock(3, 0).empty()); // not wholly inside
    EXPECT_TRUE(grid.CollectBlock(-1, 0).empty());
    grid.Build({ Closed({ { 0, 0 }, { 1, 1 }, { 2, 0 } }) }, 3);
    EXPECT_EQ(0, grid.Columns());
}

TEST(SegmentGrid, GivenBoundsPlaceTheCells)
{
    const std::vector<SegmentGridPath> triangle { Closed({ { 0, 0 }, { 99, 0 }, { 99, 99 } }) };
    SegmentGrid grid(4);
    // 0..199 (plus 1): cells of 50, so the triangle fills only the lower-left 2 x 2 cells
    grid.Build(triangle, Rect2::FromCoords(0, 0, 199, 199));
    ASSERT_EQ(4, grid.Columns());
    // The edges pass through several of the four cells, yet the block lists each of them once.
    EXPECT_EQ(3u, grid.CollectBlock(0, 0).size());
    // This block starts at 100 in both directions, past the triangle's end at 99.
    EXPECT_TRUE(grid.CollectBlock(2, 2).empty());
    EXPECT_TRUE(grid.CollectBlock(1, 2).empty());
    // bounds too small: what lies outside lands in the border cells instead of outside the grid
    grid.Build(triangle, Rect2::FromCoords(0, 0, 9, 9));
    // The cells are now (9 + 1) / 4 = 2.5 wide. The right edge at x = 99 and the far part of the
    // diagonal are drawn into the last column, which makes the two entries expected below.
    ASSERT_EQ(4, grid.Columns());
    // (the bottom edge stays in row 0)
    EXPECT_EQ(2u, grid.CollectBlock(2, 2).size());
    grid.Build({}, Rect2::FromCoords(0, 0, 9, 9));
    EXPECT_EQ(0, grid.Columns());
}

TEST(IntersectionChecker, CrossingSquaresAndFigureEight)
{
    IntersectionChecker ic;
    ic.SetPaths({ Closed({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }),
        Closed({ { 5, 5 }, { 15, 5 }, { 15, 15 }, { 5, 15 } }) });
    ic.Run(1);
    EXPECT_TRUE(ic.selfPoints.empty());
    ASSERT_EQ(2u, ic.crossPoints.size());
    // The first square's right side x = 10 meets the second's bottom y = 5, and its top y = 10
    // meets the second's left side x = 5.
    EXPECT_EQ(1u, ic.crossPoints.count(Point2(10, 5)));
    EXPECT_EQ(1u, ic.crossPoints.count(Point2(5, 10)));

    // The vertex order makes edges 0 and 2 the two diagonals, which cross at (5, 5).
    ic.SetPaths({ Closed({ { 0, 0 }, { 10, 10 }, { 10, 0 }, { 0, 10 } }) });
    // SetPaths drops the points of the previous paths; Run itself does not clear them.
    EXPECT_TRUE(ic.crossPoints.empty());
    ic.Run(1);
    ASSERT_EQ(1u, ic.selfPoints.size());
    EXPECT_EQ(1u, ic.selfPoints.count(Point2(5, 5)));
    EXPECT_TRUE(ic.crossPoints.empty());
    // a second run finds the same points, which the sets absorb
    ic.Run(3);
    EXPECT_EQ(1u, ic.selfPoints.size());
}

TEST(IntersectionChecker, EmptyListLeavesTheSetsAlone)
{
    IntersectionChecker ic;
    ic.SetPaths({});
    // Planted after SetPaths, so that a Run which cleared or changed the set would be noticed.
    ic.selfPoints.insert(Point2(1, 2));
    ic.Run(4);
    EXPECT_EQ(1u, ic.selfPoints.size());
    EXPECT_GE(IntersectionChecker::DefaultWorkerCount(), 1);
}

TEST(IntersectionChecker, SameResultWithOneOrManyWorkers)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(0, 500);
    std::vector<SegmentGridPath> paths;
    for (int p = 0; p < 6; ++p) {
        std::vector<Point2> pts;
        for (int k = 0; k < 30; ++k)
            pts.emplace_back(coord(rng), coord(rng));
        paths.push_back(Closed(pts));
    }
    IntersectionChecker one, four;
    one.SetPaths(paths);
    four.SetPaths(paths);
    one.Run(1);
    four.Run(4);
    // Makes sure there is something to compare, since two empty sets would be equal as well.
    EXPECT_FALSE(one.selfPoints.empty());
    EXPECT_FALSE(one.crossPoints.empty());
    EXPECT_EQ(one.selfPoints, four.selfPoints);
    EXPECT_EQ(one.crossPoints, four.crossPoints);
    // a brute-force count agrees: no crossing is lost at cell borders
    std::size_t crossings = 0;
    // The set merges equal points, as the checker's own sets do, so the sizes compare distinct
    // points and not pairs of segments.
    IntersectionChecker::PointSet all;
    // b starts after a, so each pair of different paths is tried once and crossings within one
    // path stay out, to match crossPoints.
    for (std::size_t a = 0; a < paths.size(); ++a)
        for (std::size_t b = a + 1; b < paths.size(); ++b)
            for (auto [a0, a1] : paths[a].primitives)
                for (auto [b0, b1] : paths[b].primitives) {
                    Point2 x;
                    if (SegmentIntersection(paths[a].vertices[a0], paths[a].vertices[a1],
                            paths[b].vertices[b0], paths[b].vertices[b1], x))
                        all.insert(x);
                }
    crossings = all.size();
    EXPECT_EQ(crossings, one.crossPoints.size());
}

TEST(IntersectionChecker, TouchingEdgesAndSharedVertices)
{
    // Unlike Closed, this adds no edge from the last vertex to the first, so the ends stay free to
    // touch other edges.
    auto open = [](std::vector<Point2> pts) {
        SegmentGridPath p;
        p.vertices = std::move(pts);
        for (std::int32_t i = 0; i + 1 < static_cast<std::int32_t>(p.vertices.size()); ++i)
            p.primitives.emplace_back(i, i + 1);
        return p;
    };
    struct Case
    {
        const char* what;
        std::vector<SegmentGridPath> paths;
        std::size_t self;
        std::size_t cross;
    };
    // A shared vertex is ignored just between neighbouring edges of one path. The same contact
    // between two paths counts: in the last case both end at (10, 0), which gives one cross point.
    const std::vector<Case> cases = {
        { "neighbours share their vertex", { open({ { 0, 0 }, { 10, 0 }, { 10, 10 } }) }, 0, 0 },
        // The third edge ends on the first edge's middle: not neighbours, so it counts.
        { "an edge ending on another edge of its path", { open({ { 0, 0 }, { 10, 0 }, { 5, 8 }, { 5, 0 } }) },
            1, 0 },
        { "another path's end on an edge", { open({ { 0, 0 }, { 10, 0 } }), open({ { 4, 0 }, { 4, 6 } }) }, 0,
            1 },
        { "two paths end to end", { open({ { 0, 0 }, { 10, 0 } }), open({ { 10, 0 }, { 10, 6 } }) }, 0, 1 },
    };
    for (const Case& c : cases) {
        IntersectionChecker ic;
        ic.SetPaths(c.paths);
        ic.Run(2);
        EXPECT_EQ(ic.selfPoints.size(), c.self) << c.what;
        EXPECT_EQ(ic.crossPoints.size(), c.cross) << c.what;
    }
}
